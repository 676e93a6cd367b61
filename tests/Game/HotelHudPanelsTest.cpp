// The hotel level's HUD, its briefing before a shift and its result after it, run headless on a small level scene
// with the build's demo data (its fonts, dialog layouts and texts): what the HUD shows for a total against the goals, what the two
// panels show, what the result banks and unlocks in the player's profile, and where its buttons lead.
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "app/Application.h"
#include "app/Config.h"
#include "app/GameProfile.h"
#include "app/GameRecords.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Murkwell::THeadlessOptions;

// Goals 5000 and 7000 on every stage used here; stage 3 and stage 9 have records of their own.
std::string Variables(const std::string& goals = "GoalPoints=\"5000\" ExpertPoints=\"7000\"")
{
    std::string text = R"x(
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="ClientBatCfg" Template="Bat" Requests="5,Food"/>
    <struct name="ShopButton" clip="HUD.ShopHost" text="HUD_SHOP"/>)x";
    for (const char* stage : {"00", "03", "04", "09"})
        text += std::string("\n    <struct name=\"Level") + stage + "Cfg\" Time=\"100\" " + goals +
                " Customers=\"90,ClientBat\" BriefingText=\"L#BRIEF_" + stage + "\" WinText=\"L#WIN_" + stage +
                "\" LoseText=\"L#LOSE_" + stage + "\"/>";
    return text;
}

const char* const kRoot = R"x(
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"><FilledRect name="Body" width="10" height="20"/></clip></clip>
    </clip>
    <clip name="HUD">
      <text name="PointCount" sText="" sFont="FONT_DEFAULT" width="100" height="20"/>
      <FilledRect name="GoalBar" width="100" height="10"/>
      <FilledRect name="ExpertGoalBar" width="100" height="10"/>
      <clip name="NormalBackground">
        <text name="StarsCount" sText="" sFont="FONT_DEFAULT" width="100" height="20"/>
        <text name="Goal" sText="" sFont="FONT_DEFAULT" width="100" height="20"/>
        <clip name="GoalGoblet"/>
        <clip name="ExpertGoalGoblet"/>
      </clip>
      <clip name="EndlessBackground"><text name="Goal" sText="" sFont="FONT_DEFAULT" width="100" height="20"/></clip>
      <clip name="Health"/>
      <clip name="ShopHost"/>
    </clip>
    <graph name="Ways"><node name="Lobby" id="StartDef" transx="100" transy="500"/></graph>)x";

std::string Text(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path)
{
    const auto text = Nimbo::ClipContentAsText(scene ? scene->FindClip("_root." + path) : nullptr);
    return text ? Nimbo::WideToUtf8(text->GetWideText()) : "<none>";
}

std::string Key(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path)
{
    const auto text = Nimbo::ClipContentAsText(scene ? scene->FindClip("_root." + path) : nullptr);
    return text ? text->GetTextKey() : "<none>";
}

bool Shown(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path)
{
    const auto clip = scene ? scene->FindClip("_root." + path) : nullptr;
    return clip && clip->IsVisible();
}

