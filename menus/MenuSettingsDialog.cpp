/*
 * Lets the player try settings live and either keep or undo them. Load finds the controls, takes a
 * snapshot of the current values in the m_open members and fills the controls from it. The slide
 * and check handlers then write straight to the application, the cursor manager or the profile.
 * Accept saves the profile and reports what differs from the snapshot, while Cancel writes the
 * snapshot back; both end by asking the menu manager to go back. The profile reset goes through a
 * confirmation dialog and is refused during play.
 */
#include "menus/MenuSettingsDialog.h"

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <cctype>

namespace {
constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;

// An absolute web address with a host and no blank or control byte: what a string table may send to the
// desktop's link opener.
bool IsWebAddress(const std::string& address)
{
    std::string scheme;
    for (const char c : address.substr(0, 8))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t start = 0;
    if (scheme.compare(0, 7, "http://") == 0)
        start = 7;
    else if (scheme.compare(0, 8, "https://") == 0)
        start = 8;
    if (start == 0 || start >= address.size() || address[start] == '/' || address[start] == '?' ||
        address[start] == '#')
        return false;
    for (const char c : address) {
        // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be
        // negative there and be taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}
} // namespace

std::shared_ptr<TMenuBase> TMenuSettingsDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                               const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuSettingsDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

// Saves the profile however the dialog goes away, after Cancel too, when the old values are back
// in place. A running play session skips this save; Accept saves on its own in both cases.
TMenuSettingsDialog::~TMenuSettingsDialog()
{
    auto app = GetApplication();
    if (!app || app->IsPlaySessionActive())
        return;
    if (auto profiles = app->GetProfileManager())
        profiles->SaveCurrentProfile();
}

std::shared_ptr<TGameProfile> TMenuSettingsDialog::CurrentProfile() const
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    return profile ? profile->AsGameProfile() : nullptr;
}

bool TMenuSettingsDialog::InPlay() const
{
    auto app = GetApplication();
    return app && app->IsPlaySessionActive();
}

bool TMenuSettingsDialog::IsWindowed() const
{
    // The main loop is asked first, as it knows the mode of the real window. The application's
    // wish only stands in when there is no loop.
    if (auto loop = Nimbo::System::GetMainLoop())
        return loop->IsWindowed();
    auto app = GetApplication();
    return app && !app->WantsFullScreen();
}

// The switch is not immediate, so IsWindowed may still give the old mode right after this call.
// Accept and Cancel therefore compare the check box, not the window, with the snapshot.
void TMenuSettingsDialog::SetWindowed(bool windowed) const
{
    // The main loop compares the application's wish with its window once per pass and switches to match.
    if (auto app = GetApplication())
        app->SetFullScreenToggled(!windowed);
}

bool TMenuSettingsDialog::GameCursorsEnabled() const
{
    auto cursors = Nimbo::System::GetCursorManager();
    return cursors && cursors->UsesCustomCursors();
}

void TMenuSettingsDialog::SetGameCursorsEnabled(bool enabled) const
{
    auto cursors = Nimbo::System::GetCursorManager();
    if (!cursors)
        return;
    cursors->SetCustomCursors(enabled);
    // The pointer takes the new look at once.
    const int index = cursors->GetCursorIndex();
    // The same index is set again on purpose; a negative one is not passed on.
    if (index >= 0)
        cursors->SetCursorIndex(index);
}

void TMenuSettingsDialog::SetChecked(const std::shared_ptr<Nimbo::TButton>& box, bool checked)
{
    if (!box)
        return;
    if (checked)
        box->Check();
    else
        box->Uncheck();
}

// The box means "show tutorials" and the snapshot means "skip them", so equal values mean a
// change. Opened with skip false, the box is checked; unchecking it makes both false, which counts
// as changed.
bool TMenuSettingsDialog::TutorialChanged() const
{
    return m_tutorialBox && m_tutorialBox->IsChecked() == m_openTutorialSkip;
}

void TMenuSettingsDialog::Load()
{
    TMenuBase::Load();
    auto app = GetApplication();
    auto profile = CurrentProfile();

    m_musicSlider = FindButtonByName("MusicVolumeButton");
    m_soundSlider = FindButtonByName("SoundVolumeButton");
    m_gameCursorsBox = FindButtonByName("UseGameCursorsButton");
    m_fullscreenBox = FindButtonByName("FullscreenButton");
    m_difficultyBox = FindButtonByName("DifficultyButton");
    m_tutorialBox = FindButtonByName("TutorialButton");
    m_gameCursorsLabel = FindButtonByName("UseGameCursorsLabelButton");
    m_fullscreenLabel = FindButtonByName("FullscreenLabelButton");
    m_difficultyLabel = FindButtonByName("DifficultyLabelButton");
    m_tutorialLabel = FindButtonByName("TutorialLabelButton");
    // Only these four are reported when missing. The cursor and full-screen controls may be absent
    // without a message, so every use of a control has to allow for an empty pointer.
    for (const auto& [button, name] :
         {std::pair{m_musicSlider, "MusicVolumeButton"}, std::pair{m_soundSlider, "SoundVolumeButton"},
          std::pair{m_difficultyBox, "DifficultyButton"}, std::pair{m_tutorialBox, "TutorialButton"}}) {
        if (!button)
            NIMBO_LOG(Nimbo::LogError, "settings layout %s has no %s", m_layoutPath.c_str(), name);
    }

    // The snapshot has to be complete before the player can change anything: Cancel restores these
    // values and Accept compares with them.
    m_openMusicVolume = app ? app->GetMusicVolume() : 0.0f;
    m_openSoundVolume = app ? app->GetSfxVolume() : 0.0f;
    m_openGameCursors = GameCursorsEnabled();
    m_openWindowed = IsWindowed();
    m_openExpert = app && app->IsExpertMode();
    m_openTutorialSkip = profile && profile->IsTutorialAllSkipped();

    if (m_musicSlider) {
        m_musicSlider->SetSliderValue(m_openMusicVolume);
        UpdateSliderText(m_musicSlider, m_openMusicVolume);
    }
    if (m_soundSlider) {
        m_soundSlider->SetSliderValue(m_openSoundVolume);
        UpdateSliderText(m_soundSlider, m_openSoundVolume);
    }
    SetChecked(m_gameCursorsBox, m_openGameCursors);
    // A check in this box stands for windowed mode, despite the member's name; OnButtonCheck and
    // Cancel read it the same way.
    SetChecked(m_fullscreenBox, m_openWindowed);
    SetChecked(m_difficultyBox, m_openExpert);

    const bool inPlay = InPlay();
    // The difficulty is chosen before a game starts.
    if (inPlay) {
        // The label is a button of its own, so it has to be disabled together with the box.
        for (const auto& button : {m_difficultyBox, m_difficultyLabel}) {
            if (button)
                button->SetEnabled(false);
        }
    }
    // Inverted, because the box shows tutorials as on while the profile stores them as skipped.
    SetChecked(m_tutorialBox, !m_openTutorialSkip);

    // The box switches between the two modes, so it needs a display that offers both.
    if (app && !app->IsWindowedAllowed()) {
        for (const auto& button : {m_fullscreenBox, m_fullscreenLabel}) {
            if (button)
                button->SetEnabled(false);
        }
        if (auto warning = m_scene ? m_scene->FindClip("_root.Fullscreen.Warning") : nullptr)
            warning->SetShown(true);
    }

    // Without a mouse there is no pointer to style, so the choice is hidden. If there is no input
    // manager to ask, it stays visible.
    auto input = Nimbo::System::GetInputManager();
    if (input && !input->HasMouse()) {
        for (const auto& button : {m_gameCursorsLabel, m_gameCursorsBox}) {
            if (button)
                button->SetShown(false);
        }
    }

    // Touch machines have no profile list: the reset is offered here instead. During play the running level
    // would go on writing into the emptied profile, so the button waits until the player is back in the menus.
    if (auto reset = FindButtonByName("ResetProfileButton")) {
        const int kind = TProfileManager::GetProfileKind();
        reset->SetShown(kind == 1 || kind == 2);
        // This state is set once, at load. AskResetProfile and ResetProfile therefore test for a
        // running game again.
        reset->SetEnabled(!inPlay);
    }
}

void TMenuSettingsDialog::UpdateSliderText(const std::shared_ptr<Nimbo::TButton>& slider, float value)
{
    if (!slider)
        return;
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest percent: 0.876 gives
    // 87.6 + 0.5 = 88.1 and reads "88%", not "87%".
    const std::string text = Nimbo::FormatText("%d%%", static_cast<int>(value * 100.0f + 0.5f));
    // The captions are not inside the slider's clip but two levels up, as children of its parent's
    // parent. The text and its shadow are set together, or the shadow would keep the old number.
    auto clip = slider->GetButtonClip();
    auto parent = clip ? clip->GetParent() : nullptr;
    auto group = parent ? parent->GetParent() : nullptr;
    if (!group)
        return;
    for (const char* name : {"Text", "TextShadow"}) {
        if (auto caption = group->FindChild(name))
            Nimbo::SetClipText(caption, text);
    }
}

void TMenuSettingsDialog::OnButtonSlide(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    const float value = button->GetSliderValue();
    // Music follows the slider while it moves. The sound slider changes only its caption here and
    // takes effect when it is released.
    if (button == m_musicSlider) {
        if (auto app = GetApplication())
            app->SetMusicVolume(value);
    }
    UpdateSliderText(button, value);
}

void TMenuSettingsDialog::OnButtonSlideEnd(const std::shared_ptr<Nimbo::TButton>& button)
{
    auto app = GetApplication();
    if (!button || !app)
        return;
    if (button == m_musicSlider) {
        app->SetMusicVolume(button->GetSliderValue());
    } else if (button == m_soundSlider) {
        // Set before the sample is played, so that the click is heard at the new loudness. As this
        // runs at the end of a slide, one drag gives one sample.
        app->SetSfxVolume(button->GetSliderValue());
        // A sample of the new volume.
        app->PlaySound("SND_COMMON_MENUCLICK");
    }
}

void TMenuSettingsDialog::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    // Each box takes effect at once. That is why Cancel has to undo the changes, and why leaving
    // them in place is enough for Accept.
    const bool checked = button->IsChecked();
    if (button == m_gameCursorsBox) {
        SetGameCursorsEnabled(checked);
    } else if (button == m_fullscreenBox) {
        SetWindowed(checked);
    } else if (button == m_difficultyBox) {
        if (auto app = GetApplication())
            app->SetExpertMode(checked);
    } else if (button == m_tutorialBox) {
        // The asked mark keeps its value while the player is only trying the box; Accept is what
        // sets it.
        if (auto profile = CurrentProfile())
            profile->SetTutorialAll(!checked, profile->IsTutorialAllAsked());
    }
}

void TMenuSettingsDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    if (name == "YesButton")
        Accept();
    else if (name == "NoButton")
        Cancel();
    else if (name == "CreditsButton")
        Cancel(); // the credits open through the button's own "next" property
    else if (name == "FeedbackButton")
        OpenSupportLink();
    else if (name == "TellAFriendButton")
        OpenTellAFriend();
    else if (name == "ResetProfileButton")
        AskResetProfile();
}

void TMenuSettingsDialog::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    // This test covers Enter as well: when the manager has Escape switched off, neither key closes
    // the dialog.
    if (!manager || !manager->IsEscapeKeyEnabled())
        return;
    if (code == kEnterKey)
        Accept();
    else if (code == kEscapeKey)
        Cancel();
}

void TMenuSettingsDialog::OpenSupportLink()
{
    auto app = GetApplication();
    if (!app)
        return;
    // The address is data: only a text the string tables hold, and only a web address, is opened.
    std::wstring text;
    // Asking for the text this way tells a missing entry from a present one, so a missing one ends
    // here with its own log line.
    if (!app->GetLocalizedText("PXG_URL_SUPPORT", text)) {
        NIMBO_LOG(Nimbo::LogWarning, "Link PXG_URL_SUPPORT not opened: no string table holds it");
        return;
    }
    const std::string address = Nimbo::WideToUtf8(text);
    if (!IsWebAddress(address)) {
        NIMBO_LOG(Nimbo::LogWarning, "Link PXG_URL_SUPPORT not opened: its text is no absolute http or https address");
        return;
    }
    Nimbo::OpenUrl(address, false);
}

