/*
 * Runs the upgrade list of a dialog laid over a game scene. BuildButtons turns the game's upgrade
 * records into buttons named after them, so a click or a hover finds its record again through
 * FindRecord. With a mouse, Update redoes previews and hint panel on each frame and a click goes
 * straight to Purchase; by touch, a tap opens the panel and m_tapPanelOpen decides what the next
 * tap means. A purchase, a reset or input coming back ends in a rebuild, since counts, looks and
 * the point display are worked out in BuildButtons. Load fills the profile, tutorial and input
 * mode that the other methods read.
 */
#include "menus/MenuUpgradeDialog.h"

#include "Common/GameBase.h"
#include "Common/GameplayLog.h"
#include "Common/IGame.h"
#include "Common/Tutorial.h"
#include "Renderer/Color.h"
#include "app/Application.h"
#include "app/Config.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kEscapeKey = 27;
// The gap between a button and its hint panel, and the margin the panel keeps from the screen's right and bottom.
constexpr int kHintGap = 5;
constexpr int kScreenMargin = 5;

// Names of the panels in the layout. ShowHint hides all four before it shows one, so a panel left
// out of this list would stay on screen.
const char* const kHintTemplates[] = {"UpgradeEnabled", "UpgradeDisabled", "UpgradeTapEnabled", "UpgradeTapDisabled"};

const Nimbo::Color kPreviewColor(255, 255, 255, 160);
const Nimbo::Color kShownColor(255, 255, 255, 255);

// Passes a missing scene on as a missing root, so callers have one result to test.
std::shared_ptr<Nimbo::Clip> SceneRoot(const std::shared_ptr<Nimbo::Scene>& scene)
{
    return scene ? scene->GetRoot() : nullptr;
}

std::shared_ptr<Nimbo::Clip> GameSceneRoot(const std::shared_ptr<IGame>& game)
{
    const auto screen = game ? game->GetGameScreen() : nullptr;
    return SceneRoot(screen ? screen->GetScene() : nullptr);
}

std::shared_ptr<TConfig> GameConfig(const std::shared_ptr<IGame>& game)
{
    return game ? game->GetConfig() : nullptr;
}

// Gives every clip of the level's clip set in the level scene the colour, with its descendants.
void ColorClipSet(const std::shared_ptr<Nimbo::Clip>& root, const std::shared_ptr<TUpgrade>& level,
                  const Nimbo::Color& color)
{
    // A level without a clip set, or a scene that is gone, is left alone without an error.
    const auto clips = level ? level->GetClipSet() : nullptr;
    if (!root || !clips)
        return;
    for (const std::string& name : clips->GetClipNames())
        Nimbo::SetClipColorRecursive(root->FindChild(name), color);
}

// A level the shop sells: it has a price of 0 or more. A negative price marks a level owned from the start.
bool IsForSale(const std::shared_ptr<TUpgrade>& level)
{
    // A null level counts as not for sale, so callers may pass the result of GetNextUpgrade()
    // straight in, even when the upgrade is complete.
    return level && level->GetCost() >= 0;
}

} // namespace

std::shared_ptr<TMenuBase> TMenuUpgradeDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                              const std::string& layoutPath)
{
    // Create receives the dialog's own shared pointer. When it fails, the local pointer is the
    // last one held here and the caller gets an empty result.
    auto dialog = std::make_shared<TMenuUpgradeDialog>();
    if (!dialog->Create(dialog, app, layoutPath))
        return {};
    return dialog;
}

TMenuUpgradeDialog::~TMenuUpgradeDialog()
{
    // Lets go of references and nothing more: the buttons' clips are taken out of the scene by
    // ClearButtons, not here.
    m_particles.reset();
    m_hintedButton.reset();
    m_tutorial.reset();
    m_profile.reset();
    m_upgradeButtons.clear();
}

std::shared_ptr<IGame> TMenuUpgradeDialog::GetGame() const
{
    // Looked up on each call and not kept, so the dialog does not hold on to a game that has been
    // replaced.
    const auto app = GetApplication();
    return app ? app->GetCurrentGame() : nullptr;
}

int TMenuUpgradeDialog::GetPoints() const
{
    return m_profile ? m_profile->GetPoints() : 0;
}