class HotelHudPanelsTest : public NimboTest::HeadlessLevelTest
{
protected:
    // With the build's demo data behind the scene: its fonts make the texts of the HUD and the panels.
    bool Start(THeadlessOptions options = {}, const std::string& variables = Variables())
    {
        options.loadResources = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        if (!StartOn(SceneText(variables, kRoot), options))
            return false;
        // The string tables, which the game's window start-up would read.
        run->GetApplication()->LoadLocalization();
        if (!AwaitLevel({}))
            return false;
        if (const auto profile = Profile())
            profile->SetTutorialAll(true, true);
        return true;
    }
    // A level other than the one given, built once its screen's resource group has loaded on the loader thread.
    std::shared_ptr<THotelImpl> AwaitLevel(const std::shared_ptr<THotelImpl>& other)
    {
        for (int frame = 0; frame < 5000 && (!Hotel() || Hotel() == other); ++frame) {
            run->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Hotel() != other ? Hotel() : nullptr;
    }
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    std::shared_ptr<Nimbo::Scene> Level() const { return run->GetScreen()->GetScene(); }
    std::shared_ptr<TGameProfile> Profile() const
    {
        auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
        return profile ? profile->AsGameProfile() : nullptr;
    }
    std::shared_ptr<TMenuManager> Menus() const { return run->GetApplication()->GetMenuManager(); }
    // The dialog on top once it is on screen; empty when it does not come within a second.
    std::shared_ptr<TMenuBase> AwaitDialog(int number)
    {
        const auto menus = Menus();
        const bool shown = run->RunUntil(
            [&] {
                const MenuStackEntry* top = menus->GetTopEntry();
                return top && top->number == number && top->screen && top->screen->IsOnScreen();
            },
            1.0f);
        return shown ? menus->GetTopScreen() : nullptr;
    }
    // Ends the shift with the total as the player's points and waits for the result panel.
    std::shared_ptr<Nimbo::Scene> Finish(int points, int stars = 0)
    {
        const auto hotel = Hotel();
        if (!run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f))
            return nullptr;
        hotel->GetHotelPlayer()->SetPoints(points);
        hotel->AddStars(stars);
        hotel->SetState(kHotelFinished);
        const auto dialog = AwaitDialog(ID_SUMMARY);
        return dialog ? dialog->GetScene() : nullptr;
    }
    // A click on the dialog's button as the pointer gives it: over the button, pressed and released.
    void Click(const std::string& name)
    {
        const auto top = Menus()->GetTopScreen();
        ASSERT_TRUE(top);
        const auto button = top->FindButtonByName(name);
        ASSERT_TRUE(button && button->GetWidget()) << name;
        // The game's window has the focus, so the button reports its click on to the dialog.
        if (const auto widgets = run->GetApplication()->GetWidgetManager())
            widgets->OnAppFocusGained();
        const auto widget = button->GetWidget();
        widget->SetOver(true);
        widget->OnPointerEnter();
        widget->OnPointerPress(0, 0, 0, 1);
        widget->OnPointerRelease(0, 0, 0, 1);
    }
};

} // namespace

