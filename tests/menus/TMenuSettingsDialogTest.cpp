/*
 * Tests the settings dialog over the main menu: what it shows, what takes effect while it is open,
 * and what Yes, No, Escape and Enter leave behind. The fixture prepares full screen mode, both
 * volumes at 0.7 and a launcher that records its runs, then gets the main menu past its first
 * load. A test sets up the machine, profile and play session it needs, calls Open, and works the
 * dialog through Click, Drag or OnKeyDown. Results are read from the app, the menu stack, the
 * event list and the saved profile file.
 */
#include "DemoDialogTestSupport.h"

#include "app/GameProfile.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuSettingsDialog.h"
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

using MenuTest::DemoDialogFixture;

namespace {

class TMenuSettingsDialogTest : public DemoDialogFixture
{
protected:
    void SetUp() override
    {
        DemoDialogFixture::SetUp();
        // A fatal ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // The fixture shares the manager it hands to the system, so a test can read the custom
        // cursor state that the dialog changes.
        cursors = std::make_shared<Nimbo::ICursorManager>();
        system->m_cursorManager = cursors;
        // A display that offers both window modes, the game running full screen.
        app->SetWindowedAllowed(true);
        app->SetToggleEnabled(true);
        app->SetFullScreenToggled(true);
        // The dialog shows 0.7 as 70%, and the tests that undo a change expect to come back to
        // this value.
        app->SetMusicVolume(0.7f);
        app->SetSfxVolume(0.7f);
        // The launcher is a fixture member registered by raw pointer, so TearDown has to
        // unregister it before the fixture is destroyed.
        Nimbo::Platform::SetSystemLauncher(&launcher);
        menus->SwitchTo(ID_MAIN);
        Frame();
        // The main menu's first background load closes the top entry when it ends, and then asks a machine
        // without profiles for a name: the dialogs under test open once that has happened, over the main menu.
        WaitForBackgroundLoad();
        // ID_BACK closes the name question, which leaves ID_MAIN alone on the stack, as the
        // expected stacks in the tests assume. The top entry may be null, so it is tested before
        // its number is read.
        if (menus->GetTopEntry() && menus->GetTopEntry()->number == ID_CREATE_PROFILE) {
            menus->ShowDialog(ID_BACK);
            Frame();
        }
    }
    void TearDown() override
    {
        Nimbo::Platform::SetSystemLauncher(nullptr);
        DemoDialogFixture::TearDown();
    }
    // The input of a machine: with or without a mouse, touch active or not.
    void Machine(bool mouse, bool touch)
    {
        // Replaces the whole input manager. Call it before Open: the dialog chooses by it which
        // buttons it offers.
        auto input = std::make_shared<Nimbo::InputManager>();
        ASSERT_TRUE(input->Init(input, mouse, false, false, touch));
        input->SetTouchMode(touch ? 1 : 0);
        system->m_inputManager = input;
    }
    // Shows the dialog, runs one frame so that it loads, and takes the events of the opening, so
    // that a test can compare the complete event list with what its own clicks caused. The result
    // is null if another screen is on top, so callers assert it.
    std::shared_ptr<TMenuSettingsDialog> Open()
    {
        menus->ShowDialog(ID_SETTINGS_DIALOG);
        Frame();
        auto dialog = menus->GetTopScreenAs<TMenuSettingsDialog>();
        TakeEvents();
        return dialog;
    }
    // Gives null when creation fails or the profile is not a game profile. Tests that need one
    // call this before Open, so that the dialog loads its boxes from it.
    std::shared_ptr<TGameProfile> NewProfile()
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }
    std::shared_ptr<Nimbo::TButton> Button(const std::shared_ptr<TMenuBase>& dialog, const std::string& name)
    {
        auto button = dialog->FindButtonByName(name);
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. A
        // missing button is reported by name and returned as null.
        EXPECT_TRUE(button) << name;
        return button;
    }
    // A drag step and a release of a slider as the button controller reports them.
    void Drag(const std::shared_ptr<TMenuSettingsDialog>& dialog, const std::string& name, float value, bool release)
    {
        auto slider = Button(dialog, name);
        ASSERT_TRUE(slider);
        // The value has to be in the slider before the slide is reported, since the report carries
        // only the button. With release false the drag stays unfinished, which lets a test tell
        // live changes from those that wait for the end.
        slider->SetSliderValue(value);
        dialog->OnButtonSlide(slider);
        if (release)
            dialog->OnButtonSlideEnd(slider);
    }
    // Reads the file on disk, not the profile in memory, so it shows whether a save took place. A
    // key that was not written comes back as "<missing>".
    std::wstring Stored(const std::string& key) const { return GameProfileTest::Stored("Profile_01.xml", key); }

