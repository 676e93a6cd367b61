/*
 * Drives the main menu through a fake platform and checks the screen stack, the application's
 * flags, the reported events and the programs it would start. The fixture swaps in an in-memory
 * main loop and a launcher that records runs, writes small layouts and fills the text tables. A
 * typical test makes a profile, calls OpenMenu, clicks buttons by name, runs a frame so that the
 * stack can change, and compares Numbers() with the expected screens. Profiles and platform offers
 * have to be set before OpenMenu, since the menu acts on them as it opens.
 */
#include "MenuTestSupport.h"

#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/IdleMainLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuChooseDifficultyDialog.h"
#include "menus/MenuLinks.h"
#include "menus/MenuMain.h"
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>

using MenuTest::MenuFixture;

namespace {

// The platform offers kept in memory, as the desktop main loop keeps them.
class OffersLoop : public IdleMainLoop
{
public:
    // The flags are public, so a test can set an offer directly before the menu opens, without
    // going through these calls.
    void SetSequelFlag() override { sequel = true; }
    bool GetSequelFlag() override { return sequel; }
    void ClearSequelFlag() override { sequel = false; }
    void ShowNewsletterSignup() override { newsletter = true; }
    bool IsNewsletterSignupShown() override { return newsletter; }
    void ClearNewsletterFlag() override { newsletter = false; }
    bool IsMoreGamesEnabled() override { return moreGames; }

    bool sequel = false;
    bool newsletter = false;
    bool moreGames = true;
};

// The clips cover the cases the tests need: NewEndless is hidden by the layout, Inner lies two
// levels below Buttons, DirectButton is Buttons itself, and Loose lies outside it. "Last" has no
// button and holds the final place, so a clip moved to the end is noticed.
const char* const kLayout = R"(<scene>
  <variables>
    <struct name="NewGameButton" clip="Buttons.NewGame"/>
    <struct name="NewEndlessButton" clip="Buttons.NewEndless" visible="false"/>
    <struct name="NestedButton" clip="Buttons.Group.Inner"/>
    <struct name="DirectButton" clip="Buttons"/>
    <struct name="ProfileButton" clip="Profile" dialog="ID_CHOOSE_PROFILE"/>
    <struct name="ProfileNameButton" clip="ProfileName" text="#x"/>
    <struct name="MoreGamesButton" clip="MoreGames"/>
    <struct name="NewsletterButton" clip="Newsletter"/>
    <struct name="ExtrasButton" clip="Extras"/>
    <struct name="TellAFriendButton" clip="TellAFriend"/>
    <struct name="SequelButton" clip="Sequel" dialog="ID_WANT_SEQUEL_DIALOG"/>
    <struct name="LeaderboardsButton" clip="Leaderboards"/>
    <struct name="LooseButton" clip="Loose"/>
  </variables>
  <root>
    <text name="WelcomeText" sText="COMMON_WELCOME" width="400" height="40"/>
    <clip name="Buttons">
      <clip name="NewGame"/>
      <clip name="NewEndless"/>
      <clip name="Group"><clip name="Inner"/></clip>
      <clip name="Last"/>
    </clip>
    <clip name="Profile"/><clip name="ProfileName"/><clip name="MoreGames"/><clip name="Newsletter"/>
    <clip name="Extras"/><clip name="TellAFriend"/><clip name="Sequel"/><clip name="Leaderboards"/>
    <clip name="Loose"/>
  </root>
</scene>
)";

const char* const kTwoButtons = R"(<scene>
  <variables>
    <struct name="%1" clip="A"/>
    <struct name="%2" clip="B"/>
  </variables>
  <root><clip name="A"/><clip name="B"/></root>
</scene>
)";

// Each placeholder stands once in the template, and both searches must succeed. The second search
// runs over text that already holds the first name, so that name must not contain "%2".
std::string TwoButtons(const std::string& first, const std::string& second)
{
    std::string text = kTwoButtons;
    text.replace(text.find("%1"), 2, first);
    text.replace(text.find("%2"), 2, second);
    return text;
}

class TMenuMainTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below already use its system, app and
        // PutFile.
        MenuFixture::SetUp();
        system->m_mainLoop = loop;
        Nimbo::Platform::SetSystemLauncher(&launcher);
        PutFile("properties/menu/MenuMain.xml", kLayout);
        PutFile("properties/menu/MenuChooseDifficultyDialog.xml", TwoButtons("NormalButton", "ExpertButton"));
        // The text holds a second %1 and printf-like sequences, so each opening of the menu also
        // runs the welcome line over characters that must stay literal.
        app->AddLocalizedText("COMMON_WELCOME", L"Welcome, %1! 100%s %n %d %1");
        app->AddLocalizedText("URL_MORE_GAMES", L"https://example.org/more");
        app->AddLocalizedText("URL_EXTRAS", L"https://example.org/extras");
        app->AddLocalizedText("TELLAFRIEND_SUBJECT", L"Try it");
        app->AddLocalizedText("TELLAFRIEND_TEXT", L"Line one\nline two & more");
    }
    void TearDown() override
    {
        // SetSystemLauncher was given the address of a fixture member, which dies with the test.
        // It is taken back here so that no later call reaches a destroyed launcher. The base is
        // torn down last, after its system has let go of the loop.
        Nimbo::Platform::SetSystemLauncher(nullptr);
        system->m_mainLoop.reset();
        MenuFixture::TearDown();
    }

    // Gives null when the profile could not be created or is no game profile. The tests go
    // straight on to the menu without selecting the new profile, so they count on it being the
    // current one.
    std::shared_ptr<TGameProfile> NewProfile(const std::wstring& name, bool difficultyChosen)
    {
        auto profile = app->GetProfileManager()->CreateProfile(name);
        auto game = profile ? profile->AsGameProfile() : nullptr;
        if (game)
            game->SetDifficultySelected(difficultyChosen);
        return game;
    }
    // Opens the main menu and runs frames until the screen stack has settled.
    void OpenMenu()
    {
        menus->SwitchTo(ID_MAIN);
        Frame();
        Frame();
        // The menu is taken from the front of the stack, its bottom, because a dialog may already
        // lie on top after two frames. An empty stack gives null and fails the assertion below.
        menu = std::dynamic_pointer_cast<TMenuMain>(menus->GetStack().empty() ? nullptr
                                                                             : menus->GetStack().front().screen);
        ASSERT_TRUE(menu);
        // Events reported while opening are dropped, so a test later sees only those its own
        // clicks caused.
        TakeEvents();
    }
    // The click goes to the button controller by id, so no mouse position is involved. The name is
    // that of the layout's struct, such as "NewGameButton", not that of the clip.
    void Click(const std::shared_ptr<TMenuBase>& screen, const std::string& name)
    {
        auto button = screen->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        screen->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    void CloseTop()
    {
        menus->ShowDialog(ID_BACK);
        Frame();
    }
    // A button that does not exist also counts as not shown. Expecting false therefore means
    // something only for a name the layout holds.
    bool Shown(const std::string& name) const
    {
        auto button = menu->FindButtonByName(name);
        return button && button->IsShown();
    }
    // A run counts as an opened address only when it is xdg-open with exactly one argument.
    // Anything else becomes "?", so a comparison with the expected addresses fails instead of
    // skipping the odd run.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> urls;
        for (const auto& run : launcher.runs)
            urls.push_back(run.arguments.size() == 2 && run.arguments[0] == "xdg-open" ? run.arguments[1] : "?");
        return urls;
    }

    std::shared_ptr<OffersLoop> loop = std::make_shared<OffersLoop>();
    Nimbo::Platform::FakeLauncher launcher;
    std::shared_ptr<TMenuMain> menu;
};

} // namespace

