// The boarding-house level object: its game interface, states, per-frame update, click dispatch with the tutorial
// gate, and the item panel's actions (play, page, reset, open an item).

#include "boarding/BoardingHouse.h"

#include "Common/PointEffect.h"
#include "Common/Tutorial.h"
#include "app/Application.h"
#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "boarding/BoardingHouseGame.h"
#include "boarding/BoardingHouseVisitor.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <cmath>

// The game interface ------------------------------------------------------------------------------------------

std::shared_ptr<TGameBase> TBoardingHouse::GetGameScreen()
{
    // The cast is unchecked, so it relies on each TBoardingHouse object being a
    // TBoardingHouseImpl. The screen is held weakly, so the result is empty once the screen is
    // gone.
    return static_cast<TBoardingHouseImpl*>(this)->GetScreen();
}

std::shared_ptr<TConfig> TBoardingHouse::GetConfig()
{
    return static_cast<TBoardingHouseImpl*>(this)->config;
}

std::shared_ptr<TTutorial> TBoardingHouse::GetTutorial()
{
    return static_cast<TBoardingHouseImpl*>(this)->tutorial;
}

std::shared_ptr<Nimbo::TCommandManager> TBoardingHouse::GetCommandList()
{
    return static_cast<TBoardingHouseImpl*>(this)->commands;
}

void TBoardingHouse::AddStars(int count)
{
    static_cast<TBoardingHouseImpl*>(this)->AddSpecialPoints(count);
}

// Life ----------------------------------------------------------------------------------------------------------

TBoardingHouseImpl::~TBoardingHouseImpl()
{
    // While the last shared pointer is being released, self can no longer be locked, so whatever
    // Shutdown reaches gets an empty GetSelf().
    Shutdown();
}

std::shared_ptr<TBoardingHouseImpl> TBoardingHouseImpl::Create(const std::shared_ptr<TBoardingHouseGame>& screen)
{
    auto level = std::make_shared<TBoardingHouseImpl>();
    // The level keeps only a weak pointer to itself; a shared one would be a cycle and the level
    // would never be destroyed.
    level->self = level;
    if (!level->BuildUi(level, screen))
        return {};
    return level;
}

void TBoardingHouseImpl::Shutdown()
{
    // Closing the open panel comes first, so that its leave handler still finds the config and the
    // command list.
    SetState(kIdle);
    commands.reset();
    config.reset();
}

// Links ---------------------------------------------------------------------------------------------------------

std::shared_ptr<Nimbo::Scene> TBoardingHouseImpl::GetScene() const
{
    // The screen is locked on each call rather than stored as a shared pointer. The lookups below
    // build on this and pass an empty result along instead of failing.
    const auto owner = screen.lock();
    return owner ? owner->GetScene() : nullptr;
}

std::shared_ptr<TApplication> TBoardingHouseImpl::GetApplication() const
{
    const auto owner = screen.lock();
    return owner ? owner->GetApplication() : nullptr;
}

std::shared_ptr<TGameProfile> TBoardingHouseImpl::GetGameProfile() const
{
    const auto app = GetApplication();
    const auto profiles = app ? app->GetProfileManager() : nullptr;
    const auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    return profile ? profile->AsGameProfile() : nullptr;
}

std::shared_ptr<Nimbo::Clip> TBoardingHouseImpl::FindClip(const std::string& path) const
{
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    return root ? root->FindChild(path) : nullptr;
}

void TBoardingHouseImpl::PlaySound(const std::string& id) const
{
    if (const auto app = GetApplication())
        app->PlaySound(id);
}

namespace {

void ShowClip(const std::shared_ptr<Nimbo::Clip>& clip, bool shown)
{
    if (clip)
        clip->SetShown(shown);
}

void ShowButton(const std::shared_ptr<Nimbo::TButton>& button, bool shown)
{
    if (button)
        button->SetShown(shown);
}

void EnableButton(const std::shared_ptr<Nimbo::TButton>& button, bool enabled)
{
    if (button)
        button->SetEnabled(enabled);
}

} // namespace

// States --------------------------------------------------------------------------------------------------------

