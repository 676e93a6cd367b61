/*
 * Checks the pause menu, which mutes the application while it is open, offers a retry when the
 * running game can, and closes on Escape if the manager allows it. SetUp creates a player, shows
 * the main menu and waits out the background load; Open then lays the pause menu on top. Muting is
 * a count shared with the rest of the application, so the tests follow its value through a menu's
 * life. A FakeGame serves as the running game and counts the retries asked of it.
 */
#include "DemoDialogTestSupport.h"

#include "Common/GameBase.h"
#include "engine/core/OSFunctions.h"
#include "menus/MenuInGame.h"
#include "tests/Common/FakeGame.h"

#include <gtest/gtest.h>

using MenuTest::DemoDialogFixture;

namespace {

class TMenuInGameTest : public DemoDialogFixture
{
protected:
    void SetUp() override
    {
        DemoDialogFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before anything is built on it.
        ASSERT_FALSE(HasFatalFailure());
        // The main menu below asks nothing of a player who has chosen a difficulty.
        auto player = app->GetProfileManager()->CreateProfile(L"Player");
        ASSERT_TRUE(player && player->AsGameProfile());
        player->AsGameProfile()->SetDifficultySelected(true);
        // Its stage's cut-scene counts as seen: game screens open at once.
        app->SetCutsceneShown(true);
        menus->SwitchTo(ID_MAIN);
        Frame();
        // The main menu starts the menus' first background load; the dialogs under test open once it has ended,
        // over the main menu alone.
        WaitForBackgroundLoad();
    }
    std::shared_ptr<TMenuInGame> Open()
    {
        menus->ShowDialog(ID_IN_GAME);
        Frame();
        return menus->GetTopScreenAs<TMenuInGame>();
    }
    // The returned pointer keeps the game alive for the test after the application has let it go,
    // so its retry count can still be read.
    std::shared_ptr<NimboTest::FakeGame> RunningGame(bool canRetry)
    {
        auto game = std::make_shared<NimboTest::FakeGame>();
        game->canRetry = canRetry;
        app->SetCurrentGame(game);
        return game;
    }
};

} // namespace

TEST_F(TMenuInGameTest, MutesWhileOpenAndUnmutesExactlyOnce)
{
    app->Mute(false); // the player's own mute stays through the menu
    ASSERT_EQ(app->GetMuteCount(), 1);
    auto menu = Open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(app->GetMuteCount(), 2);
    EXPECT_TRUE(app->IsMuted());

    menu->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    Frame(); // the screen stack lets the menu go from the widget tree
    EXPECT_FALSE(OnScreenStack(menu));
    EXPECT_EQ(app->GetMuteCount(), 1) << "unmuted when it left, though the test still holds the object";
    menu.reset();
    EXPECT_EQ(app->GetMuteCount(), 1) << "and not again when it is destroyed";
    app->Unmute(false);
    EXPECT_FALSE(app->IsMuted());

    // A menu that never reached the widget tree unmutes when it is destroyed.
    const MenuInfo* row = TMenuRegistry::Instance().FindById(ID_IN_GAME);
    // The mute comes with making the menu, not with showing it: the count goes from 0 to 1 here
    // and back to 0 with the last pointer.
    auto made = row->factory(app, row->layoutPath);
    EXPECT_EQ(app->GetMuteCount(), 1);
    made.reset();
    EXPECT_EQ(app->GetMuteCount(), 0);
}

TEST_F(TMenuInGameTest, EscapeClosesOnlyWhenTheManagerAllows)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    // With the manager's escape key off the menu ignores 27, and 13, the Enter key, does nothing
    // even with it on.
    menus->SetEscapeKeyEnabled(false);
    menu->OnKeyDown(27);
    menus->SetEscapeKeyEnabled(true);
    menu->OnKeyDown(13);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_IN_GAME}));
    menu->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}

