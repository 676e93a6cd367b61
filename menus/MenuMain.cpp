/*
 * Runs the main menu as a chain of re-entries. Load prepares the particles and texts, then either
 * shows the damaged-profile report or goes straight to OnFirstEntry. Later calls of
 * SetInputDisabled(false) drive the rest: they refresh the texts and buttons, run a first entry
 * that was put off, and finish a new game that was waiting for a profile. m_firstEntryDone and
 * m_newGamePending carry that state between calls. Button clicks are told apart by button name,
 * and the particles are updated and drawn after the base screen's part.
 */
#include "menus/MenuMain.h"
#include "Renderer/DrawChange.h"

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/OSServices.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "menus/MenuCreateProfileDialog.h"
#include "menus/MenuIds.h"
#include "menus/MenuLinks.h"
#include "menus/MenuManager.h"

namespace {

void PlayMenuMusic()
{
    if (auto music = Nimbo::System::GetMusicInterface())
        music->SelectMusicSet("Menu");
}

} // namespace

std::shared_ptr<TMenuBase> TMenuMain::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath)
{
    // Create takes the screen's own shared pointer, so it cannot run from the constructor; when it
    // fails, the caller gets an empty pointer.
    auto screen = std::make_shared<TMenuMain>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuMain::~TMenuMain()
{
    m_particleManager.reset();
}

bool TMenuMain::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                       const std::string& layoutPath)
{
    if (!TMenuBase::Create(self, app, layoutPath))
        return false;
    m_newGamePending = false;
    m_firstEntryDone = false;
    return true;
}

void TMenuMain::Load()
{
    // The manager is in place before the base load runs, so anything that load starts in the scene
    // can already reach it.
    m_particleManager = std::make_shared<Pfx::pfxParticleManager>();
    if (m_scene)
        m_scene->SetParticleManager(m_particleManager);
    TMenuBase::Load();
    UpdateProfileNameButton();
    UpdateWelcomeText();

    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto menus = app ? app->GetMenuManager() : nullptr;
    if (profiles && menus && !profiles->GetFailedProfiles().empty()) {
        // The first entry waits until the report has been closed and the menu is enabled again.
        menus->ShowDialog(ID_REPORT_PROFILE_CORRUPTION_DIALOG);
        return;
    }
    OnFirstEntry();
}

// Coming onto the widget manager ends any play: the endless and session flags are cleared, and the
// name and welcome text are brought in line with the current profile.
void TMenuMain::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
    auto app = GetApplication();
    if (app)
        app->SetEndlessMode(false);
    UpdateProfileNameButton();
    UpdateWelcomeText();
    PlayMenuMusic();
    if (app)
        app->SetPlaySessionActive(false);
}

// Off screen, the base state is all that changes. On screen, both directions refresh the texts and
// platform buttons, but only enabling goes on to the first entry, the pending game and the
// difficulty question.
void TMenuMain::SetInputDisabled(bool disabled)
{
    Widget::SetInputDisabled(disabled);
    if (!IsOnScreen())
        return;
    UpdateProfileNameButton();
    UpdateWelcomeText();
    UpdatePlatformButtons();
    if (disabled)
        return;

    // Returns at once when the first entry has already run; after a damaged-profile report this is
    // where it finally happens.
    OnFirstEntry();
    auto app = GetApplication();
    if (m_newGamePending) {
        // Cleared before the switch, so one request is carried out at most once. Closing the
        // profile choice without a current profile drops the request, and the menu stays.
        m_newGamePending = false;
        auto profiles = app ? app->GetProfileManager() : nullptr;
        auto menus = app ? app->GetMenuManager() : nullptr;
        if (profiles && profiles->GetCurrentProfile() && menus)
            menus->SwitchTo(ID_SELECT_LEVEL);
    } else {
        // With no game pending, the menu resets the play flags. The pending branch leaves them
        // alone, since StartNewGame has already set them for the game to come.
        if (app) {
            app->SetPlaySessionActive(false);
            app->SetEndlessMode(false);
        }
        PlayMenuMusic();
    }
    // Comes after the switch, so the question opens above the level map when that has just been
    // opened.
    AskDifficultyWhenUnset();
    UpdateButtons();
}

// Without a current game profile nothing is asked. Once the first profile has been created, the
// menu's next enabling puts the question through SetInputDisabled.
void TMenuMain::AskDifficultyWhenUnset()
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto menus = app ? app->GetMenuManager() : nullptr;
    auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
    auto profile = current ? current->AsGameProfile() : nullptr;
    // The manager opens nothing when this dialog is already the top entry.
    if (profile && menus && !profile->IsDifficultySelected())
        menus->ShowDialog(ID_CHOOSE_DIFFICULTY_DIALOG);
}

