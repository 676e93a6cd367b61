/*
 * Builds whole hotel levels from short XML scenes in a headless run and checks how THotelImpl
 * reads them, moves between its states, keeps points and time, and fails. A test calls one of the
 * fixture's start functions first, since its helpers all read the run that start creates. Time
 * then passes in two ways: run->Run, RunUntil and Step drive the application with its screen and
 * menus, while hotel->Update moves the level alone by an exact amount. Results are read back from
 * the level, the scene clips, the menu stack, the profile and the log text.
 */
#include "Common/Elevator.h"
#include "Common/Request.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Murkwell::THeadlessOptions;

// A small hotel: the stage record, the player, two nodes with ids, a reception place, one room and the HUD.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="20" GoalPoints="100" ExpertPoints="200" Customers="0,ClientBat,5,ClientBat(3)"/>
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="ClientBatCfg" Template="Bat" Requests="5,Food"/>
    <struct name="HotelRoom01Cfg" Color="red"/>
    <struct name="Room01Def" clip="Room01" width="40" height="40"/>
    <struct name="TrashDef" clip="Trash" width="20" height="20"/>
    <struct name="PotionDef" clip="Potion" width="20" height="20" group="10000000010"/>)x";

// The ids and names in the first graph cross on purpose. StartDef is the id of Lobby at x 100 and
// also the name of another node at x 700; Door is a name at x 400 and also the id of that node at
// x 700. A lookup by the wrong key therefore finds a real node in the wrong place instead of
// failing. OnlyHere exists in the second graph alone.
const char* const kRoot = R"x(
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"><FilledRect name="Body" width="10" height="20"/></clip></clip>
      <clip name="Guest" transy="300"/>
    </clip>
    <clip name="Room01" transx="400" transy="300"/>
    <clip name="Trash" transx="40" transy="40"/>
    <clip name="Potion" transx="80" transy="40"/>
    <clip name="HUD"><clip name="Health"/></clip>
    <clip name="EndOfShift"/>
    <graph name="Ways">
      <node name="Lobby" id="StartDef" transx="100" transy="500"><neighbour name="Door" weight="1"/></node>
      <node name="Door" id="Room01Def" transx="400" transy="500"><neighbour name="Lobby" weight="1"/></node>
      <node name="Desk" id="Reception00Slot01" transx="150" transy="500"/>
      <node name="StartDef" id="Door" transx="700" transy="500"/>
    </graph>
    <graph name="Other"><node name="Far" id="OnlyHere" transx="1" transy="1"/></graph>)x";

// Every helper except Start dereferences run, so it may be called only after a start has
// succeeded. The pointers they return are shared: a test that waits for the level to go has to
// drop its own copy first.
class THotelImplTest : public NimboTest::HeadlessLevelTest
{
protected:
    // Uses the small hotel above; tests that need another scene call StartOn with their own text.
    bool Start(THeadlessOptions options = {}) { return StartOn(SceneText(kVariables, kRoot), options); }
    // The result is null both when the run has no game and when the game is of another type, which
    // is how the tests of failed builds see that no level was made.
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    std::shared_ptr<THotelGame> Screen() const { return std::dynamic_pointer_cast<THotelGame>(run->GetScreen()); }
    // Returns null when no profile is current, so callers check it before reading points.
    std::shared_ptr<TGameProfile> Profile() const
    {
        auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
        return profile ? profile->AsGameProfile() : nullptr;
    }
    // Paths are given relative to the root clip: "HUD.Health" is looked up as "_root.HUD.Health".
    std::shared_ptr<Nimbo::Clip> Find(const std::string& path) const
    {
        return Screen()->GetScene()->FindClip("_root." + path);
    }
    // Updates the level itself, as its screen does each frame.
    int UpdatesUntilStateLeaves(EHotelState state, int most = 50)
    {
        // The count starts at 1 and includes the update that changed the state, so a change on the
        // very first update gives 1. If the state still holds after the last allowed update the
        // result is -1, which cannot be mistaken for a count.
        for (int i = 1; i <= most; ++i) {
            Hotel()->Update(0.01f);
            if (Hotel()->GetState() != state)
                return i;
        }
        return -1;
    }
};