    std::shared_ptr<Nimbo::ICursorManager> cursors;
    Nimbo::Platform::FakeLauncher launcher;
};

} // namespace

TEST_F(TMenuSettingsDialogTest, YesWithoutChangesSavesReportsNothingAndCloses)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    // An unsaved value acts as a probe: it can only reach the file if Yes saves the profile, even
    // though no setting was changed.
    profile->SetInt("Marker", 7); // not saved yet
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(TextOf(dialog, "_root.Panel.Music.Text"), L"70%");
    EXPECT_EQ(TextOf(dialog, "_root.Panel.Sound.TextShadow"), L"70%");
    Click(dialog, "YesButton");
    // No frame has run since the click, so the dialog must leave the reported stack within the
    // click itself.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(Stored("Marker"), L"7");
    EXPECT_EQ(CountEvents("SETTING_DIALOG"), 0);
}

TEST_F(TMenuSettingsDialogTest, MusicFollowsTheDragAndNoPutsItBack)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // Music is applied during the drag, before any release, so the player hears the level being
    // chosen.
    Drag(dialog, "MusicVolumeButton", 0.4f, false);
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.4f);
    EXPECT_EQ(TextOf(dialog, "_root.Panel.Music.Text"), L"40%");
    EXPECT_EQ(TextOf(dialog, "_root.Panel.Music.TextShadow"), L"40%");
    Drag(dialog, "SoundVolumeButton", 0.455f, false);
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.7f) << "the sound volume waits for the release";
    // The percentage is rounded, not cut: 0.455 is 45.5 percent and reads 46%. The text follows
    // the drag although the volume itself is still 0.7.
    EXPECT_EQ(TextOf(dialog, "_root.Panel.Sound.Text"), L"46%");
    Click(dialog, "NoButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // Music had really moved to 0.4 and must be restored, while sound never left 0.7 because its
    // slider was not released.
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.7f);
    EXPECT_EQ(CountEvents("SETTING_DIALOG"), 0);
}

TEST_F(TMenuSettingsDialogTest, YesKeepsTheVolumesAndReportsThem)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    Drag(dialog, "SoundVolumeButton", 0.25f, true);
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.25f);
    Drag(dialog, "MusicVolumeButton", 1.0f, true);
    Click(dialog, "YesButton");
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.25f);
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 1.0f);
    // The order is the dialog's own: music comes first although sound was dragged first. Values
    // have two decimals, and the reports precede the event for leaving the dialog.
    EXPECT_EQ(events, (std::vector<std::string>{"SETTING_DIALOG name=Music Volume;value=1.00",
                                                "SETTING_DIALOG name=Sound Volume;value=0.25",
                                                "MENU id=ID_SETTINGS_DIALOG;action=leave;kind=dialog"}));
}