void TBoardingHouseImpl::Update(float frameTime)
{
    // Held for the frame: a timed command or a click may end the level's screen.
    const auto keep = self.lock();
    // Commands run before the panel update below, so a command that changes the state gets the new
    // panel updated in this same frame.
    if (commands)
        commands->Update(frameTime);

    std::vector<std::shared_ptr<TPointEffect>> ended;
    // The loop walks a copy, so an effect may add others to updatables while it updates. Those get
    // their first update in the next frame.
    for (const auto& effect : std::vector<std::shared_ptr<TPointEffect>>(updatables)) {
        if (!effect)
            continue;
        effect->Update(frameTime);
        if (!effect->IsActive())
            ended.push_back(effect);
    }
    // Ended effects are taken out by pointer rather than by rebuilding the list from the copy,
    // which would lose effects added during the loop.
    for (const auto& effect : ended)
        updatables.erase(std::remove(updatables.begin(), updatables.end(), effect), updatables.end());

    if (state == kItemPanel)
        UpdateItemPanel(frameTime);
    else if (state == kBuyPanel)
        UpdateBuyPanel(frameTime);
}

void TBoardingHouseImpl::SetState(int newState)
{
    // The leave handler runs while state still holds the old value. Setting the current state
    // again is not ignored: the panel is left and entered anew. kIdle has no handlers.
    if (state == kItemPanel)
        LeaveItemPanel();
    else if (state == kBuyPanel)
        LeaveBuyPanel();
    // The new state is stored before the enter handler runs, so code called from there already
    // sees it.
    state = newState;
    if (state == kItemPanel)
        EnterItemPanel();
    else if (state == kBuyPanel)
        EnterBuyPanel();
}

bool TBoardingHouseImpl::TutorialAllowsButtons() const
{
    return !tutorial || !tutorial->IsRunning();
}

void TBoardingHouseImpl::ApplyTutorialRule() const
{
    const bool enabled = TutorialAllowsButtons();
    EnableButton(playButton, enabled);
    EnableButton(backButton, enabled);
}

void TBoardingHouseImpl::EnterItemPanel()
{
    ShowClip(itemPanel, true);
    ShowClip(itemHintPanel, false);
    ShowClip(itemTapHintPanel, false);
    ShowButton(playButton, true);
    ShowButton(backButton, false);
    ShowButton(resetButton, true);
    ApplyTutorialRule();
    RefreshItemPanel();
    UpdateSpecialPointsText();
}

void TBoardingHouseImpl::LeaveItemPanel()
{
    ShowClip(itemPanel, false);
    ShowClip(itemHintPanel, false);
    ShowClip(itemTapHintPanel, false);
    ShowButton(playButton, false);
    ShowButton(backButton, false);
    ShowButton(resetButton, false);
    ApplyTutorialRule();
}

void TBoardingHouseImpl::UpdateItemPanel(float frameTime)
{
    // Repeated each frame because the tutorial can end without a change of state; Play and Back
    // are then enabled by the next update.
    ApplyTutorialRule();
    UpdateItemHint();
    UpdateVisitors(frameTime);
    PulseHighlights(frameTime);
}

// Clicks --------------------------------------------------------------------------------------------------------

void TBoardingHouseImpl::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // Play can switch the screen and drop the last outside reference to the level; this one keeps
    // the members valid until the handler returns.
    const auto keep = self.lock();
    if (state == kItemPanel)
        OnItemPanelClick(button);
    else if (state == kBuyPanel)
        OnBuyPanelClick(button);
}

void TBoardingHouseImpl::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // The item and level buttons are check boxes only for their look: the controller's toggle is undone.
    button->ToggleCheck();
    OnButtonClick(button);
}

bool TBoardingHouseImpl::PassItemPanelGate(const std::shared_ptr<Nimbo::TButton>& button)
{
    // With no tutorial, a finished one or a hidden step, every click passes and the tutorial does
    // not move.
    if (!tutorial || !tutorial->IsRunning() || tutorial->IsStepHidden())
        return true;
    // A visible step waits for one button, known by its name. A click on another button is
    // swallowed and the step stays.
    if (tutorial->GetCurrentAction() != button->GetName())
        return false;
    // The step advances before the click is carried out, so the button's action already meets the
    // next step.
    tutorial->Advance();
    return true;
}