TEST(TMenuMainWelcome, ReplacesTheFirstPlaceholderLiterally)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* shown;
    } cases[] = {
        {L"Welcome, %1!", L"Ann", L"Welcome, Ann!"},
        {L"%1 %1 %s %n %d 100%", L"%s%n", L"%s%n %1 %s %n %d 100%"},
        {L"Hello", L"Ann", L"Hello"},
        {L"COMMON_WELCOME", L" ", L"COMMON_WELCOME"},
        {L"%1", L" ", L" "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMenuMain::FormatWelcome(c.text, c.name), c.shown) << c.text;
}

TEST_F(TMenuMainTest, FirstStartAsksForAProfileThenForItsDifficultyOnce)
{
    OpenMenu();
    // Numbers() lists the stack from the bottom up, so the last entry is the screen on top. With
    // no profile yet, the menu opens the create-profile dialog by itself.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREATE_PROFILE}));

    // The create-profile dialog made the first profile and closes.
    NewProfile(L"Ann", false);
    CloseTop();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}));

    auto dialog = menus->GetTopScreenAs<TMenuChooseDifficultyDialog>();
    ASSERT_TRUE(dialog);
    Click(dialog, "NormalButton");
    Frame();
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_TRUE(menu->IsFirstEntryDone());
    EXPECT_FALSE(menu->IsInputDisabled());
}

TEST_F(TMenuMainTest, UnreadableProfilesAreReportedBeforeAnythingElse)
{
    NewProfile(L"Ann", false);
    // Only OKButton is clicked; the second name merely fills the two-button template.
    PutFile("properties/menu/MenuReportProfileCorruptionDialog.xml", TwoButtons("OKButton", "OtherButton"));
    WriteBytes("Profile_03.xml", "not a profile at all");
    // A new run of the game finds the damaged file beside Ann's.
    app->GetProfileManager()->CloseCurrentProfile();
    Nimbo::SetCurrentProfile(nullptr);
    Use(std::make_shared<Nimbo::ProfileManager>(1));
    manager->LoadGlobalConfig();
    app->GetProfileManager()->LoadProfiles();
    ASSERT_FALSE(app->GetProfileManager()->GetFailedProfiles().empty());

    OpenMenu();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_REPORT_PROFILE_CORRUPTION_DIALOG}));
    // The first entry must still be open while the report is shown. If it were already marked as
    // done, Ann's difficulty question would not follow.
    EXPECT_FALSE(menu->IsFirstEntryDone());
    Click(menus->GetTopScreen(), "OKButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}))
        << "the first entry runs once the report is closed";
    EXPECT_TRUE(menu->IsFirstEntryDone());
    // Reporting a damaged file must not rewrite or delete it, so its bytes are compared with what
    // was written above.
    EXPECT_EQ(ReadBytes("Profile_03.xml"), "not a profile at all");
}

TEST_F(TMenuMainTest, DifficultyIsAskedAgainUntilChosenAndNeverTwiceOnTop)
{
    NewProfile(L"Ann", false);
    OpenMenu();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}));
    // Left without an answer (as another screen could do): asked again when the menu is back on top.
    CloseTop();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}));
    // Enabling input while the question is already on top must not push a second one; the stack
    // stays at two screens.
    menu->SetInputDisabled(false);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}));

    Click(menus->GetTopScreen(), "ExpertButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_TRUE(app->IsExpertMode());
    auto profile = app->GetProfileManager()->GetCurrentProfile()->AsGameProfile();
    EXPECT_TRUE(profile->IsDifficultySelected());
}