void TMenuSettingsDialog::OpenTellAFriend()
{
    auto app = GetApplication();
    if (!app)
        return;
    // The mail's texts are encoded whole, line breaks and control characters included.
    Nimbo::OpenMailTo(Nimbo::WideToUtf8(app->GetText("TELLAFRIEND_SUBJECT")),
                      Nimbo::WideToUtf8(app->GetText("TELLAFRIEND_TEXT")));
}

void TMenuSettingsDialog::AskResetProfile()
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (!manager)
        return;
    // Refused before the confirmation opens, so the player is not asked about a reset that cannot
    // happen.
    if (app->IsPlaySessionActive()) {
        NIMBO_LOG(Nimbo::LogWarning, "the profile is not reset while a game is being played");
        return;
    }
    manager->ShowDialog(ID_CONFIRM_RESET_PROFILE_DIALOG);
    // Relies on the confirmation being the top screen right after ShowDialog. If the top screen is
    // of another class, no callback is set and nothing is reset.
    auto confirm = manager->GetTopScreenAs<TMenuConfirmDialog>();
    if (!confirm)
        return;
    // The confirmation may outlive this dialog: it holds it weakly.
    std::weak_ptr<TMenuSettingsDialog> weak = std::static_pointer_cast<TMenuSettingsDialog>(GetSharedSelf());
    confirm->SetYesCallback([weak] {
        // If the settings dialog is already gone when the player answers yes, the lock fails and
        // the profile stays untouched.
        if (auto dialog = weak.lock())
            dialog->ResetProfile();
    });
}