void TBoardingHouseImpl::OnItemPanelClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!PassItemPanelGate(button))
        return;
    if (button == playButton) {
        const auto app = GetApplication();
        // BuildUi has already told the application which screen comes next, so the target is not
        // chosen here.
        if (const auto menus = app ? app->GetMenuManager() : nullptr)
            menus->SwitchTo(ID_NEXT);
        return;
    }
    if (button == scrollLeftButton) {
        ScrollItemsLeft();
        return;
    }
    if (button == scrollRightButton) {
        ScrollItemsRight();
        return;
    }
    if (button == resetButton) {
        ResetPurchases();
        return;
    }
    for (std::size_t i = 0; i < itemSlots.size(); ++i) {
        if (!itemSlots[i].button || itemSlots[i].button != button)
            continue;
        // Slots are numbered within the page, items over the whole list: with firstVisibleItem 6,
        // a click in slot 2 means items[8].
        const std::size_t index = static_cast<std::size_t>(firstVisibleItem) + i;
        // The last page may have fewer items than slots.
        if (index >= items.size())
            return;
        // The choice is stored before SetState, which enters the buy panel at once.
        selectedItem = items[index].config;
        SetState(kBuyPanel);
        return;
    }
}

void TBoardingHouseImpl::ResetPurchases()
{
    const auto game = GetSelf();
    if (config)
        for (const auto& [name, record] : config->GetUpgradeMap()) {
            if (!record)
                continue;
            // The level is reset first, then every variant is unapplied, not just the bought one.
            // Only then is what the record still owns applied, or the unapplying would remove it
            // again.
            record->ResetLevel();
            for (const auto& level : record->GetLevels())
                level->Unapply(game);
            // A level that stays owned after the reset (one that was never for sale) is shown again.
            record->ApplyUpgrades(game);
        }
    // What the purchases opened up is closed again, and the cheapest price is the one of the fresh house.
    UpdateVariantMask();
    RefreshItemPanel();
    UpdateMinimumPrice();
    UpdateProgress();
    // Saving comes last, so the stored levels are those left after the reset.
    SaveItemLevels();
}

// Paging ------------------------------------------------------------------------------------------------------

void TBoardingHouseImpl::ScrollItems(int delta)
{
    // The page size is the number of slots found in the scene. Without slots it is 0 and the
    // division below must not be reached.
    const int n = PageSize();
    if (n <= 0 || delta == 0)
        return;
    const int total = static_cast<int>(items.size());
    // Integer division rounds down to a page start: with 6 slots, going from 6 by +6 gives 12,
    // while +1 gives 7 / 6 * 6 = 6 and stays on the page.
    int first = (firstVisibleItem + delta) / n * n;
    if (first < 0)
        first = 0;
    // Past the end, the last page is kept: 14 items in pages of 6 give 13 / 6 * 6 = 12. An empty
    // list gives 0.
    if (first >= total)
        first = total > 0 ? (total - 1) / n * n : 0;
    firstVisibleItem = first;
    RefreshItemPanel();
}

void TBoardingHouseImpl::ScrollItemsRight()
{
    ScrollItems(PageSize());
}

void TBoardingHouseImpl::ScrollItemsLeft()
{
    ScrollItems(-PageSize());
}

// Highlights and buttons ----------------------------------------------------------------------------------------

void TBoardingHouseImpl::PulseHighlights(float frameTime)
{
    const float t = highlightTime;
    highlightTime += frameTime;
    // The sine is mapped to 0..0.5, so alpha swings between 0 and 127 and never reaches full
    // opacity. At t = 0 it is 63, at 0.25 it peaks, and a cycle takes one unit of time.
    const float s = (std::sin(2.0f * 3.1415f * 1.0f * t) * 0.5f + 0.5f) * 0.5f;
    const int alpha = static_cast<int>(s * 255.0f);
    for (const auto& clip : highlightClips)
        Nimbo::SetClipColorRecursive(clip, Nimbo::Color(255, 255, 255, alpha));
}

void TBoardingHouseImpl::RemoveButton(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // A button lives in two places: its clip in the scene tree and its entry in the screen. Each
    // is removed on its own, so a missing clip or screen does not stop the other step.
    if (const auto clip = button->GetButtonClip())
        if (const auto parent = clip->GetParent())
            parent->RemoveChild(clip);
    if (const auto owner = screen.lock())
        owner->RemoveButton(button);
}

bool TBoardingHouseImpl::IsBought(const Item& item)
{
    // Levels count from 0, so 0 already means that the first variant is owned; a negative level
    // means nothing is bought.
    return item.config && item.config->GetLevel() >= 0;
}