TEST_F(THotelImplTest, TheBuildReadsTheSceneAndStartsTheBriefing)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(hotel);
    EXPECT_EQ(hotel->GetState(), kHotelBriefing);
    // The full 20 seconds of the stage record's Time are still there: the start and the briefing
    // have taken nothing from the shift.
    EXPECT_EQ(hotel->GetTimeLeft(), 20.0f);
    EXPECT_EQ(run->GetApplication()->GetCurrentGame(), hotel);

    // The player stands on the node whose id is StartDef, not on the one named so.
    auto player = hotel->GetHotelPlayer();
    ASSERT_TRUE(player);
    // An x of 700 here would mean that the node was found by its name.
    EXPECT_EQ(player->GetClip()->GetWorldPosition().x, 100.0f);
    EXPECT_EQ(player->GetKind(), 5);
    EXPECT_EQ(player->GetSpeed(), 100.0f);

    // One reception; the guest sent to reception 3 is dropped with a log line, the other keeps its position.
    EXPECT_EQ(hotel->GetReceptions().size(), 1u);
    // Customers lists two guests, ClientBat and ClientBat(3). The scene has only Reception00, so
    // the second has nowhere to go and one entry remains, with reception index 0.
    ASSERT_EQ(hotel->GetSchedule().size(), 1u);
    EXPECT_EQ(hotel->GetSchedule().front()->mIndex, 0);
    EXPECT_EQ(hotel->GetSchedule().front()->mTemplate, "Bat");
    EXPECT_NE(LogText().find("names reception 3"), std::string::npos);

    // Level buttons for the "Def" structs of this stage: the potion counter belongs to stage 1 and endless mode.
    EXPECT_EQ(hotel->GetLevelButtons().size(), 2u);
    EXPECT_TRUE(hotel->GetLevelButtons().count("Room01Def"));
    EXPECT_TRUE(hotel->GetLevelButtons().count("TrashDef"));
    EXPECT_FALSE(Find("EndOfShift")->IsVisible());
    EXPECT_FALSE(Find("HUD.Health")->IsVisible()) << "the hearts are endless mode's";
}

TEST_F(THotelImplTest, LookupsSearchTheFirstGraphByIdOrByName)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    // The same word gives different nodes by id and by name, so these three lines fail if the two
    // lookups are ever swapped or merged.
    EXPECT_EQ(hotel->FindNodeById("StartDef")->name, "Lobby");
    EXPECT_EQ(hotel->FindNodeByName("StartDef")->name, "StartDef");
    EXPECT_EQ(hotel->FindNodeById("Door")->name, "StartDef");
    EXPECT_FALSE(hotel->FindNodeById("OnlyHere")) << "the second graph is not searched";
    EXPECT_FALSE(hotel->FindNodeByName("Nowhere"));
    // The scene has no elevator, so index 0 is already past the end; a negative index has to give
    // null as well.
    EXPECT_FALSE(hotel->GetElevator(0));
    EXPECT_FALSE(hotel->GetElevator(-1));

    // The last argument of Init is the delay before a request becomes active. With 5 seconds this
    // one stays pending, while the next one has no delay and becomes active on an update of zero
    // seconds.
    auto pending = std::make_shared<TRequest>();
    pending->Init(pending, hotel, {}, nullptr, 5.0f);
    auto active = std::make_shared<TRequest>();
    active->Init(active, hotel, {}, nullptr, 0.0f);
    active->Update(0.0f);
    EXPECT_FALSE(hotel->FindActiveRequest("Guest"));
    // Reading the request map with operator[] would insert an empty list under the name, and this
    // count would then be 1.
    EXPECT_EQ(hotel->GetRequests().count("Guest"), 0u) << "a lookup makes no entry";
    // The pending request goes in first, so a lookup that just returned the front of the list
    // would give the wrong one.
    hotel->RegisterRequest("Guest", pending);
    hotel->RegisterRequest("Guest", active);
    EXPECT_EQ(hotel->FindActiveRequest("Guest"), active);

    // The same pair is added twice and removed once. Whether the second add is stored or ignored,
    // no copy may survive the removal: only the pending request's entry is left.
    hotel->AddAnnoyer(nullptr, active);
    hotel->AddAnnoyer(nullptr, active);
    hotel->AddAnnoyer(nullptr, pending);
    hotel->RemoveAnnoyer(nullptr, active);
    ASSERT_EQ(hotel->GetAnnoyers().size(), 1u);
    EXPECT_EQ(hotel->GetAnnoyers().front().second, pending);
}