TEST_F(TMenuMainTest, NewGameAndEndlessGoToTheLevelMapWithTheModeSet)
{
    NewProfile(L"Ann", true);
    OpenMenu();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    Click(menu, "NewEndlessButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_TRUE(app->IsEndlessMode());
    EXPECT_TRUE(app->IsPlaySessionActive());
    // The menu stays in the stack below the level map, so its input has to be off while the map is
    // on top.
    EXPECT_TRUE(menu->IsInputDisabled());

    // Back on the main menu: the same instance, the flags cleared.
    menus->SwitchTo(ID_MAIN);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(menus->GetTopScreen(), menu);
    EXPECT_FALSE(app->IsEndlessMode());
    EXPECT_FALSE(app->IsPlaySessionActive());

    // Started after an endless session, this click also proves that the endless flag does not
    // carry over into a normal game.
    Click(menu, "NewGameButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_FALSE(app->IsEndlessMode());
    EXPECT_TRUE(app->IsPlaySessionActive());
}

TEST_F(TMenuMainTest, NewGameWithoutProfileContinuesAfterTheProfileChoice)
{
    NewProfile(L"Ann", true);
    OpenMenu();
    app->GetProfileManager()->CloseCurrentProfile();
    ASSERT_FALSE(app->GetProfileManager()->GetCurrentProfile());

    // Abandoned: the player stays on the main menu.
    Click(menu, "NewGameButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_PROFILE}));
    // The click is remembered as pending while the player chooses. Closing the dialog settles it
    // either way: with no current profile it is dropped, with one the level map opens.
    EXPECT_TRUE(menu->IsNewGamePending());
    CloseTop();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_FALSE(menu->IsNewGamePending());

    // Chosen: the level map opens once, and coming back does not switch again.
    Click(menu, "NewGameButton");
    Frame();
    auto info = app->GetProfileManager()->GetProfileInfo(0);
    ASSERT_TRUE(info);
    // The profile must be selected before the dialog closes, because the menu decides when it
    // comes back on top. Ann's is the only profile, so index 0 is hers.
    app->GetProfileManager()->SelectProfile(info->GetProfileId());
    CloseTop();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    menus->SwitchTo(ID_MAIN);
    Frame();
    // A second frame gives a pending request that was not cleared the time to open the map again.
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}

TEST_F(TMenuMainTest, ButtonsFollowThePlatformAndItsOffers)
{
    NewProfile(L"", true);
    loop->moreGames = false;
    // The sequel offer is set on purpose, and the sequel button is still expected to be hidden.
    loop->sequel = true;
    OpenMenu();
    EXPECT_TRUE(Shown("ProfileButton"));
    EXPECT_TRUE(Shown("ProfileNameButton"));
    EXPECT_TRUE(Shown("NewEndlessButton")) << "always shown, whatever the layout says";
    EXPECT_FALSE(Shown("LeaderboardsButton"));
    EXPECT_FALSE(Shown("SequelButton"));
    EXPECT_TRUE(Shown("NewsletterButton"));
    EXPECT_FALSE(menu->FindButtonByName("MoreGamesButton")->IsEnabled());

    Click(menu, "NewsletterButton");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"NEWSLETTER "}));
    // The button is checked after a Tick, not right after the click, since the menu brings its
    // buttons up to date there.
    menu->Tick();
    EXPECT_FALSE(Shown("NewsletterButton"));
    // Still hidden when the menu comes back.
    menus->ShowDialog(ID_SETTINGS_DIALOG);
    Frame();
    CloseTop();
    EXPECT_FALSE(Shown("NewsletterButton"));
}

