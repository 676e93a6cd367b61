// The in-level dialogs over the demo level's hotel, run headless: the pause menu on Escape (muted while open, a
// retry that opens the shift afresh, resume), and the briefing and summary dialogs, under which the level goes on
// being updated while they cover its screen.
#include "Common/GameBase.h"
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a running demo level with its application and menus at hand. The game is looked
// up through Hotel() at each use instead of being stored, because a retry replaces it; a pointer
// kept from before a retry goes on naming the old shift.
class InLevelDialogsHotelTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override { Begin({}); }
    void Begin(Murkwell::THeadlessOptions options)
    {
        // Drops the earlier run before the next one starts. The briefing test depends on this, as
        // it calls Begin a second time after SetUp has already started a level with default
        // options.
        run.reset();
        ASSERT_TRUE(StartDemo(options));
        app = run->GetApplication();
        menus = app->GetMenuManager();
        // The player has answered the tutorial question: no skip dialog comes between.
        auto profile = app->GetProfileManager()->GetCurrentProfile();
        ASSERT_TRUE(profile && profile->AsGameProfile());
        profile->AsGameProfile()->SetTutorialAll(true, true);
    }
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    // Presses a button of the topmost screen by passing its id to that screen's button controller,
    // so no mouse position is involved. A failed assertion returns from this helper alone; the
    // calling test carries on and shows the failure in its later checks.
    void Click(const std::string& name)
    {
        auto top = menus->GetTopScreen();
        ASSERT_TRUE(top);
        auto button = top->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->IsEnabled()) << name;
        top->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }

    std::shared_ptr<TApplication> app;
    std::shared_ptr<TMenuManager> menus;
};

} // namespace

TEST_F(InLevelDialogsHotelTest, EscapePausesTheShiftRetryOpensItAfreshResumeGoesOn)
{
    // Hotel() is tested first, since the cast gives null as long as the run has no hotel game.
    ASSERT_TRUE(run->RunUntil([&] { return Hotel() && Hotel()->GetState() == kHotelPlaying; }, 2.0f));
    // The count is taken as a baseline, so the checks below measure the change made by the pause
    // menu and not an absolute number.
    const int mutes = app->GetMuteCount();
    run->Key(27);
    run->Step();
    ASSERT_EQ(run->GetMenuStack().back(), ID_IN_GAME);
    EXPECT_EQ(app->GetMuteCount(), mutes + 1);
    // Holding the first game keeps it alive across the retry, so the new game cannot reuse its
    // address and the comparison of pointers below is reliable.
    auto first = Hotel();
    const float clock = first->GetLevelClock();
    run->Run(1.0f);
    EXPECT_EQ(first->GetLevelClock(), clock) << "paused under the menu";

    Click("RetryButton");
    run->Step();
    EXPECT_EQ(app->GetMuteCount(), mutes);
    auto second = Hotel();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "the shift is built again";
    // Its briefing comes and goes.
    ASSERT_TRUE(run->RunUntil([&] { return run->GetMenuStack().back() == ID_HOTEL_GAME; }, 1.0f));
    // A lower clock than at the first pause shows that the new shift did not take over the old
    // one's time.
    EXPECT_LT(second->GetLevelClock(), clock);

    ASSERT_TRUE(run->RunUntil([&] { return second->GetState() == kHotelPlaying; }, 2.0f));
    run->Key(27);
    run->Step();
    ASSERT_EQ(run->GetMenuStack().back(), ID_IN_GAME);
    const float paused = second->GetLevelClock();
    Click("ResumeButton");
    run->Run(0.5f);
    EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME);
    EXPECT_EQ(second->GetState(), kHotelPlaying);
    EXPECT_GT(second->GetLevelClock(), paused);
    // Both ways out of the menu, retry and resume, must undo the mute that opening it added; a
    // missed one would leave the count above the baseline.
    EXPECT_EQ(app->GetMuteCount(), mutes);
}

TEST_F(InLevelDialogsHotelTest, TheBriefingHoldsTheShiftAndKeepsTheLevelRunningBeneath)
{
    // The level opens its briefing itself; only the player closes it.
    Murkwell::THeadlessOptions options;
    options.closeBriefing = false;
    Begin(options);
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_EQ(hotel->GetState(), kHotelBriefing);
    ASSERT_TRUE(run->RunUntil([&] { return run->GetMenuStack().back() == ID_BREIFING; }, 1.0f));
    run->Step();
    auto screen = std::dynamic_pointer_cast<TGameBase>(run->GetScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->IsInputDisabled());
    const float running = screen->GetRunningTime();
    // One second passes with two expectations that pull apart: the shift's state must stand still
    // while the screen's running time advances. The tolerance of 0.05 s leaves room for time that
    // moves in steps.
    run->Run(1.0f);
    EXPECT_EQ(hotel->GetState(), kHotelBriefing) << "the shift waits for the briefing";
    EXPECT_NEAR(screen->GetRunningTime(), running + 1.0f, 0.05f) << "the screen beneath is updated by the dialog";

    Click("StartButton");
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME);
}

TEST_F(InLevelDialogsHotelTest, TheSummaryKeepsTheFinishedLevelRunningUntilItCloses)
{
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 2.0f));
    // The level's result panel opens the summary.
    hotel->SetState(kHotelFinished);
    ASSERT_TRUE(run->RunUntil([&] { return run->GetMenuStack().back() == ID_SUMMARY; }, 1.0f));
    run->Step();
    auto screen = std::dynamic_pointer_cast<TGameBase>(run->GetScreen());
    ASSERT_TRUE(screen);
    const float running = screen->GetRunningTime();
    run->Run(1.0f);
    EXPECT_NEAR(screen->GetRunningTime(), running + 1.0f, 0.05f);
    EXPECT_EQ(run->GetMenuStack().back(), ID_SUMMARY) << "the finished level waits for the summary";
    EXPECT_EQ(hotel->GetState(), kHotelFinished);
}