TEST_F(THotelImplTest, TheDialogCountdownIsEachLevelsOwn)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    // With no dialog ever coming up, the briefing ends on the seventh update.
    hotel->SetState(kHotelBriefing);
    // The updates are counted from the SetState call above, and the seventh is the one that
    // changes the state. The limit of 50 turns a briefing that never ends into -1 instead of an
    // endless loop.
    EXPECT_EQ(UpdatesUntilStateLeaves(kHotelBriefing), 7);
    EXPECT_EQ(hotel->GetState(), kHotelPlaying);

    // A second level's briefing does not touch this level's countdown.
    hotel->SetState(kHotelFinished);
    EXPECT_EQ(hotel->GetDialogCountdown(), THotelImpl::kDialogWaitFrames);
    // Both levels are alive on the same screen. If the countdown were shared between them, the
    // other level's update would lower the value read from this one.
    auto other = THotelImpl::Create(Screen());
    ASSERT_TRUE(other);
    static_cast<THotelImpl*>(other.get())->Update(0.01f);
    EXPECT_EQ(hotel->GetDialogCountdown(), THotelImpl::kDialogWaitFrames);
}

TEST_F(THotelImplTest, ADialogPausesPlayAndItsEndResumesIt)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    // Past the briefing.
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    const float start = hotel->GetTimeLeft();
    // Calling the level directly advances it by exactly one second, with no frames of the screen
    // in between that would blur the comparison.
    hotel->Update(1.0f);
    EXPECT_FLOAT_EQ(hotel->GetTimeLeft(), start - 1.0f);

    Screen()->SetInputDisabled(true);
    // The update that finds the input disabled changes the state to paused and takes nothing from
    // the clock, although a whole second is passed in.
    hotel->Update(1.0f);
    EXPECT_EQ(hotel->GetState(), kHotelPaused);
    EXPECT_FLOAT_EQ(hotel->GetTimeLeft(), start - 1.0f) << "the clock stands while paused";
    hotel->OnSuspend();
    EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME) << "no in-game menu while paused";

    Screen()->SetInputDisabled(false);
    // The resuming update only changes the state back. Of the four one-second updates in this test
    // the first and the last count, which is why the clock ends at start - 2 and not at start - 4.
    hotel->Update(1.0f);
    EXPECT_EQ(hotel->GetState(), kHotelPlaying);
    hotel->Update(1.0f);
    EXPECT_FLOAT_EQ(hotel->GetTimeLeft(), start - 2.0f);

    // The same call that did nothing while paused now opens the in-game menu, because the level is
    // playing again.
    hotel->OnSuspend();
    EXPECT_EQ(run->GetMenuStack().back(), ID_IN_GAME);
}