std::shared_ptr<TUpgradeConfig> TMenuUpgradeDialog::FindRecord(const std::string& name) const
{
    const auto config = GameConfig(GetGame());
    if (!config)
        return nullptr;
    // The key is the button's name, since BuildButtons names a button after its record. Buttons of
    // the layout itself, such as "BuyButton", normally find no record here, which is how Update
    // and a tap pass them over.
    const auto& records = config->GetUpgradeMap();
    const auto found = records.find(name);
    return found == records.end() ? nullptr : found->second;
}

bool TMenuUpgradeDialog::IsTutorialGating(const std::string& buttonName) const
{
    // False without a tutorial, after it has stopped, or while its step is hidden; in those cases
    // the whole shop reacts.
    return m_tutorial && m_tutorial->IsRunning() && !m_tutorial->IsStepHidden() &&
           m_tutorial->GetCurrentAction() != buttonName;
}

void TMenuUpgradeDialog::UpdateBackButton()
{
    // Hidden for as long as the tutorial runs, even while a step is hidden. Update repeats this,
    // so the button comes back once the tutorial stops.
    if (const auto back = FindButtonByName("BackButton"))
        back->SetShown(!(m_tutorial && m_tutorial->IsRunning()));
}

void TMenuUpgradeDialog::Load()
{
    TMenuBase::Load();
    m_particles = std::make_shared<Pfx::pfxParticleManager>();
    const auto app = GetApplication();
    const auto profiles = app ? app->GetProfileManager() : nullptr;
    const auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    // Fetched before the tutorial part below, which reads and writes its run-once flag through
    // m_profile.
    m_profile = profile ? profile->AsGameProfile() : nullptr;

    const auto root = SceneRoot(GetScene());
    // A layout without a "Tutorial" clip gets no tutorial, and the profile's flag then stays
    // untouched.
    if (const auto clip = root ? root->FindChild("Tutorial") : nullptr) {
        m_tutorial =
            TTutorial::Create(GetGame(), std::string(), std::dynamic_pointer_cast<TMenuBase>(LockSelf()), clip);
        if (m_tutorial) {
            const bool endless = app && app->IsEndlessMode();
            // Without a profile the answer is yes and nothing can be stored, so the tutorial runs
            // at each opening outside endless mode.
            const bool enabled = m_profile ? m_profile->GetBool("UpgradeDialog.Tutorial.Enable", true) : true;
            if (!enabled || endless)
                m_tutorial->Skip();
            // Once per profile; an endless run leaves the profile's answer alone.
            if (!endless && m_profile)
                m_profile->SetBool("UpgradeDialog.Tutorial.Enable", false);
            m_tutorial->Next();
        }
    }
    UpdateBackButton();

    const auto input = Nimbo::System::GetInputManager();
    // Read once per load: a change of input device while the dialog is open does not switch its
    // mode.
    m_touchMode = input && input->IsTouchActive();
    m_tapPanelOpen = false;
    ShowHint(false, nullptr, nullptr);
}

void TMenuUpgradeDialog::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
    ClearButtons();
    if (const auto game = GetGame())
        BuildButtons(game);
}

void TMenuUpgradeDialog::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    // The buttons go before the base class handles the removal, while the scene is still there to
    // take their clips out of.
    ClearButtons();
    TMenuBase::OnRemovedFromManager(manager);
}

void TMenuUpgradeDialog::SetInputDisabled(bool disabled)
{
    Nimbo::Widget::SetInputDisabled(disabled);
    // Without a scene root there is no layout to put buttons in. The rebuild does not ask whether
    // input was disabled before, so a repeated call with false rebuilds again.
    if (disabled || !SceneRoot(GetScene()))
        return;
    ClearButtons();
    if (const auto game = GetGame())
        BuildButtons(game);
}