TEST_F(TMenuInGameTest, RetryIsOfferedWhenTheRunningGameCanRetry)
{
    const struct
    {
        bool game;
        bool canRetry;
        bool enabled;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        std::shared_ptr<NimboTest::FakeGame> game = c.game ? RunningGame(c.canRetry) : nullptr;
        // The application keeps its game from one round to the next, so the case without a game
        // has to clear it.
        if (!game)
            app->SetCurrentGame(nullptr);
        auto menu = Open();
        ASSERT_TRUE(menu);
        auto retry = menu->FindButtonByName("RetryButton");
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->IsEnabled(), c.enabled) << "game " << c.game << ", can retry " << c.canRetry;
        // Closing the menu lets the next case open a new one after its own game is set.
        menu->OnKeyDown(27);
        Frame();
    }
}

TEST_F(TMenuInGameTest, RetryAsksTheGameAndTheMenuGoesByItsOwnProperties)
{
    // A layout whose retry carries no "next": the class itself leaves the menu open.
    PutFile("properties/menu/MenuInGame.xml", R"(<scene>
  <variables><struct name="RetryButton" clip="Retry"/><struct name="OtherButton" clip="Other"/></variables>
  <root><clip name="Retry"/><clip name="Other"/></root>
</scene>
)");
    auto game = RunningGame(true);
    auto menu = Open();
    ASSERT_TRUE(menu);
    // A click on another button must not reach the game; the retry belongs to RetryButton alone.
    Click(menu, "OtherButton");
    EXPECT_EQ(game->retries, 0);
    Click(menu, "RetryButton");
    EXPECT_EQ(game->retries, 1);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_IN_GAME}));

    // Without a running game the click does nothing.
    app->SetCurrentGame(nullptr);
    Click(menu, "RetryButton");
    EXPECT_EQ(game->retries, 1);
}

TEST_F(TMenuInGameTest, DemoButtonsResumeAndOpenTheSettingsAbove)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    for (const char* name : {"ResumeButton", "RetryButton", "SettingsButton", "MapButton", "MainMenuButton"})
        EXPECT_TRUE(menu->FindButtonByName(name)) << name;
    // Leaving for the game or the map is written in the demo layout as the button's next screen.
    EXPECT_EQ(menu->FindButtonByName("RetryButton")->m_next, "ID_HOTEL_GAME");
    EXPECT_EQ(menu->FindButtonByName("MapButton")->m_next, "ID_SELECT_LEVEL");

    Click(menu, "SettingsButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_IN_GAME, ID_SETTINGS_DIALOG}));
    EXPECT_EQ(app->GetMuteCount(), 1) << "still paused under the settings";
    // ID_BACK closes the settings and leaves the pause menu beneath open, so its Resume button can
    // still be clicked.
    menus->ShowDialog(ID_BACK);
    Frame();
    Click(menu, "ResumeButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(app->GetMuteCount(), 0);
}

TEST_F(TMenuInGameTest, EscapeOnTheGameScreenPausesOnceAndEscapeAgainResumes)
{
    // The game screen needs an active session and its briefing passed before it lies on the stack
    // with nothing above it.
    app->SetPlaySessionActive(true);
    menus->SwitchTo(ID_HOTEL_GAME);
    Frame();
    PassBriefing();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_HOTEL_GAME}));
    auto screen = menus->GetTopScreen();
    ASSERT_TRUE(screen);

    screen->OnKeyDown(27);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_HOTEL_GAME, ID_IN_GAME}));
    EXPECT_TRUE(screen->IsInputDisabled()) << "the level beneath stands still";
    EXPECT_EQ(app->GetMuteCount(), 1);
    // This goes to the game screen itself although the menu covers it. Its input is disabled, so
    // the key must not stack a second menu, which would also raise the mute count.
    screen->OnKeyDown(27);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_HOTEL_GAME, ID_IN_GAME})) << "no second menu";

    // Sent to the top screen, now the pause menu, the same key closes it, gives the level its
    // input back and takes the mute count from 1 to 0.
    menus->GetTopScreen()->OnKeyDown(27);
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_HOTEL_GAME}));
    EXPECT_FALSE(screen->IsInputDisabled());
    EXPECT_EQ(app->GetMuteCount(), 0);
}