TEST_F(THotelImplTest, PointsEarnedInTheShopGoStraightIntoTheProfile)
{
    THeadlessOptions options;
    ASSERT_TRUE(Start(options));
    auto hotel = Hotel();
    auto profile = Profile();
    ASSERT_TRUE(profile);
    hotel->SetState(kHotelPlaying);
    // While playing, points gather on the player; the profile receives them when the shop is
    // entered.
    hotel->AddPoints(30);
    EXPECT_EQ(hotel->GetHotelPlayer()->GetPoints(), 30);
    EXPECT_EQ(hotel->GetTotalPoints(), 30);

    // Entering the shop banks the running points; points made there bypass the player.
    hotel->SetState(kHotelShop);
    EXPECT_EQ(hotel->GetHotelPlayer()->GetPoints(), 0);
    EXPECT_EQ(hotel->GetShopPoints(), 30);
    EXPECT_EQ(profile->GetPoints(), 30);
    EXPECT_FALSE(Find("HUD")->IsVisible());
    // The 20 points are added to the 30 already banked, so shop, profile and total all read 50
    // while the player stays at 0. The total must not count the banked points a second time.
    hotel->AddPoints(20);
    EXPECT_EQ(hotel->GetHotelPlayer()->GetPoints(), 0);
    EXPECT_EQ(hotel->GetShopPoints(), 50);
    EXPECT_EQ(hotel->GetProfilePoints(), 50);
    EXPECT_EQ(profile->GetPoints(), 50);
    EXPECT_EQ(hotel->GetTotalPoints(), 50);

    // Leaving the level from the shop shows the HUD again and writes back the points it read at the build.
    hotel->SetSavedPoints(7);
    // The test's own pointer would keep the level alive after the menu switch, and both the check
    // for no game and the write-back depend on its end.
    hotel.reset();
    // The clip is fetched while the hotel screen is still up, since Find goes through the run's
    // current screen.
    auto hud = Find("HUD");
    run->GetApplication()->GetMenuManager()->SwitchTo(ID_MAIN);
    run->Step();
    EXPECT_FALSE(run->GetGame());
    EXPECT_TRUE(hud->IsVisible());
    EXPECT_EQ(profile->GetPoints(), 7);
}

TEST_F(THotelImplTest, TheShiftEndsOnceOvertimeFindsTheHotelEmpty)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetTimeLeft() < 1.0f; }, 30.0f));
    // The sign is still hidden just under one second before the end and is visible below 0.45
    // seconds, so it comes up between these two points.
    EXPECT_FALSE(Find("EndOfShift")->IsVisible());
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetTimeLeft() < 0.45f; }, 1.0f));
    EXPECT_TRUE(Find("EndOfShift")->IsVisible());
    // A guest still waits in the schedule: the shift goes on until three seconds past its end.
    ASSERT_TRUE(run->RunUntil([&] { return hotel->IsFinishScheduled(); }, 5.0f));
    // The time left goes on below zero in overtime. The upper and lower bounds leave a tenth of a
    // second for the frame in which the limit is passed.
    EXPECT_LT(hotel->GetTimeLeft(), -3.0f);
    EXPECT_GT(hotel->GetTimeLeft(), -3.1f);
    const float scheduledAt = run->GetTime();
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelFinished; }, 5.0f));
    // The finish is scheduled first and takes effect about 2.5 seconds later, so the two
    // conditions have to be awaited one after the other.
    EXPECT_NEAR(run->GetTime() - scheduledAt, 2.5f, 0.05f);
    // The result panel comes up and the level waits for it; closed without a choice, the level leaves for the
    // main menu and goes. The player has chosen a difficulty, so the main menu asks nothing.
    ASSERT_TRUE(run->RunUntil([&] { return run->GetMenuStack().back() == ID_SUMMARY; }, 1.0f));
    // A full second passes with the panel open to show that the level does not leave on its own.
    run->Run(1.0f);
    EXPECT_EQ(run->GetMenuStack().back(), ID_SUMMARY);
    EXPECT_EQ(hotel->GetState(), kHotelFinished);
    run->GetApplication()->GetProfileManager()->GetCurrentProfile()->AsGameProfile()->SetDifficultySelected(true);
    run->GetApplication()->GetMenuManager()->ShowDialog(ID_BACK);
    // Without this the test would hold the last reference and the wait for the game to go could
    // not succeed.
    hotel.reset();
    ASSERT_TRUE(run->RunUntil([&] { return !run->GetGame(); }, 1.0f));
    EXPECT_EQ(run->GetMenuStack(), std::vector<int>{ID_MAIN});
}