// Dialogs are requested here, not waited for: ShowDialog returns while the dialog is still open,
// and the steps after it run at once.
void TMenuMain::OnFirstEntry()
{
    if (m_firstEntryDone)
        return;
    UpdatePlatformButtons();
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto menus = app ? app->GetMenuManager() : nullptr;
    if (profiles && menus && profiles->GetProfileCount() == 0) {
        menus->ShowDialog(ID_CREATE_PROFILE);
        // The first profile cannot be refused.
        if (auto dialog = menus->GetTopScreenAs<TMenuCreateProfileDialog>())
            dialog->SetMandatory();
    }
    AskDifficultyWhenUnset();
    PlayMenuMusic();
    UpdateButtons();
    if (auto more = FindButtonByName("MoreGamesButton")) {
        auto mainLoop = Nimbo::System::GetMainLoop();
        // Without a main loop the button is disabled too.
        more->SetEnabled(mainLoop && mainLoop->IsMoreGamesEnabled());
    }
    // A zero step runs the update path once without moving time on.
    Update(0.0f);
    m_firstEntryDone = true;
}

void TMenuMain::StartNewGame(bool endless)
{
    auto app = GetApplication();
    if (!app)
        return;
    // The mode is already set when SwitchTo makes the next screen.
    app->SetEndlessMode(endless);
    auto profiles = app->GetProfileManager();
    auto menus = app->GetMenuManager();
    if (menus) {
        if (!profiles || !profiles->GetCurrentProfile()) {
            menus->ShowDialog(ID_CHOOSE_PROFILE);
            // SetInputDisabled picks this up when the profile dialog has closed and the menu takes
            // input again.
            m_newGamePending = true;
        } else {
            menus->SwitchTo(ID_SELECT_LEVEL);
        }
    }
    app->SetPlaySessionActive(true);
}

void TMenuMain::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    auto app = GetApplication();
    if (!app)
        return;
    const std::string& name = button->GetName();
    if (name == "NewGameButton" || name == "NewEndlessButton") {
        StartNewGame(name == "NewEndlessButton");
    } else if (name == "MoreGamesButton") {
        MenuLinks::OpenWebLink(*app, "URL_MORE_GAMES", true);
        Nimbo::ReportEvent("MORE_GAMES", "");
    } else if (name == "NewsletterButton") {
        if (auto mainLoop = Nimbo::System::GetMainLoop())
            mainLoop->ShowNewsletterSignup();
        Nimbo::ReportEvent("NEWSLETTER", "");
    } else if (name == "ExtrasButton") {
        // The platform's two-button question with the extras texts; this platform has none and drops the
        // answer, so the texts are not even looked up.
        std::weak_ptr<TApplication> weakApp = app;
        // The callback holds the application weakly: it neither keeps it alive nor uses it after
        // it is gone.
        auto openExtras = [weakApp] {
            if (auto locked = weakApp.lock())
                MenuLinks::OpenWebLink(*locked, "URL_EXTRAS", false);
        };
        if (auto os = Nimbo::System::GetOSServices())
            os->RunCallback(openExtras);
    } else if (name == "TellAFriendButton") {
        const std::string subject = Nimbo::WideToUtf8(app->GetText("TELLAFRIEND_SUBJECT"));
        const std::string body = Nimbo::WideToUtf8(app->GetText("TELLAFRIEND_TEXT"));
        Nimbo::ReportEvent("TELL_A_FRIEND", "");
        Nimbo::OpenMailTo(subject, body);
    }
}

// Finds the item from the path of the button clip's parent. For "Root.Buttons.Item.Clip" the
// marker is found at 4, the search for the next dot starts at 13 and finds 17, and the first 17
// characters give "Root.Buttons.Item". With no further dot, the path itself names the item.
void TMenuMain::OnButtonEnter(const std::shared_ptr<Nimbo::TButton>& button)
{
    auto clip = button ? button->GetButtonClip() : nullptr;
    auto parent = clip ? clip->GetParent() : nullptr;
    if (!parent || !m_scene)
        return;
    // The item clip right below a "Buttons" clip is drawn last, above its neighbours.
    static const std::string marker = ".Buttons.";
    const std::string path = parent->GetFullPath();
    // The marker has a dot on both sides, so a clip whose name merely starts with "Buttons" does
    // not match.
    const size_t found = path.find(marker);
    if (found == std::string::npos)
        return;
    const size_t end = path.find('.', found + marker.size());
    auto item = m_scene->FindClip(end == std::string::npos ? path : path.substr(0, end));
    auto holder = item ? item->GetParent() : nullptr;
    if (!holder)
        return;
    holder->RemoveChild(item);
    holder->AddChild(item);
}