TEST_F(TMenuSettingsDialogTest, BoxesActAtOnceAndNoUndoesThem)
{
    Machine(true, false);
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Button(dialog, "UseGameCursorsButton")->IsChecked());
    // The box stands for windowed mode: it is unchecked while the game runs full screen, and
    // checking it makes WantsFullScreen false.
    EXPECT_FALSE(Button(dialog, "FullscreenButton")->IsChecked());
    EXPECT_FALSE(Button(dialog, "DifficultyButton")->IsChecked());
    // The box means that tutorials are shown. Unchecking it makes IsTutorialAllSkipped true, so
    // box and stored flag are opposites.
    EXPECT_TRUE(Button(dialog, "TutorialButton")->IsChecked());

    for (const char* name : {"UseGameCursorsButton", "FullscreenButton", "DifficultyButton", "TutorialButton"})
        Click(dialog, name);
    EXPECT_FALSE(cursors->GetCustomCursors());
    EXPECT_FALSE(app->WantsFullScreen()) << "windowed was asked for";
    EXPECT_TRUE(app->IsExpertMode());
    EXPECT_TRUE(profile->IsTutorialAllSkipped());
    EXPECT_FALSE(profile->IsTutorialAllAsked()) << "a box click keeps the asked state";

    // Key 27 is Escape and acts as No: the four changes, already in effect, are taken back and no
    // setting is reported.
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_TRUE(cursors->GetCustomCursors());
    EXPECT_TRUE(app->WantsFullScreen());
    EXPECT_FALSE(app->IsExpertMode());
    EXPECT_FALSE(profile->IsTutorialAllSkipped());
    EXPECT_EQ(CountEvents("SETTING_DIALOG"), 0);
}

TEST_F(TMenuSettingsDialogTest, YesReportsEachChangedBoxAndAnswersTheTutorials)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    for (const char* name : {"UseGameCursorsButton", "FullscreenButton", "DifficultyButton", "TutorialButton"})
        Click(dialog, name);
    // Key 13 is Enter and acts as Yes.
    dialog->OnKeyDown(13);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // The values do not all read alike. Fullscreen Mode reports 1 for the checked box, although
    // that now means windowed, and Skip Tutorial reports 1 for a box that went from checked to
    // unchecked.
    EXPECT_EQ(events, (std::vector<std::string>{"SETTING_DIALOG name=Show Custom Cursor;value=0",
                                                "SETTING_DIALOG name=Fullscreen Mode;value=1",
                                                "SETTING_DIALOG name=Expert Mode;value=1",
                                                "SETTING_DIALOG name=Skip Tutorial;value=1",
                                                "MENU id=ID_SETTINGS_DIALOG;action=leave;kind=dialog"}));
    EXPECT_EQ(Stored("Tutorial.All.Skip"), L"1");
    // Clicking the box leaves the asked state alone; it is Yes with a changed tutorial box that
    // marks the question as answered.
    EXPECT_EQ(Stored("Tutorial.All.Asked"), L"1");
    EXPECT_EQ(Stored("ExpertMode"), L"1");
    EXPECT_FALSE(app->WantsFullScreen());
}

TEST_F(TMenuSettingsDialogTest, TutorialBoxBackToItsOpeningStateWritesNothing)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // Two clicks bring the box back to checked. Changes are judged against the opening state and
    // not by the number of clicks, so Yes finds nothing to report and does not mark the tutorials
    // as asked.
    Click(dialog, "TutorialButton");
    Click(dialog, "TutorialButton");
    Click(dialog, "YesButton");
    EXPECT_EQ(CountEvents("SETTING_DIALOG"), 0);
    EXPECT_FALSE(profile->IsTutorialAllAsked());
    EXPECT_EQ(Stored("Tutorial.All.Asked"), L"0") << "the box's own writes keep the asked state";
}

TEST_F(TMenuSettingsDialogTest, KeysDoNothingWhileTheManagerRefusesEscape)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // The switch is named after Escape but holds back Enter as well, so neither key may close the
    // dialog.
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(13);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
}