TEST_F(THotelImplTest, RequestsUnderOneNameRunOneAtATime)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    hotel->SetState(kHotelPlaying);
    // The first request starts at once and has a period of 10 seconds, long enough not to run out
    // during the updates below. The second is due after one second.
    auto first = std::make_shared<TRequest>();
    first->Init(first, hotel, {}, nullptr, 0.0f);
    first->SetPeriod(10.0f);
    auto second = std::make_shared<TRequest>();
    second->Init(second, hotel, {}, nullptr, 1.0f);
    hotel->RegisterRequest("Bat", first);
    hotel->RegisterRequest("Bat", second);
    hotel->Update(0.5f);
    // By now 2.5 seconds have passed, well beyond the second request's delay of 1, so only the
    // active request ahead of it can be what keeps it pending.
    hotel->Update(2.0f);
    EXPECT_EQ(first->GetState(), TRequest::kActive);
    EXPECT_EQ(second->GetState(), TRequest::kPending) << "held back behind the active one";
    first->Complete();
    // This update removes the completed request, leaving one in the list.
    hotel->Update(2.0f);
    EXPECT_EQ(hotel->GetRequests().at("Bat").size(), 1u) << "the finished one is dropped";
    // No time passes in this update, yet the second request becomes active: its turn had come and
    // only the finished request stood before it.
    hotel->Update(0.0f);
    EXPECT_EQ(second->GetState(), TRequest::kActive);
}

TEST_F(THotelImplTest, CharactersAreDrawnInDepthOrderWithThePlayerLower)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    hotel->SetState(kHotelPlaying);
    auto characters = Find("Characters");
    auto guest = Find("Characters.Guest");
    auto player = Find("Characters.Player");
    // The player stands at y 500, the guest at 300: the guest first.
    hotel->Update(0.0f);
    // The scene lists Player before Guest, so finding the guest at index 0 shows that the update
    // reordered the children. Later children are drawn over earlier ones.
    EXPECT_EQ(characters->GetChild(0), guest);
    // 10 units below the player's feet the guest still stands behind its 20-unit bias.
    guest->SetPosition(0.0f, 510.0f);
    hotel->Update(0.0f);
    EXPECT_EQ(characters->GetChild(1), player);
    // With the bias the player sorts as if it stood at 500 + 20 = 520. The guest at 510 is still
    // drawn before it, and at 530 after it.
    guest->SetPosition(0.0f, 530.0f);
    hotel->Update(0.0f);
    EXPECT_EQ(characters->GetChild(1), guest);
}

// One scene that cannot become a level: what labels the case in a failure message, variables and
// root make up the scene, and logged is a piece of text that the log has to contain.
struct TBrokenLevelCase
{
    const char* what;
    std::string variables;
    std::string root;
    const char* logged;
};

TEST_F(THotelImplTest, ALevelThatCannotBeBuiltLeavesTheSceneWithoutPlayAndThePointsAlone)
{
    const std::string characters = R"(<clip name="Characters"><clip name="Player"/></clip>)";
    const std::string stage = R"(<struct name="Level00Cfg" Time="20" Customers="0,X"/>)";
    // Each case has a single defect, so the expected log line can only come from the check it
    // names. The third has a stage record, but for Level01; the fourth adds a room whose number
    // reads AB to an otherwise complete stage.
    const TBrokenLevelCase cases[] = {
        {"no Characters", stage, "<clip name=\"Other\"/>", "no clip Characters"},
        {"no Player", stage, "<clip name=\"Characters\"/>", "no child Player"},
        {"no stage record", R"(<struct name="Level01Cfg" Time="20" Customers="0,X"/>)", characters,
         "no stage record Level_00"},
        {"a room number that is not one", stage + R"(<struct name="RoomABDef" clip="X" width="1" height="1"/>)",
         characters, "is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THeadlessOptions options;
        ASSERT_TRUE(StartOn(SceneText(c.variables, c.root), options));
        EXPECT_FALSE(Hotel());
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        // Frames go on with no level behind the screen. They must neither fail nor leave the hotel
        // screen.
        run->Run(0.1f);
        EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME);
        // The run is torn down before the next case starts, so no two runs exist side by side.
        run.reset();
    }
}