void TMenuUpgradeDialog::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    if (m_particles)
        m_particles->Update(frameTime);
    UpdateBackButton();
    const auto game = GetGame();
    const auto screen = game ? game->GetGameScreen() : nullptr;
    // A game screen that takes input is updated by the widget tree itself: it must not advance twice.
    if (screen && screen->IsInputDisabled())
        screen->Update(frameTime);
    // By touch the previews and the panel come from taps. Going on would hide the open panel at
    // the next frame.
    if (m_touchMode)
        return;
    // Hidden first and shown again below by the hovered button, so the panel vanishes in the first
    // update after the pointer leaves.
    ShowHint(false, nullptr, nullptr);
    // A copy: a preview never changes the list, but the list is the dialog's own.
    const auto buttons = m_upgradeButtons;
    for (const auto& button : buttons) {
        const auto record = button ? FindRecord(button->GetName()) : nullptr;
        if (!record)
            continue;
        const auto& widget = button->GetWidget();
        // Buttons without the pointer are updated too: that call puts the owned level back after a
        // preview.
        UpdateUpgradeButton(button, record, widget && widget->IsOver());
    }
}

void TMenuUpgradeDialog::Draw(Nimbo::Graphics& graphics)
{
    TMenuBase::Draw(graphics);
    // The particles are not drawn here: this asks for the later pass in which DrawOverlay renders
    // them.
    RequestOverlayPass(0);
}

void TMenuUpgradeDialog::DrawOverlay(Nimbo::Graphics& graphics)
{
    if (m_particles)
        m_particles->Render(graphics);
}

void TMenuUpgradeDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    OnUpgradeButton(button);
}

void TMenuUpgradeDialog::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    // In this shop a checked box means "cannot be bought", so the mark must not follow the click.
    // An affordable box is unchecked, the controller checks it, this unchecks it, and Purchase
    // goes on; without it Purchase would refuse the sale.
    if (button)
        button->ToggleCheck();
    OnButtonClick(button);
}

void TMenuUpgradeDialog::OnKey(int code)
{
    if (code != kEscapeKey)
        return;
    const auto app = GetApplication();
    const auto manager = app ? app->GetMenuManager() : nullptr;
    if (manager && manager->IsEscapeKeyEnabled())
        manager->ShowDialog(ID_IN_GAME);
}

// ---- the list of upgrades ----