// Key 27 is Escape. ID_CLOSE opens no dialog: the manager turns it into an exit request to the
// application.
void TMenuMain::OnKey(int code)
{
    auto app = GetApplication();
    auto menus = app ? app->GetMenuManager() : nullptr;
    if (code == 27 && menus && menus->IsEscapeKeyEnabled())
        menus->ShowDialog(ID_CLOSE);
}

void TMenuMain::Tick()
{
    // The buttons keep following their clips' visibility, as on every other screen.
    TMenuBase::Tick();
    // Checked after the base tick, which may have shown the button again from its clip's
    // visibility.
    auto mainLoop = Nimbo::System::GetMainLoop();
    if (mainLoop && mainLoop->IsNewsletterSignupShown())
        ShowButton("NewsletterButton", false);
}

void TMenuMain::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    if (m_particleManager)
        m_particleManager->Update(frameTime);
    MarkDirty();
}

// The particles above the menu's scene; a dialog opened over the menu covers them with the rest of the menu.
void TMenuMain::Draw(Nimbo::Graphics& graphics)
{
    TMenuBase::Draw(graphics);
    if (m_particleManager) {
        // Live particles change the picture without any clip changing, so the draw itself has to
        // note it; MarksDrawChanges promises that this screen reports its changes. An empty
        // manager notes nothing.
        if (m_particleManager->GetCount() > 0)
            Nimbo::NoteDrawChange();
        m_particleManager->Render(graphics);
    }
}

void TMenuMain::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    TMenuBase::GetResourceGroups(groups, atlases);
    // Each name is both a resource group and an atlas, so the two lists grow by the same names in
    // the same order, after the base screen's own entries.
    for (const char* group : {"Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel",
                              "MenuSelectLevelHQ", "MenuSelectLevelLocalized", "MenuSimpleButtons"}) {
        groups.push_back(group);
        atlases.push_back(group);
    }
}

// A missing application, manager or profile and an empty name all end in the same blank, so
// callers get at least one character.
std::wstring TMenuMain::PlayerName() const
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
    std::wstring name = current ? current->GetName() : std::wstring();
    return name.empty() ? std::wstring(L" ") : name;
}

// "Hi %1, %1" with the name "Ann" gives "Hi Ann, %1". The search is not repeated after the
// replacement, so a name that itself contains "%1" stays as typed, and a text without the
// placeholder comes back unchanged.
std::wstring TMenuMain::FormatWelcome(const std::wstring& text, const std::wstring& name)
{
    std::wstring result = text;
    const size_t at = result.find(L"%1");
    if (at != std::wstring::npos)
        result.replace(at, 2, name);
    return result;
}

// Starts from the string table's text each time, because the clip's text no longer holds the
// placeholder once a name has been put in.
void TMenuMain::UpdateWelcomeText()
{
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto clip = root ? root->FindChild("WelcomeText") : nullptr;
    auto app = GetApplication();
    if (!clip || !app)
        return;
    Nimbo::SetClipTextW(clip, FormatWelcome(app->GetText("COMMON_WELCOME"), PlayerName()));
}

void TMenuMain::UpdateProfileNameButton()
{
    if (auto button = FindButtonByName("ProfileNameButton"))
        button->SetText(PlayerName());
}

// A layout without the named button is accepted: the call then does nothing.
void TMenuMain::ShowButton(const std::string& name, bool shown)
{
    if (auto button = FindButtonByName(name))
        button->SetShown(shown);
}

void TMenuMain::UpdatePlatformButtons()
{
    // Account state 0 shows the two profile buttons, and any other state hides them. The
    // leaderboard and achievement buttons are hidden either way.
    const bool mouse = TProfileManager::GetPlatformAccountState() == 0;
    ShowButton("ProfileButton", mouse);
    ShowButton("ProfileNameButton", mouse);
    ShowButton("LeaderboardsButton", false);
    ShowButton("AchievementsButton", false);
}

// Without a main loop neither condition for hiding can hold, so the newsletter and sequel buttons
// are shown.
void TMenuMain::UpdateButtons()
{
    auto mainLoop = Nimbo::System::GetMainLoop();
    ShowButton("NewEndlessButton", true);
    ShowButton("NewsletterButton", !(mainLoop && mainLoop->IsNewsletterSignupShown()));
    ShowButton("SequelButton", !(mainLoop && mainLoop->GetSequelFlag()));
}