TEST_F(TMenuSettingsDialogTest, InPlayTheDifficultyAndTheResetWaitAndOnlyYesSaves)
{
    Machine(false, true);
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    // The session must be active before Open for the dialog to come up with these buttons
    // disabled.
    app->SetPlaySessionActive(true);
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(Button(dialog, "DifficultyButton")->IsEnabled());
    EXPECT_FALSE(Button(dialog, "DifficultyLabelButton")->IsEnabled());
    auto reset = Button(dialog, "ResetProfileButton");
    EXPECT_TRUE(reset->IsShown()) << "a touch machine";
    EXPECT_FALSE(reset->IsEnabled()) << "the running level would write into the emptied profile";
    profile->SetInt("Level", 3);
    Click(dialog, "ResetProfileButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG})) << "no confirmation opens";
    // Calling the method directly passes by the disabled button and shows that ResetProfile itself
    // refuses during play: Level stays 3.
    dialog->ResetProfile();
    EXPECT_EQ(profile->GetInt("Level", 0), 3);

    Click(dialog, "NoButton");
    EXPECT_EQ(Stored("Level"), L"<missing>") << "No does not save during play";
    // The main menu below ends the play session once it is back on top.
    Frame();
    // Drops the test's reference to the closed dialog, so that it is not kept alive while a second
    // one is opened.
    dialog.reset();

    app->SetPlaySessionActive(false);
    dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Button(dialog, "DifficultyButton")->IsEnabled());
    Click(dialog, "NoButton");
    Frame();
    dialog.reset();
    // Level has been 3 in memory all along. It was missing from the file after the first No,
    // during play, and is there after the second No, out of play.
    EXPECT_EQ(Stored("Level"), L"3") << "out of play the dialog's end saves";
}

TEST_F(TMenuSettingsDialogTest, MachineDecidesWhatIsOffered)
{
    // Each row gives a machine and then what the dialog must offer on it. The mouse brings the
    // cursor box, touch brings the reset button, and windowed mode being allowed enables the full
    // screen box. The third row differs from the first only in that last condition.
    const struct
    {
        bool mouse, touch, windowedAllowed;
        bool cursorsShown, resetShown, fullscreenEnabled;
    } cases[] = {
        {true, false, true, true, false, true},
        {false, true, true, false, true, true},
        {true, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        Machine(c.mouse, c.touch);
        app->SetWindowedAllowed(c.windowedAllowed);
        auto dialog = Open();
        ASSERT_TRUE(dialog);
        const std::string which = std::string("mouse ") + (c.mouse ? "1" : "0") + " touch " + (c.touch ? "1" : "0");
        EXPECT_EQ(Button(dialog, "UseGameCursorsButton")->IsShown(), c.cursorsShown) << which;
        EXPECT_EQ(Button(dialog, "UseGameCursorsLabelButton")->IsShown(), c.cursorsShown) << which;
        EXPECT_EQ(Button(dialog, "ResetProfileButton")->IsShown(), c.resetShown) << which;
        EXPECT_EQ(Button(dialog, "FullscreenButton")->IsEnabled(), c.fullscreenEnabled) << which;
        EXPECT_EQ(Button(dialog, "FullscreenLabelButton")->IsEnabled(), c.fullscreenEnabled) << which;
        // The warning is the counterpart of the box: it is visible exactly when the box is
        // disabled.
        EXPECT_EQ(dialog->GetScene()->FindClip("_root.Fullscreen.Warning")->IsVisible(), !c.fullscreenEnabled)
            << which;
        // Closing the dialog lets the next row open a new one, which reads the changed machine.
        Click(dialog, "NoButton");
        Frame();
    }
}

TEST_F(TMenuSettingsDialogTest, ResetConfirmedKeepsTheNameAndLosesTheProgress)
{
    Machine(false, true);
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    app->SetExpertMode(true);
    profile->SetInt("Level", 3);
    auto dialog = Open();
    ASSERT_TRUE(dialog);

    Click(dialog, "ResetProfileButton");
    Frame();
    // This has to be fatal: the settings dialog has a NoButton and a YesButton too, so without the
    // confirmation on top the next click would answer the wrong dialog.
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG, ID_CONFIRM_RESET_PROFILE_DIALOG}));
    Click(menus->GetTopScreen(), "NoButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG})) << "No closes the confirmation only";
    EXPECT_EQ(profile->GetInt("Level", 0), 3);

    Click(dialog, "ResetProfileButton");
    Frame();
    Click(menus->GetTopScreen(), "YesButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
    EXPECT_EQ(profile->GetName(), L"Ann");
    // The 0 is the default passed to GetInt, returned because the reset removed the key; the
    // "<missing>" below confirms this for the file.
    EXPECT_EQ(profile->GetInt("Level", 0), 0);
    EXPECT_FALSE(app->IsExpertMode());
    EXPECT_TRUE(Button(dialog, "DifficultyButton")->IsChecked()) << "the open dialog keeps what it loaded";

    // Yes writes the emptied profile to disk, with the name kept.
    Click(dialog, "YesButton");
    EXPECT_EQ(Stored("Name"), L"Ann");
    EXPECT_EQ(Stored("Level"), L"<missing>");
}

TEST_F(TMenuSettingsDialogTest, SupportLinkOpensOnlyAWebAddressFromTheTables)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    const struct
    {
        // The row without a text must come first, because a text added by a later row stays in the
        // table for the rest of the loop.
        const wchar_t* text; // nullptr: no table holds the key (the tables are not loaded here)
        bool opened;
    } cases[] = {
        {nullptr, false},
        {L"https://example.org/support", true},
        {L"file:///etc/passwd", false},
        {L"https://example.org/a b", false},
        {L"https://example.org/\nx", false},
        {L"--help", false},
        {L"HTTP://EXAMPLE.ORG", true},
    };
    for (const auto& c : cases) {
        launcher.runs.clear();
        if (c.text)
            app->AddLocalizedText("PXG_URL_SUPPORT", c.text);
        // The texts are added after Open, so the dialog has to look up the address at each click.
        // The accepted rows begin with http or https in either letter case and hold no space or
        // line break.
        Click(dialog, "FeedbackButton");
        // Fatal, because the next check reads runs[0], which must exist.
        ASSERT_EQ(launcher.runs.size(), c.opened ? 1u : 0u) << (c.text ? Nimbo::WideToUtf8(c.text) : "no key");
        // The address is passed on unchanged as a single argument, capitals included.
        if (c.opened)
            EXPECT_EQ(launcher.runs[0].arguments, (std::vector<std::string>{"xdg-open", Nimbo::WideToUtf8(c.text)}));
    }
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
}