TEST_F(HotelHudPanelsTest, TheHudFollowsTheTotalAgainstTheGoalAndTheExpertGoal)
{
    ASSERT_TRUE(Start());
    const auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    const auto scene = Level();
    const auto goalBar = scene->FindClip("_root.HUD.GoalBar");
    const auto expertBar = scene->FindClip("_root.HUD.ExpertGoalBar");
    struct Case
    {
        int total;
        bool goalBarShown;
        float goalScale;
        bool expertBarShown;
        float expertScale;
        const char* target;
    };
    const Case cases[] = {
        {2500, true, 0.5f, false, 0.0f, "5000"},
        {-100, true, 0.0f, false, 0.0f, "5000"},
        {4999, true, 0.9998f, false, 0.0f, "5000"},
        {5000, false, 0.0f, true, 0.0f, "7000"},
        {6000, false, 0.0f, true, 0.5f, "7000"},
        {8000, false, 0.0f, true, 1.0f, "7000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        hotel->GetHotelPlayer()->SetPoints(0);
        hotel->AddPoints(c.total);
        EXPECT_EQ(Text(scene, "HUD.PointCount"), std::to_string(c.total));
        EXPECT_EQ(goalBar->IsVisible(), c.goalBarShown);
        if (c.goalBarShown) {
            EXPECT_NEAR(goalBar->GetScale().x, c.goalScale, 1e-4f);
        }
        EXPECT_EQ(expertBar->IsVisible(), c.expertBarShown);
        if (c.expertBarShown) {
            EXPECT_NEAR(expertBar->GetScale().x, c.expertScale, 1e-4f);
        }
        EXPECT_EQ(Shown(scene, "HUD.NormalBackground.GoalGoblet"), c.total < 5000);
        EXPECT_EQ(Shown(scene, "HUD.NormalBackground.ExpertGoalGoblet"), c.total >= 5000);
        EXPECT_EQ(Text(scene, "HUD.NormalBackground.Goal"), c.target);
    }
    hotel->AddStars(2);
    hotel->RefreshHud();
    EXPECT_EQ(Text(scene, "HUD.NormalBackground.StarsCount"), "2");
    EXPECT_TRUE(Shown(scene, "HUD.NormalBackground"));
    EXPECT_FALSE(Shown(scene, "HUD.EndlessBackground"));
    const auto shop = run->GetScreen()->FindButtonByName("ShopButton");
    ASSERT_TRUE(shop);
    EXPECT_FALSE(shop->IsShown()) << "the shop button is endless mode's";
}

TEST_F(HotelHudPanelsTest, TheHudWritesToTheTextsTheSceneHoldsNowWhateverItFoundBefore)
{
    ASSERT_TRUE(Start());
    const auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    const auto scene = Level();
    hotel->GetHotelPlayer()->SetPoints(120);
    hotel->RefreshHud();
    ASSERT_EQ(Text(scene, "HUD.PointCount"), "120");

    // Another text set by hand is set back although the number stayed the same.
    const auto count = scene->FindClip("_root.HUD.PointCount");
    Nimbo::SetClipTextW(count, L"x");
    hotel->RefreshHud();
    EXPECT_EQ(Text(scene, "HUD.PointCount"), "120");

    // A shadow added beside the text and a text that takes the place of the old one get the number.
    const auto hud = scene->FindClip("_root.HUD");
    const auto shadow = count->Clone();
    shadow->SetName("PointCountShadow");
    ASSERT_TRUE(hud->AddChild(shadow));
    hotel->RefreshHud();
    EXPECT_EQ(Text(scene, "HUD.PointCountShadow"), "120");
    const auto replacement = count->Clone();
    ASSERT_TRUE(hud->RemoveChild(count));
    ASSERT_TRUE(hud->AddChild(replacement));
    Nimbo::SetClipTextW(replacement, L"");
    hotel->GetHotelPlayer()->SetPoints(130);
    hotel->RefreshHud();
    EXPECT_EQ(Text(scene, "HUD.PointCount"), "130");
    EXPECT_EQ(Nimbo::WideToUtf8(Nimbo::ClipContentAsText(count)->GetWideText()), "120") << "the old one is left";
    EXPECT_EQ(Text(scene, "HUD.PointCountShadow"), "130");
}

TEST_F(HotelHudPanelsTest, GoalsThatLeaveNothingToReachShowFullBars)
{
    // A goal of 0 with an expert goal equal to it: both quotients would divide by nothing.
    ASSERT_TRUE(Start({}, Variables("GoalPoints=\"0\" ExpertPoints=\"0\"")));
    const auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    const auto scene = Level();
    for (int total : {0, 150}) {
        hotel->GetHotelPlayer()->SetPoints(total);
        hotel->RefreshHud();
        const auto bar = scene->FindClip("_root.HUD.ExpertGoalBar");
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_EQ(bar->GetScale().x, 1.0f) << total;
        EXPECT_FALSE(scene->FindClip("_root.HUD.GoalBar")->IsVisible());
    }
}

TEST_F(HotelHudPanelsTest, EndlessModeShowsTheRunningScoreTheHeartsAndTheShopButton)
{
    THeadlessOptions options;
    options.endless = true;
    ASSERT_TRUE(Start(options));
    const auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    const auto scene = Level();
    hotel->AddPoints(120);
    EXPECT_FALSE(Shown(scene, "HUD.NormalBackground"));
    EXPECT_TRUE(Shown(scene, "HUD.EndlessBackground"));
    EXPECT_EQ(Text(scene, "HUD.EndlessBackground.Goal"), "120");
    EXPECT_EQ(Text(scene, "HUD.PointCount"), "120");
    EXPECT_FALSE(Shown(scene, "HUD.GoalBar"));
    EXPECT_FALSE(Shown(scene, "HUD.ExpertGoalBar"));
    EXPECT_TRUE(hotel->GetPatience()) << "the level-wide hearts";
    const auto shop = run->GetScreen()->FindButtonByName("ShopButton");
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->IsShown());
    EXPECT_FALSE(shop->IsEnabled()) << "the level offers no upgrade";
}