void TMenuSettingsDialog::Accept()
{
    auto app = GetApplication();
    if (!app)
        return;
    auto profile = CurrentProfile();
    // Needs both a profile and a box that differs from the snapshot. Without a profile the
    // tutorial choice is neither stored nor reported.
    const bool tutorialChanged = profile && TutorialChanged();
    const bool skipTutorials = m_tutorialBox && !m_tutorialBox->IsChecked();
    // Answered here, the tutorials count as asked.
    if (tutorialChanged)
        profile->SetTutorialAll(skipTutorials, true);
    if (auto profiles = app->GetProfileManager())
        profiles->SaveCurrentProfile();

    // Only settings that differ from the snapshot are reported, so moving a slider away and back
    // to exactly the old value sends nothing. The volume goes out with two decimals: 0.8 becomes
    // "value=0.80".
    if (app->GetMusicVolume() != m_openMusicVolume)
        Nimbo::ReportEvent("SETTING_DIALOG", Nimbo::FormatText("name=Music Volume;value=%.2f", app->GetMusicVolume()));
    if (app->GetSfxVolume() != m_openSoundVolume)
        Nimbo::ReportEvent("SETTING_DIALOG", Nimbo::FormatText("name=Sound Volume;value=%.2f", app->GetSfxVolume()));
    // The boxes are compared instead of the live state, and a box the layout lacks is never
    // reported.
    if (m_gameCursorsBox && m_gameCursorsBox->IsChecked() != m_openGameCursors)
        Nimbo::ReportEvent("SETTING_DIALOG", Nimbo::FormatText("name=Show Custom Cursor;value=%d",
                                                               m_gameCursorsBox->IsChecked() ? 1 : 0));
    if (m_fullscreenBox && m_fullscreenBox->IsChecked() != m_openWindowed)
        Nimbo::ReportEvent("SETTING_DIALOG",
                           Nimbo::FormatText("name=Fullscreen Mode;value=%d", m_fullscreenBox->IsChecked() ? 1 : 0));
    if (m_difficultyBox && m_difficultyBox->IsChecked() != m_openExpert)
        Nimbo::ReportEvent("SETTING_DIALOG",
                           Nimbo::FormatText("name=Expert Mode;value=%d", m_difficultyBox->IsChecked() ? 1 : 0));
    if (tutorialChanged)
        Nimbo::ReportEvent("SETTING_DIALOG", Nimbo::FormatText("name=Skip Tutorial;value=%d", skipTutorials ? 1 : 0));

    if (auto manager = app->GetMenuManager())
        manager->ShowDialog(ID_BACK);
}

void TMenuSettingsDialog::Cancel()
{
    auto app = GetApplication();
    if (!app)
        return;
    auto profile = CurrentProfile();
    // The volumes are written back unconditionally. The settings below are touched only if their
    // box differs from the snapshot, so an unchanged window mode, for instance, is not requested
    // again.
    app->SetMusicVolume(m_openMusicVolume);
    app->SetSfxVolume(m_openSoundVolume);
    if (m_gameCursorsBox && m_gameCursorsBox->IsChecked() != m_openGameCursors)
        SetGameCursorsEnabled(m_openGameCursors);
    if (m_fullscreenBox && m_fullscreenBox->IsChecked() != m_openWindowed)
        SetWindowed(m_openWindowed);
    if (m_difficultyBox && m_difficultyBox->IsChecked() != m_openExpert)
        app->SetExpertMode(m_openExpert);
    if (profile && TutorialChanged())
        profile->SetTutorialAll(m_openTutorialSkip, profile->IsTutorialAllAsked());
    if (auto manager = app->GetMenuManager())
        manager->ShowDialog(ID_BACK);
}

void TMenuSettingsDialog::ResetProfile()
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    if (!profile)
        return;
    // Tested again because time passes between the question and the answer: a game may be running
    // by the time this is called.
    if (app->IsPlaySessionActive()) {
        NIMBO_LOG(Nimbo::LogWarning, "the profile is not reset while a game is being played");
        return;
    }
    // No save is requested here; Accept and the destructor ask for one when the dialog ends.
    profile->Reset();
}