TEST_F(THotelImplTest, AMissingLevelSceneIsNamedAndNothingPlays)
{
    THeadlessOptions options;
    options.level = 5;
    // The run reads from the test's own data folder, where this test has put no scene for level 5.
    options.folders = {data.Path().string()};
    run = Murkwell::THeadlessLevel::Start(options);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->GetGame());
    EXPECT_NE(LogText().find("level scene missing: properties\\level\\Level_05.xml"), std::string::npos);
    run->Run(0.1f);
    // A click with no level behind the screen has to be ignored: the stack still holds the hotel
    // screen alone.
    run->Click(500, 400);
    EXPECT_EQ(run->GetMenuStack(), std::vector<int>{ID_HOTEL_GAME});
}

TEST_F(THotelImplTest, AFailedBuildDoesNotOverwriteTheProfilesPoints)
{
    // A scene whose player is missing: the profile is read before the failure shows.
    THeadlessOptions options;
    std::string scene = SceneText(R"(<struct name="Level00Cfg" Time="20" Customers="0,X"/>)", "<clip name=\"Other\"/>");
    options.profileName.clear();
    ASSERT_TRUE(StartOn(scene, options));
    auto app = run->GetApplication();
    // The profile gets its points after the start, so the start's own failed build cannot have
    // touched them.
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann")->AsGameProfile();
    profile->SetPointCount(420, 0);
    // Builds once more on the same scene, this time with 420 points in the profile. If the failed
    // level wrote its saved points back when it was destroyed, the count below would change.
    EXPECT_FALSE(THotelImpl::Create(Screen()));
    EXPECT_EQ(profile->GetPointCount(0), 420);
}

TEST_F(THotelImplTest, MissingOptionalPiecesAreSkippedWithALogLine)
{
    const std::string variables = R"(<struct name="Level00Cfg" Time="20" Customers="0,X"/>
        <struct name="CharacterPlayerCfg" Speed="100"/>
        <struct name="Room02Def" clip="Room02" width="1" height="1"/>
        <struct name="Room03Def" clip="Room03" width="1" height="1"/>
        <struct name="Room7Def" clip="Room02" width="1" height="1"/>)";
    // Only the two required clips and Room03 are present. Room02Def and Room7Def both name the
    // absent clip Room02, and with no graph in the scene no node can be found by any id.
    const std::string root = R"(<clip name="Characters"><clip name="Player"/></clip><clip name="Room03"/>)";
    THeadlessOptions options;
    // Endless mode is needed for the message about the missing hearts and for the variant mask
    // checked at the end.
    options.endless = true;
    ASSERT_TRUE(StartOn(SceneText(variables, root), options));
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    const std::string log = LogText();
    EXPECT_NE(log.find("no way-finding node StartDef"), std::string::npos);
    EXPECT_NE(log.find("Room02Def has no room clip Room02"), std::string::npos);
    // A room guests could be dropped on but never walk to is left out.
    EXPECT_NE(log.find("no way-finding node Room03Def: the room is left out"), std::string::npos);
    EXPECT_TRUE(hotel->GetRooms().empty());
    EXPECT_NE(log.find("no luggage store"), std::string::npos);
    EXPECT_NE(log.find("no way-finding node LaundryDef"), std::string::npos);
    EXPECT_NE(log.find("no HUD.Health: an endless shift never ends"), std::string::npos);
    EXPECT_FALSE(hotel->GetPatience());
    // In endless mode the mask holds bit 10 and no other.
    EXPECT_EQ(Screen()->GetScene()->GetVariantMask(), 1u << 10);
}