TEST_F(HotelHudPanelsTest, TheBriefingNamesTheStageShowsItsPictureAndGoalsAndHoldsTheShift)
{
    struct Case
    {
        int level;
        int stage;
        bool endless;
        const char* name;
        bool goalsShown;
    };
    for (const Case& c : {Case{0, 3, false, "Shift 4", true}, Case{2, 0, true, "Shift 3", false}}) {
        SCOPED_TRACE(c.name);
        THeadlessOptions options;
        options.level = c.level;
        options.stage = c.stage;
        options.endless = c.endless;
        options.closeBriefing = false;
        ASSERT_TRUE(Start(options));
        const auto dialog = AwaitDialog(ID_BREIFING);
        ASSERT_TRUE(dialog);
        const auto scene = dialog->GetScene();
        EXPECT_EQ(Text(scene, "Panel.LevelStageText"), c.name);
        EXPECT_EQ(Key(scene, "Panel.BriefingText"), c.endless ? "BRIEF_00" : "BRIEF_03");
        EXPECT_EQ(Text(scene, "Panel.GoalPanel.Goal.Value"), "5000");
        EXPECT_EQ(Text(scene, "Panel.GoalPanel.ExpertGoal.Value"), "7000");
        EXPECT_EQ(Shown(scene, "Panel.GoalPanel"), c.goalsShown);
        const auto picture = scene->FindImageEx("_root.Panel.BriefingImages.Level00Stage03");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->IsShown(), !c.endless);
        EXPECT_FALSE(scene->FindImageEx("_root.Panel.BriefingImages.Level00Stage04")->IsShown());

        // The shift waits for the briefing and starts once it is closed.
        run->Run(0.5f);
        EXPECT_EQ(Hotel()->GetState(), kHotelBriefing);
        Click("StartButton");
        EXPECT_TRUE(run->RunUntil([&] { return Hotel()->GetState() == kHotelPlaying; }, 1.0f));
        run.reset();
    }
}