// Both texts are percent-encoded before they go into the mailto address. An unencoded & in the
// subject would end that field and start another one, so "A hotel & more" becomes
// A%20hotel%20%26%20more, and the line break in the body becomes %0A.
TEST_F(TMenuSettingsDialogTest, TellAFriendMailCarriesTheEncodedTexts)
{
    app->AddLocalizedText("TELLAFRIEND_SUBJECT", L"A hotel & more");
    app->AddLocalizedText("TELLAFRIEND_TEXT", L"Look:\nhttps://example.org/?a=1");
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    Click(dialog, "TellAFriendButton");
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].arguments,
              (std::vector<std::string>{"xdg-open", "mailto:?subject=A%20hotel%20%26%20more&body=Look%3A%0Ahttps%3A%2F%2F"
                                                    "example.org%2F%3Fa%3D1"}));
}

TEST_F(TMenuSettingsDialogTest, CreditsUndoesThenOpensTheCredits)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // The slider is released at 0.1, so the change is complete, yet opening the credits discards
    // it just as No would.
    Drag(dialog, "MusicVolumeButton", 0.1f, true);
    Click(dialog, "CreditsButton");
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.7f);
    // The credits take the place of the settings dialog, so going back leads to the main menu and
    // not to the settings.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREDITS}));
    menus->ShowDialog(ID_BACK);
    Frame();
    dialog.reset();

    // Opened from the pause menu, the credits come on top and leave the pause menu (and what it pauses) below.
    menus->ShowDialog(ID_IN_GAME);
    Frame();
    dialog = Open();
    ASSERT_TRUE(dialog);
    Click(dialog, "CreditsButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_IN_GAME, ID_CREDITS}));
    menus->ShowDialog(ID_BACK);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_IN_GAME}));
}