void TMenuUpgradeDialog::BuildButtons(const std::shared_ptr<IGame>& game)
{
    // Expects the old buttons to have gone through ClearButtons already: new ones are appended to
    // m_upgradeButtons, so a second call without it would list them twice.
    const auto root = SceneRoot(GetScene());
    const auto config = GameConfig(game);
    const auto holder = root ? root->FindChild("Buttons") : nullptr;
    if (holder)
        while (holder->GetChildCount() > 0)
            holder->RemoveChild(holder->GetChild(0));

    // Read once, so that the buttons and the point display agree on the same total.
    const int points = GetPoints();
    if (config) {
        for (const auto& [name, record] : config->GetUpgradeMap()) {
            if (!record)
                continue;
            // Comes before the availability test, so an owned level takes effect even where the
            // scene does not offer its upgrade.
            record->ApplyUpgrades(game);
            if (!record->IsAvailableInScene(game))
                continue;
            // GetLevel() is an index one below the number owned: a level of 1 in a record of 4
            // levels gives " (2/4)".
            const std::string suffix =
                " (" + std::to_string(record->GetLevel() + 1) + "/" + std::to_string(record->GetLevelCount()) + ")";
            auto properties = record->GetVariable();
            if (holder && properties) {
                // The clip field added below goes into a copy, as the record's own variable is
                // used again at the next rebuild.
                properties = properties->Clone();
                std::string clip;
                if (!properties->GetString("clip", clip, "")) {
                    // An upgrade that names no clip gets an empty child in the holder, called
                    // after the record, and is pointed at it by full path: a holder at "A.Buttons"
                    // and a record "Lamp" give "A.Buttons.Lamp".
                    holder->CreateChildByValue(nullptr, name);
                    if (!properties->fields)
                        properties->fields = std::make_shared<Nimbo::Variable::Fields>();
                    properties->fields->emplace_back("clip", holder->GetFullPath() + "." + name);
                }
            }
            const auto button = CreateButton(name, -1, -1, properties);
            if (!button) {
                NIMBO_LOG(Nimbo::LogWarning, "upgrade %s: no button could be made for it", name.c_str());
                continue;
            }
            // The count is appended to the text key itself; a button without a text shows no
            // count.
            const std::string key = button->GetTextKey();
            if (!key.empty())
                button->SetTextKey(key + suffix);

            const auto next = record->GetNextUpgrade();
            if (!next) {
                // Complete: a check box stays, disabled; any other button goes.
                if (button->IsCheckBox()) {
                    button->SetEnabled(false);
                    m_upgradeButtons.push_back(button);
                } else {
                    // Takes out the clip's parent, which hosts the whole entry, and not just the
                    // clip. The button does not enter m_upgradeButtons, so neither Update nor
                    // ClearButtons meets it later.
                    const auto clip = button->GetButtonClip();
                    const auto host = clip ? clip->GetParent() : nullptr;
                    if (const auto parent = host ? host->GetParent() : nullptr)
                        parent->RemoveChild(host);
                    RemoveButton(button);
                }
                continue;
            }
            // A level that is not for sale looks as one the player cannot pay.
            const bool unaffordable = next->GetCost() > points || !IsForSale(next);
            const auto& widget = button->GetWidget();
            if (button->IsCheckBox()) {
                if (unaffordable) {
                    if (widget)
                        widget->m_overImage.clear();
                    button->Check();
                } else {
                    button->Uncheck();
                }
            } else if (unaffordable) {
                // The button stays enabled, so hovering still brings up its hint panel; the
                // checked state merely shows the disabled picture, or the normal one where there
                // is none. The over image is cleared so that the pointer does not light it up.
                button->m_checkImage =
                    button->m_disabledImage.empty() ? button->m_normalImage : button->m_disabledImage;
                if (widget)
                    widget->m_overImage.clear();
                button->Check();
            }
            m_upgradeButtons.push_back(button);
        }

        // Previews are translucent: every clip of every level is opaque again until the next preview.
        const auto gameRoot = GameSceneRoot(game);
        for (const auto& entry : config->GetUpgradeMap())
            if (entry.second)
                for (const auto& level : entry.second->GetLevels())
                    ColorClipSet(gameRoot, level, kShownColor);
    }

    if (const auto count = root ? root->FindChild("PointCount") : nullptr)
        Nimbo::SetClipText(count, std::to_string(points));
    // The new buttons take their places in the layout now, not at the next update: a dialog opened above the shop
    // (the tutorial's question) shows it before it is updated again.
    GetButtonController()->ApplyLayouts();

    // The upgrade buttons just made lie above the touch panel's buttons in the widget list otherwise.
    if (Nimbo::WidgetManager* manager = GetManager())
        for (const char* name : {"BuyButton", "Cancel00Button", "Cancel01Button"})
            if (const auto button = GetButton(name))
                if (const auto& widget = button->GetWidget())
                    manager->BringToFront(widget.get());
}

void TMenuUpgradeDialog::ClearButtons()
{
    // The list is emptied before the removal starts, so code reached from the calls below sees no
    // half-removed buttons.
    const auto buttons = std::move(m_upgradeButtons);
    m_upgradeButtons.clear();
    for (const auto& button : buttons) {
        if (!button)
            continue;
        const auto clip = button->GetButtonClip();
        const auto host = clip ? clip->GetParent() : nullptr;
        if (const auto parent = host ? host->GetParent() : nullptr)
            parent->RemoveChild(host);
        RemoveButton(button);
    }
}

void TMenuUpgradeDialog::RefreshButtons()
{
    ClearButtons();
    // Without a running game the list just stays empty.
    if (const auto game = GetGame())
        BuildButtons(game);
}

// ---- buttons ----

