#include "DemoDialogTestSupport.h"

#include "engine/content/ImageExRenderable.h"
#include "menus/MenuSummaryDialog.h"
#include "tests/Common/FakeGame.h"

#include <gtest/gtest.h>

#include <string>

using MenuTest::DemoDialogFixture;

namespace {

class TMenuSummaryDialogTest : public DemoDialogFixture
{
protected:
    void SetUp() override
    {
        DemoDialogFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        menus->SwitchTo(ID_MAIN);
        Frame();
        // A game screen on the screen stack with its level, as the hotel game screen stands under its dialogs.
        screen = NimboTest::SceneGameScreen::Make(app, "Level_00");
        ASSERT_TRUE(screen);
        game->screen = screen;
        app->PushScreen(screen, false);
        Frame();
    }
    std::shared_ptr<TMenuSummaryDialog> Open(int number)
    {
        // The frame between the request and the look-up lets the dialog reach the top of the
        // stack. Callers assert the result before using it.
        menus->ShowDialog(number);
        Frame();
        return menus->GetTopScreenAs<TMenuSummaryDialog>();
    }

    std::shared_ptr<NimboTest::SceneGameScreen> screen;
    std::shared_ptr<NimboTest::FakeGame> game = std::make_shared<NimboTest::FakeGame>();
};

} // namespace

TEST_F(TMenuSummaryDialogTest, TheLevelBeneathGoesOnWhileTheDialogIsOpen)
{
    app->SetCurrentGame(game);
    auto summary = Open(ID_SUMMARY);
    ASSERT_TRUE(summary);
    ASSERT_TRUE(screen->IsInputDisabled()) << "covered by the dialog";
    // Taken after Open, whose frame may itself move the clock. The two updates of 0.25 must then
    // add exactly 0.5.
    const float before = screen->GetRunningTime();
    summary->Update(0.25f);
    summary->Update(0.25f);
    EXPECT_FLOAT_EQ(screen->GetRunningTime(), before + 0.5f);

    // Once the game is gone the dialog updates only itself.
    app->SetCurrentGame(nullptr);
    summary->Update(0.25f);
    EXPECT_FLOAT_EQ(screen->GetRunningTime(), before + 0.5f);
}

TEST_F(TMenuSummaryDialogTest, AScreenThatTakesInputIsNotAdvancedTwice)
{
    app->SetCurrentGame(game);
    auto briefing = Open(ID_BREIFING);
    ASSERT_TRUE(briefing);
    // The briefing still lies on top, so only the input flag differs from the test above. That
    // flag alone must keep the dialog from passing its 0.25 on to the level.
    screen->SetInputDisabled(false);
    const float before = screen->GetRunningTime();
    briefing->Update(0.25f);
    EXPECT_FLOAT_EQ(screen->GetRunningTime(), before);
}

TEST_F(TMenuSummaryDialogTest, BothRowsShareTheClassWithTheirOwnLayouts)
{
    auto briefing = Open(ID_BREIFING);
    ASSERT_TRUE(briefing);
    EXPECT_EQ(briefing->GetLayoutPath(), "properties/menu/MenuBriefing.xml");
    auto scene = briefing->GetScene();
    for (const char* path : {"Panel.LevelStageText", "Panel.BriefingText", "Panel.GoalPanel",
                             "Panel.GoalPanel.Goal.Value", "Panel.GoalPanel.ExpertGoal.Value"})
        EXPECT_TRUE(scene->GetRoot()->FindChild(path)) << path;
    // Each stage's picture lies there hidden, for the level to show.
    for (int stage = 0; stage < 10; ++stage) {
        // Runs from Level00Stage00 to Level00Stage09, as %02d pads the stage to two digits.
        const std::string path = Nimbo::FormatText("_root.Panel.BriefingImages.Level00Stage%02d", stage);
        auto image = scene->FindImageEx(path);
        ASSERT_TRUE(image) << path;
        EXPECT_FALSE(image->IsShown()) << path;
    }
    auto start = briefing->FindButtonByName("StartButton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->m_dialog, "ID_BACK") << "the shift begins once the briefing is closed";
    Click(briefing, "StartButton");
    // The level screen was pushed through the app and is not listed here, so a closed briefing
    // leaves ID_MAIN alone.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    Frame();

    auto summary = Open(ID_SUMMARY);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->GetLayoutPath(), "properties/menu/MenuSummary.xml");
    scene = summary->GetScene();
    for (const char* path :
         {"Panel.LevelStageText", "Panel.WinButtons", "Panel.FailButtons", "Panel.WinImage", "Panel.FailImage",
          "Panel.MotivationText", "Panel.MotivationTextExpert", "Panel.Stats.Goal", "Panel.Stats.ExpertGoal",
          "Panel.Stats.CustomersHealed.Value", "Panel.Stats.CustomersMoved.Value", "Panel.Stats.StartsCollected.Value",
          "Panel.Stats.BestCombo.Value", "Panel.Stats.LostPoints.Value", "Panel.Stats.Score.Value",
          "Panel.Stats.Goal.Value", "Panel.Stats.ExpertGoal.Value"})
        EXPECT_TRUE(scene->GetRoot()->FindChild(path)) << path;
    // The level binds these itself: a property of their own would also switch screens. Only the two Retry buttons
    // open the game screen afresh through theirs, as the pause menu's Retry does.
    for (const char* name : {"ContinueButton", "RetryButton", "Retry2Button", "MapButton"}) {
        auto button = summary->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        // Matches both RetryButton and Retry2Button, which must name ID_HOTEL_GAME; Continue and
        // Map must have an empty m_next.
        const bool retry = std::string(name).find("Retry") != std::string::npos;
        EXPECT_EQ(button->m_next, retry ? "ID_HOTEL_GAME" : "") << name;
        EXPECT_TRUE(button->m_dialog.empty()) << name;
    }
}