TEST_F(HotelHudPanelsTest, AWonShiftBanksOnceUnlocksTheNextStageAndOffersTheWinButtons)
{
    THeadlessOptions options;
    options.stage = 3;
    ASSERT_TRUE(Start(options));
    const auto profile = Profile();
    ASSERT_TRUE(profile);
    profile->SetPoints(40);
    profile->SetSpecialPointCount(1);
    // The level is built again on the profile's 40 points.
    const auto first = Hotel();
    run->GetApplication()->GetMenuManager()->SwitchTo(ID_HOTEL_GAME);
    ASSERT_TRUE(AwaitLevel(first));
    ASSERT_EQ(Hotel()->GetProfilePoints(), 40);

    const auto panel = Finish(5500, 2);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(Hotel()->IsLevelWon());
    EXPECT_EQ(profile->GetPoints(), 5540);
    EXPECT_EQ(profile->GetSpecialPointCount(), 3);
    EXPECT_EQ(profile->GetStage(0), 4) << "the next stage is open";
    EXPECT_FALSE(profile->IsStageExpert(0, 3));

    EXPECT_EQ(Text(panel, "Panel.LevelStageText"), "Shift 4");
    EXPECT_TRUE(Shown(panel, "Panel.WinImage"));
    EXPECT_FALSE(Shown(panel, "Panel.FailImage"));
    EXPECT_TRUE(Shown(panel, "Panel.WinButtons"));
    EXPECT_FALSE(Shown(panel, "Panel.FailButtons"));
    EXPECT_TRUE(Shown(panel, "Panel.MotivationText"));
    EXPECT_FALSE(Shown(panel, "Panel.MotivationTextExpert"));
    EXPECT_EQ(Key(panel, "Panel.MotivationText"), "WIN_03");
    EXPECT_EQ(Text(panel, "Panel.Stats.StartsCollected.Value"), "2");
    EXPECT_EQ(Text(panel, "Panel.Stats.Score.Value"), "5500");
    EXPECT_EQ(Text(panel, "Panel.Stats.CustomersHealed.Value"), "0");
    EXPECT_EQ(Text(panel, "Panel.Stats.LostPoints.Value"), "0");
    EXPECT_EQ(Text(panel, "Panel.Stats.Goal.Value"), "5000");
    EXPECT_EQ(Text(panel, "Panel.Stats.ExpertGoal.Value"), "7000");
    EXPECT_TRUE(Shown(panel, "Panel.Stats.Goal"));

    // However often the panel is filled, the shift is banked once.
    Hotel()->ShowResultPanel();
    Hotel()->ShowResultPanel();
    EXPECT_EQ(profile->GetPoints(), 5540);
    EXPECT_EQ(profile->GetSpecialPointCount(), 3);
}

TEST_F(HotelHudPanelsTest, ExpertFailedAndEndlessShiftsShowAndBankTheirOwnWay)
{
    struct Case
    {
        const char* name;
        bool endless;
        int points;
        bool won, expert;
        int bankedPoints;
    };
    for (const Case& c : {Case{"expert", false, 7000, true, true, 7000}, Case{"one short", false, 4999, false, false, 0},
                          Case{"endless", true, 9000, false, false, 9000}}) {
        SCOPED_TRACE(c.name);
        THeadlessOptions options;
        options.endless = c.endless;
        ASSERT_TRUE(Start(options));
        const auto profile = Profile();
        const auto panel = Finish(c.points, 1);
        ASSERT_TRUE(panel);
        EXPECT_EQ(profile->GetPoints(), c.bankedPoints);
        EXPECT_EQ(profile->GetSpecialPointCount(), c.won || c.endless ? 1 : 0);
        EXPECT_EQ(profile->IsStageExpert(0, 0), c.expert);
        EXPECT_EQ(profile->GetStage(0), c.won ? 1 : 0);
        EXPECT_EQ(Shown(panel, "Panel.WinButtons"), c.won);
        EXPECT_EQ(Shown(panel, "Panel.FailButtons"), !c.won);
        EXPECT_EQ(Shown(panel, "Panel.FailImage"), !c.won && !c.endless);
        EXPECT_EQ(Shown(panel, "Panel.MotivationTextExpert"), c.expert);
        EXPECT_EQ(Shown(panel, "Panel.MotivationText"), !c.expert);
        EXPECT_EQ(Shown(panel, "Panel.Stats.Goal"), !c.endless);
        EXPECT_EQ(Shown(panel, "Panel.Stats.ExpertGoal"), !c.endless);
        EXPECT_EQ(Text(panel, "Panel.LevelStageText"), "Shift 1");
        if (!c.won) {
            EXPECT_EQ(Key(panel, "Panel.MotivationText"), "LOSE_00");
        }
        run.reset();
    }
}