void TMenuUpgradeDialog::OnUpgradeButton(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // Held for the whole call: a rebuild drops the button from the list.
    const std::shared_ptr<Nimbo::TButton> clicked = button;
    const std::string name = clicked->GetName();
    // While a tutorial step waits for one button, clicks on the others end here, the reset button
    // included.
    if (IsTutorialGating(name))
        return;
    const auto game = GetGame();
    const auto config = GameConfig(game);

    // The empty branch has a purpose: without it the click would reach the touch handling or
    // Purchase below.
    if (name == "BackButton") {
        // Its properties close the dialog.
    } else if (name == "ResetButton") {
        // Nothing is refunded.
        if (config)
            for (const auto& entry : config->GetUpgradeMap()) {
                // Each level is unapplied, not just the owned one, because a preview may have
                // applied the next level too. Levels are reset before RefreshButtons, which reads
                // them for the counts and prices.
                if (!entry.second)
                    continue;
                entry.second->ResetLevel();
                for (const auto& level : entry.second->GetLevels())
                    if (level)
                        level->Unapply(game);
            }
        RefreshButtons();
    } else if (m_touchMode) {
        // The first tap previews the level, and ShowHint sets m_tapPanelOpen if it could show a
        // panel. While the panel is open the buy and cancel buttons react and taps on other
        // upgrades do nothing.
        if (!m_tapPanelOpen) {
            ShowHint(false, nullptr, nullptr);
            if (const auto record = FindRecord(name))
                UpdateUpgradeButton(clicked, record, true);
        } else if (name == "BuyButton") {
            // Taken before ShowHint, which resets m_hintedButton; otherwise Purchase would get an
            // empty target.
            const auto target = m_hintedButton;
            m_tapPanelOpen = false;
            ShowHint(false, nullptr, nullptr);
            Purchase(target);
        } else if (name == "Cancel00Button" || name == "Cancel01Button") {
            m_tapPanelOpen = false;
            RefreshButtons();
            ShowHint(false, nullptr, nullptr);
        }
    } else {
        Purchase(clicked);
    }

    // Tested after the action, against the name kept from the start. A click on the awaited button
    // advances the tutorial whether or not the purchase went through.
    if (m_tutorial && m_tutorial->IsRunning() && !m_tutorial->IsStepHidden() && m_tutorial->GetCurrentAction() == name)
        m_tutorial->Advance();
}

void TMenuUpgradeDialog::Purchase(const std::shared_ptr<Nimbo::TButton>& target)
{
    if (!target)
        return;
    // A checked box is one that cannot be paid and a disabled button is a complete upgrade;
    // neither is sold.
    if ((target->IsCheckBox() && target->IsChecked()) || !target->IsEnabled()) {
        RefreshButtons();
        return;
    }
    const auto record = FindRecord(target->GetName());
    if (!record)
        return;
    const auto game = GetGame();
    const int points = GetPoints();
    // The price is checked here as well as in the button's look: a button without pictures cannot show it.
    const auto next = record->GetNextUpgrade();
    // Without a profile there are 0 points, so just a level priced 0 passes. A null next level
    // stops here through IsForSale.
    if (!IsForSale(next) || next->GetCost() > points) {
        if (next)
            NIMBO_LOG(Nimbo::LogInfo, "upgrade %s: its next level costs %d of %d points; not bought",
                      target->GetName().c_str(), next->GetCost(), points);
        RefreshButtons();
        return;
    }

    // Has to happen before SetLevel, because GetCurrentUpgrade follows the level and would then
    // return the one just bought.
    if (const auto current = record->GetCurrentUpgrade())
        current->Unapply(game);
    record->SetLevel(record->GetLevel() + 1);
    if (const auto bought = record->GetCurrentUpgrade()) {
        // The total read before the sale is the base: 300 points and a price of 120 leave 180.
        if (m_profile)
            m_profile->SetPoints(points - bought->GetCost());
        const auto screen = game ? game->GetGameScreen() : nullptr;
        if (screen)
            screen->PlaySound("SOUND_H_BUY_UPGRADE");
        // Before the sale the level may have been shown translucent as a preview.
        ColorClipSet(GameSceneRoot(game), bought, kShownColor);
        bought->Apply(game);
        const auto sparkle = TGameBase::FindParticleSystem(GetScene(), "PARTICLE_H_BUY_UPGRADE");
        if (sparkle && m_particles) {
            // The position is read while the button still has its clip: RefreshButtons at the end
            // removes both.
            const auto clip = target->GetButtonClip();
            const Nimbo::NimboVector2 at = clip ? clip->GetWorldPosition() : Nimbo::NimboVector2();
            m_particles->SpawnPS(sparkle, at.x, at.y);
        }
        GameplayLogf(" \tUPGRADE: %s", bought->GetTitle().c_str());
    }
    RefreshButtons();
}

// ---- previews and hint panels ----