TEST_F(TMenuMainTest, LinksOpenOnlyWebAddressesTheTablesHold)
{
    NewProfile(L"Ann", true);
    OpenMenu();
    Click(menu, "MoreGamesButton");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/more"}));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MORE_GAMES "}));

    // The cases differ in what rules them out: another scheme, a space, a line feed, a missing
    // host, or a leading dash that a program could read as an option. The escape \x0a ends at the
    // dash because a dash is no hexadecimal digit.
    const std::wstring refused[] = {L"file:///etc/passwd", L"https://example.org/a b", L"https://x/\x0a--help",
                                    L"mailto:a@example.org", L"http:///nohost", L"https://", L"-https://x",
                                    L"javascript:alert(1)"};
    for (const std::wstring& text : refused) {
        launcher.runs.clear();
        // The same key is given a new text in each round, so the button's link changes without
        // reopening the menu.
        app->AddLocalizedText("URL_MORE_GAMES", text);
        Click(menu, "MoreGamesButton");
        EXPECT_TRUE(launcher.runs.empty()) << Nimbo::WideToUtf8(text);
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MORE_GAMES "})) << "the event is still reported";
    }
    EXPECT_TRUE(MenuLinks::IsWebAddress("HTTPS://Example.org/path?q=1&r=%20"));
    // The length of 21 covers the 20 visible characters and the control character 0x7F after them,
    // which alone makes the address invalid.
    EXPECT_FALSE(MenuLinks::IsWebAddress(std::string("https://example.org/\x7F", 21)));

    // A key that no table holds is never used as an address, even when it reads like one.
    launcher.runs.clear();
    EXPECT_EQ(MenuLinks::WebAddress(*app, "https://example.org/key"), "");
    EXPECT_TRUE(launcher.runs.empty());
}

TEST_F(TMenuMainTest, TellAFriendMailsEncodedTextsAndExtrasOpenNothingHere)
{
    NewProfile(L"Ann", true);
    OpenMenu();
    Click(menu, "TellAFriendButton");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"TELL_A_FRIEND "}));
    // Line breaks and spaces are percent-encoded, and so is the "&" inside the text: left as it
    // is, it would end the body field and start a new one in the mailto address.
    EXPECT_EQ(Opened(), (std::vector<std::string>{"mailto:?subject=Try%20it&body=Line%20one%0Aline%20two%20%26%20more"}));

    // This platform's question has no answer: the extras link stays closed.
    launcher.runs.clear();
    // SetUp gave URL_EXTRAS a valid web address, so an empty list of runs cannot come from a
    // missing link.
    Click(menu, "ExtrasButton");
    EXPECT_TRUE(launcher.runs.empty());
}

TEST_F(TMenuMainTest, EscapeAsksToQuitOnlyWhenAllowed)
{
    NewProfile(L"Ann", true);
    PutFile("properties/menu/MenuExitDialog.xml", TwoButtons("YesButton", "NoButton"));
    OpenMenu();
    menus->SetEscapeKeyEnabled(false);
    menu->OnKeyDown(27);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    menus->SetEscapeKeyEnabled(true);
    // With the escape key enabled again, another key code must still do nothing; only 27 opens the
    // question.
    menu->OnKeyDown(13);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    menu->OnKeyDown(27);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    // The key only asks; the application is not quitting until the dialog is answered.
    EXPECT_FALSE(app->IsQuitting());
}

TEST_F(TMenuMainTest, HoverDrawsTheItemBelowButtonsLast)
{
    NewProfile(L"Ann", true);
    OpenMenu();
    auto buttons = menu->GetScene()->GetRoot()->FindChild("Buttons");
    ASSERT_TRUE(buttons);
    // Reads the children anew at each call, so the same lambda gives the order before and after a
    // hover.
    auto order = [&] {
        std::vector<std::string> names;
        for (const auto& child : buttons->GetChildren())
            names.push_back(child->GetName());
        return names;
    };
    auto enter = [&](const std::string& name) {
        auto button = menu->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        menu->OnButtonEnter(button);
    };
    const auto before = order();
    ASSERT_EQ(before.front(), "NewGame");
    enter("DirectButton");
    enter("LooseButton");
    EXPECT_EQ(order(), before) << "no item clip below Buttons";
    // From NewGame, NewEndless, Group, Last the hovered item goes to the end. Hovering the nested
    // button then has to climb from Inner to Group, the ancestor that is a direct child of
    // Buttons.
    enter("NewGameButton");
    EXPECT_EQ(order().back(), "NewGame");
    enter("NestedButton");
    EXPECT_EQ(order().back(), "Group") << "the item right below Buttons moves, not the inner clip";
    // An unchanged count shows that the item was moved, not added a second time or lost.
    EXPECT_EQ(order().size(), before.size());
}