// Totals that would pass the largest int stop there: a profile already at it that wins a big shift, and the
// running score of endless mode on top of it.
TEST_F(HotelHudPanelsTest, BankedTotalsStopAtTheLargestValue)
{
    constexpr int kMost = std::numeric_limits<int>::max();
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "stage");
        THeadlessOptions options;
        options.stage = 3;
        options.endless = endless;
        ASSERT_TRUE(Start(options));
        const auto hotel = Hotel();
        ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
        // The profile's points as the level read them at its build (an endless game starts its own count at 0).
        const auto profile = Profile();
        profile->SetPoints(kMost);
        profile->SetSpecialPointCount(kMost - 1);
        hotel->SetProfilePoints(kMost);
        hotel->AddPoints(900000);
        if (endless) {
            EXPECT_EQ(Text(Level(), "HUD.PointCount"), std::to_string(kMost));
        }
        ASSERT_TRUE(Finish(900000, 2));
        EXPECT_EQ(profile->GetPoints(), kMost);
        EXPECT_EQ(profile->GetSpecialPointCount(), kMost);
        run.reset();
    }
}

TEST_F(HotelHudPanelsTest, WinningUnlocksTheNextStageOrLevelButNeverLowersWhatIsOpen)
{
    struct Case
    {
        int level, stage;
        int openStage, openLevel;
        int expectStage, expectLevel;
    };
    for (const Case& c : {Case{2, 4, 7, 2, 7, 2}, Case{0, 9, 9, 0, 9, 1}, Case{4, 9, 9, 4, 9, 4}}) {
        SCOPED_TRACE(c.level * 10 + c.stage);
        THeadlessOptions options;
        options.level = c.level;
        options.stage = c.stage;
        ASSERT_TRUE(Start(options));
        const auto profile = Profile();
        profile->SetStage(c.level, c.openStage);
        profile->SetLevel(c.openLevel);
        ASSERT_TRUE(Finish(6000));
        EXPECT_EQ(profile->GetStage(c.level), c.expectStage);
        EXPECT_EQ(profile->GetLevel(), c.expectLevel);
        run.reset();
    }
}

// Which buttons lead on is the layout's: the demo's summary offers Continue and Retry after a won shift, and
// Retry and the map after a missed goal (or an endless shift), never the next stage.
TEST_F(HotelHudPanelsTest, OnlyAWonShiftOffersTheNextStage)
{
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "missed");
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Finish(won ? 5000 : 4999));
        const auto dialog = Menus()->GetTopScreen();
        std::vector<std::string> offered;
        for (const auto& button : dialog->GetButtons())
            if (Nimbo::IsClipShownWithParents(button->GetButtonClip()))
                offered.push_back(button->m_name);
        std::sort(offered.begin(), offered.end());
        const std::vector<std::string> expected = won ? std::vector<std::string>{"ContinueButton", "RetryButton"}
                                                      : std::vector<std::string>{"MapButton", "Retry2Button"};
        EXPECT_EQ(offered, expected);
        run.reset();
    }
}

TEST_F(HotelHudPanelsTest, WithoutAProfileThePanelStillShowsAndNothingIsBanked)
{
    THeadlessOptions options;
    options.profileName.clear();
    ASSERT_TRUE(Start(options));
    ASSERT_FALSE(Profile());
    const auto panel = Finish(6000);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(Shown(panel, "Panel.WinButtons"));
    EXPECT_EQ(Text(panel, "Panel.Stats.Score.Value"), "6000");
    EXPECT_NE(LogText().find("not banked"), std::string::npos);
}