void TMenuUpgradeDialog::UpdateUpgradeButton(const std::shared_ptr<Nimbo::TButton>& button,
                                             const std::shared_ptr<TUpgradeConfig>& record, bool hovered)
{
    if (!button || !record)
        return;
    const auto current = record->GetCurrentUpgrade();
    const auto next = record->GetNextUpgrade();
    // A gated button is treated as not hovered: no hint panel, and its preview stays as it is
    // without the pointer.
    if (IsTutorialGating(button->GetName()))
        hovered = false;
    const auto game = GetGame();
    // With nothing owned, the next level stands in the scene as a translucent ghost even without
    // the pointer, and hovering makes it opaque. With a level owned, hovering swaps it for the
    // next one and leaving swaps it back. In mouse mode this runs on each update, so Apply and
    // Unapply are repeated without their opposite in between.
    if (!current && next) {
        next->Apply(game);
        ColorClipSet(GameSceneRoot(game), next, hovered ? kShownColor : kPreviewColor);
    } else if (current && next) {
        if (hovered) {
            current->Unapply(game);
            next->Apply(game);
        } else {
            next->Unapply(game);
            current->Apply(game);
        }
    }
    if (next && hovered) {
        ShowHint(true, button, next);
        // Set after ShowHint, which clears it. "BuyButton" buys whatever is kept here.
        m_hintedButton = button;
    }
}

void TMenuUpgradeDialog::ShowHint(bool show, const std::shared_ptr<Nimbo::TButton>& button,
                                  const std::shared_ptr<TUpgrade>& level)
{
    const auto root = SceneRoot(GetScene());
    if (root)
        for (const char* name : kHintTemplates)
            if (const auto panel = root->FindChild(name))
                panel->SetShown(false);
    m_hintedButton.reset();
    if (!show || !button || !level || !root)
        return;

    // The same test as in Purchase, so the panel for an affordable level appears exactly when the
    // sale would pass on price.
    const bool affordable = IsForSale(level) && level->GetCost() <= GetPoints();
    const char* name = m_touchMode ? (affordable ? "UpgradeTapEnabled" : "UpgradeTapDisabled")
                                   : (affordable ? "UpgradeEnabled" : "UpgradeDisabled");
    const auto panel = root->FindChild(name);
    if (!panel)
        return;
    Nimbo::SetClipTextKey(panel->FindChild("Title"), level->GetTitle());
    Nimbo::SetClipText(panel->FindChild("Cost.Value"), std::to_string(level->GetCost()));
    Nimbo::SetClipTextKey(panel->FindChild("Hint"), level->GetHint());

    // The panel's first child must be its background image, as its size places the panel. Without
    // it the panel stays hidden and, by touch, m_tapPanelOpen stays false.
    const auto background = Nimbo::ClipContentAsImage(panel->GetChild(0));
    const auto& widget = button->GetWidget();
    if (!background || !widget)
        return;
    const int width = background->GetWidth();
    const int height = background->GetHeight();
    const Nimbo::WidgetPoint position = widget->GetAbsolutePosition();
    int x = position.x;
    int y = position.y;
    const int dx = widget->GetWidth() + kHintGap;
    const int dy = widget->GetHeight() + kHintGap;
    const auto app = GetApplication();
    const int right = (app ? app->GetWidth() : 1024) - kScreenMargin;
    const int bottom = (app ? app->GetHeight() : 768) - kScreenMargin;
    // Below and to the right if that fits, else on the other side. On a screen 1024 wide, a button
    // at 100 and 60 wide puts a 200 wide panel at 165; at 900 the sum is 1165, not below 1019, so
    // it goes to 700.
    x = x + dx + width < right ? x + dx : x - width;
    y = y + dy + height < bottom ? y + dy : y - height;
    // The flipped place can lie off the screen: a button at 50 with a 200 wide panel would give
    // -150.
    x = std::max(x, 0);
    y = std::max(y, 0);

    // Adding the panel again makes it its parent's newest child; the local pointer keeps it alive
    // between the two calls.
    if (const auto parent = panel->GetParent()) {
        parent->RemoveChild(panel);
        parent->AddChild(panel);
    }
    panel->SetWorldPosition(static_cast<float>(x), static_cast<float>(y));
    panel->SetShown(true);
    // Set at the very end, so the flag is raised just when a panel is really on screen.
    if (m_touchMode)
        m_tapPanelOpen = true;
}