// Without "StartDef" the player starts on the node nearest to where the scene put it, so that it can walk.
TEST_F(THotelImplTest, WithoutAStartNodeThePlayerStartsOnTheNearestNode)
{
    const std::string variables = R"(<struct name="Level00Cfg" Time="20" Customers="0,X"/>
        <struct name="CharacterPlayerCfg" Speed="100"/>)";
    // The player is placed at (390, 480). Door at (400, 500) is about 22 units away and Lobby at
    // (100, 500) about 291, so Door is chosen although it comes second in the graph.
    const std::string root = R"(<clip name="Characters"><clip name="Player" transx="390" transy="480"/></clip>
        <graph name="Ways">
          <node name="Lobby" id="Hall" transx="100" transy="500"><neighbour name="Door" weight="1"/></node>
          <node name="Door" id="Exit" transx="400" transy="500"><neighbour name="Lobby" weight="1"/></node>
        </graph>)";
    ASSERT_TRUE(StartOn(SceneText(variables, root)));
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    const auto node = hotel->GetPlayer()->GetCurrentNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "Door");
    EXPECT_NE(LogText().find("the player starts at the nearest node, Door"), std::string::npos);
}

TEST_F(THotelImplTest, EndlessModeStartsTheStoredCountsAtZero)
{
    THeadlessOptions options;
    options.endless = true;
    ASSERT_TRUE(Start(options));
    auto hotel = Hotel();
    EXPECT_EQ(hotel->GetSavedPoints(), 0);
    EXPECT_EQ(Profile()->GetPoints(), 0);
    EXPECT_EQ(Profile()->GetSpecialPointCount(), 0);
    // This scene has HUD.Health, so the patience object exists here, unlike in an endless level
    // without that clip.
    EXPECT_TRUE(hotel->GetPatience()) << "the level-wide hearts";
    EXPECT_TRUE(hotel->GetLevelButtons().count("PotionDef")) << "bit 10 of its group";
}

TEST_F(THotelImplTest, TheDemoLevelPlaysAShiftOnTheHotelScreen)
{
    THeadlessOptions options;
    options.stage = 1;
    ASSERT_TRUE(StartDemo(options));
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    // Only the stage is set, not the level, and stage 1 loads Level_00.
    EXPECT_EQ(Screen()->GetLevelName(), "Level_00");
    auto start = hotel->FindNodeById("StartDef");
    ASSERT_TRUE(start);
    EXPECT_EQ(hotel->GetHotelPlayer()->GetClip()->GetWorldPosition().x, start->x);
    EXPECT_EQ(hotel->GetElevators().size(), 1u);
    EXPECT_TRUE(hotel->GetLevelButtons().count("Room01Def"));
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    run->Run(10.0f);
    // The level clock counts up and reads about 10 after ten seconds of play, so the briefing
    // before it adds no more than the tolerance.
    EXPECT_NEAR(hotel->GetLevelClock(), 10.0f, 0.1f);

    // Escape opens the in-game menu; the screen it covers stands still, and the shift with it.
    run->Key(27);
    // The key is handled in a frame, so one step has to run before the menu is on the stack.
    run->Step();
    EXPECT_EQ(run->GetMenuStack().back(), ID_IN_GAME);
    EXPECT_TRUE(Screen()->IsInputDisabled());
    const float clock = hotel->GetLevelClock();
    run->Run(1.0f);
    // Compared for exact equality: not even one frame may reach the level while the menu covers
    // it.
    EXPECT_EQ(hotel->GetLevelClock(), clock);
    run->GetApplication()->GetMenuManager()->ShowDialog(ID_BACK);
    run->Run(1.0f);
    EXPECT_EQ(hotel->GetState(), kHotelPlaying);
    EXPECT_GT(hotel->GetLevelClock(), clock);

    // Nobody is served: the last guest, due at 105 s, leaves once its three hearts are gone.
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelFinished; }, 400.0f));
    EXPECT_GT(hotel->GetLevelClock(), 150.0f);
}

} // namespace