TEST_F(HotelHudPanelsTest, ContinueLeadsToTheNextStageTheBoardingHouseOrTheLevelMap)
{
    struct Case
    {
        const char* name;
        int level, stage;
        int specialPoints;
        int screen;
        int nextLevel, nextStage;
        // The stage's own cut-scenes were shown already: a closing one does not play again.
        bool cutsceneShown = false;
    };
    for (const Case& c : {Case{"next stage", 0, 3, 0, ID_HOTEL_GAME, 0, 4},
                          Case{"boarding house", 0, 3, 2, ID_BOARDING_HOUSE_GAME, 0, 4},
                          Case{"the level's closing cut-scene", 0, 9, 0, ID_CUTSCENE, 1, 0},
                          Case{"next level", 0, 9, 0, ID_SELECT_LEVEL, 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        THeadlessOptions options;
        options.level = c.level;
        options.stage = c.stage;
        ASSERT_TRUE(Start(options));
        const auto first = Hotel();
        Profile()->SetSpecialPointCount(c.specialPoints);
        ASSERT_TRUE(Finish(5000, 1));
        const auto app = run->GetApplication();
        app->SetNextScreenId(ID_HOTEL_GAME);
        app->SetCutsceneShown(c.cutsceneShown);
        Click("ContinueButton");
        if (c.screen == ID_HOTEL_GAME) {
            ASSERT_TRUE(AwaitLevel(first)) << "the next stage is a new level";
        }
        run->Run(0.1f);
        // A screen with pictures of its own shows the loading dialog until its group has loaded on the loader
        // thread, which takes longer on a busy machine.
        ASSERT_TRUE(StepUntil([&] { return run->GetMenuStack().back() != ID_LOADING; }));
        EXPECT_EQ(run->GetMenuStack().back(), c.screen);
        EXPECT_EQ(app->GetLevel(), c.nextLevel);
        EXPECT_EQ(app->GetStage(), c.nextStage);
        if (c.screen == ID_HOTEL_GAME) {
            EXPECT_EQ(Hotel()->GetStage(), c.nextStage);
        }
        run.reset();
    }
}

// A double click whose both halves land in one frame (a fast player, a bouncing button): the summary has left with
// the first, and the second moves nobody on again.
TEST_F(HotelHudPanelsTest, ContinueClickedTwiceInOneFrameMovesOnOneStage)
{
    THeadlessOptions options;
    options.stage = 3;
    ASSERT_TRUE(Start(options));
    const auto first = Hotel();
    ASSERT_TRUE(Finish(5000, 1));
    const auto app = run->GetApplication();
    app->SetNextScreenId(ID_HOTEL_GAME);
    const auto button = Menus()->GetTopScreen()->FindButtonByName("ContinueButton");
    ASSERT_TRUE(button && button->GetWidget());
    const auto widget = button->GetWidget();
    Click("ContinueButton");
    widget->SetOver(true);
    widget->OnPointerPress(0, 0, 0, 1);
    widget->OnPointerRelease(0, 0, 0, 1);
    ASSERT_TRUE(AwaitLevel(first));
    run->Run(0.1f);
    ASSERT_TRUE(StepUntil([&] { return run->GetMenuStack().back() != ID_LOADING; }));
    EXPECT_EQ(app->GetStage(), 4);
    EXPECT_EQ(Hotel()->GetStage(), 4);
    EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME);
}

TEST_F(HotelHudPanelsTest, RetryPlaysTheStageAgainAndMapOpensTheLevelMap)
{
    THeadlessOptions options;
    options.stage = 3;
    ASSERT_TRUE(Start(options));
    const auto first = Hotel();
    ASSERT_TRUE(Finish(100));
    Click("Retry2Button");
    ASSERT_TRUE(AwaitLevel(first)) << "the stage is built again";
    EXPECT_EQ(Hotel()->GetStage(), 3);
    EXPECT_EQ(run->GetApplication()->GetStage(), 3);

    ASSERT_TRUE(Finish(100));
    Click("MapButton");
    EXPECT_TRUE(run->GetApplication()->GetLevelMapFlag()) << "for the map to show the stage just played";
    run->Run(0.1f);
    // The map shows the loading dialog until its group has loaded on the loader thread.
    ASSERT_TRUE(StepUntil([&] { return run->GetMenuStack().back() != ID_LOADING; }));
    EXPECT_EQ(run->GetMenuStack().back(), ID_SELECT_LEVEL);
    EXPECT_EQ(run->GetApplication()->GetStage(), 3) << "the map keeps the stage just played";
    EXPECT_FALSE(Hotel()) << "the level went with its screen";
}

TEST_F(HotelHudPanelsTest, TheResultsButtonsDoNothingOnceTheLevelIsGone)
{
    ASSERT_TRUE(Start());
    const auto panel = Finish(6000);
    ASSERT_TRUE(panel);
    const auto dialog = Menus()->GetTopScreen();
    const auto button = dialog->FindButtonByName("ContinueButton");
    ASSERT_TRUE(button && button->GetWidget() && button->GetWidget()->m_onLeftRelease);
    // The level goes while the dialog is still held.
    Menus()->SwitchTo(ID_MAIN);
    // The main menu shows the loading dialog until its group has loaded on the loader thread; the level goes with
    // the screen once the main menu has taken its place.
    ASSERT_TRUE(StepUntil([&] { return run->GetMenuStack().back() == ID_MAIN && !Hotel(); }));
    const int stage = run->GetApplication()->GetStage();
    button->GetWidget()->SetOver(true);
    button->GetWidget()->m_onLeftRelease();
    EXPECT_EQ(run->GetApplication()->GetStage(), stage);
    EXPECT_EQ(run->GetMenuStack().back(), ID_MAIN);
}

// The end of the game: the demo data's last stage, won with the points the test gives its player, leads through its
// closing cut-scene to the main menu with the credits over it, and the credits ask the sequel question.
TEST_F(HotelHudPanelsTest, TheLastStageWonLeadsThroughItsClosingCutsceneToTheCreditsAndTheSequelQuestion)
{
    THeadlessOptions options;
    options.level = 4;
    options.stage = 9;
    options.loadResources = true;
    options.folders.push_back(NIMBO_BINARY_DIR);
    ASSERT_TRUE(StartDemo(options));
    run->GetApplication()->LoadLocalization();
    ASSERT_TRUE(AwaitLevel({}));
    // A player whose last open stage is the game's fiftieth, in a game started from the main menu.
    const auto profile = Profile();
    ASSERT_TRUE(profile);
    profile->SetTutorialAll(true, true);
    profile->SetLevel(4);
    profile->SetStage(4, 9);
    const auto app = run->GetApplication();
    app->SetPlaySessionActive(true);
    const auto record = Hotel()->GetConfig()->GetCurrentLevelConfig();
    ASSERT_TRUE(record);
    const auto panel = Finish(int(record->GetGoalPoints(app)));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(Shown(panel, "Panel.WinButtons"));
    EXPECT_EQ(Text(panel, "Panel.LevelStageText").substr(Text(panel, "Panel.LevelStageText").size() - 2), "50");

    Click("ContinueButton");
    ASSERT_TRUE(StepUntil([&] {
        const auto stack = run->GetMenuStack();
        return !stack.empty() && stack.back() == ID_CUTSCENE;
    }));
    // The cut-scene screen loads its file once its groups have loaded on the loader thread.
    ASSERT_TRUE(StepUntil([&] {
        return LogText().find("cut-scene properties\\cutscene\\PostCutscene_04_09.xml (kind 2)") != std::string::npos;
    }));
    EXPECT_EQ(profile->GetInt("Level4Stage9Complete", 0), 1);
    EXPECT_EQ(profile->GetLevel(), 4) << "the last stage unlocks nothing";
    EXPECT_FALSE(app->IsPlaySessionActive());

    // Escape ends the cut-scene: the main menu follows, the credits open over it.
    run->Key(27);
    ASSERT_TRUE(StepUntil([&] {
        const auto stack = run->GetMenuStack();
        return stack == std::vector<int>{ID_MAIN, ID_CREDITS};
    })) << ::testing::PrintToString(run->GetMenuStack());
    ASSERT_TRUE(AwaitDialog(ID_CREDITS));
    Click("SequelButton");
    ASSERT_TRUE(AwaitDialog(ID_WANT_SEQUEL_DIALOG));
    EXPECT_EQ(run->GetMenuStack(), (std::vector<int>{ID_MAIN, ID_CREDITS, ID_WANT_SEQUEL_DIALOG}));
}
