// The hotel's fixtures as the demo levels build them: the level screen opened headless on the demo data's
// Level_00 (two rooms, the luggage store, Igor, the player's chests) and Level_01 (four rooms on two floors, three
// floors joined by an elevator with a hotel door on each floor), then a few seconds of play.
#include "Common/Chest.h"
#include "Common/Elevator.h"
#include "Game/HotelDoor.h"
#include "Game/HotelElevator.h"
#include "Game/HotelGame.h"
#include "Game/HotelIgor.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelProgressBar.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

namespace {

using Murkwell::THeadlessOptions;

// Starts a level without a window and compares the objects it built with the numbers, colours and
// node ids its data should give. Every test starts its run first, with StartDemo or StartOn,
// because Hotel reads the level out of that run. The demo tests then check the fixtures at rest,
// let the shift reach its playing state, run a few seconds more and check that nothing has moved
// by itself. The last test brings its own small scene and judges by the job queue and the log
// text.
class HotelFixturesDemoLevelTest : public NimboTest::HeadlessLevelTest
{
protected:
    // Gives null when the running game is not a THotelImpl, so each test asserts the result before
    // using it.
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    // Paths are given from below the root clip: "Characters.Player.Inventory.SmallChest" is looked
    // up as "_root.Characters.Player.Inventory.SmallChest".
    std::shared_ptr<Nimbo::Clip> Find(const std::string& path) const
    {
        return run->GetScreen()->GetScene()->FindClip("_root." + path);
    }
    static Nimbo::Color FrameColor(const THotelDoor& door)
    {
        // The colour sits on the frame's picture. Content of another type makes the cast null and
        // yields all zeros, so a wrong frame shows up in the colour comparison instead of crashing
        // the test.
        auto frame = std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(door.GetFrameClip()->GetContent());
        return frame ? frame->GetInheritedColor() : Nimbo::Color(0, 0, 0, 0);
    }
    // Every room closed, its frame in the room's colour, its signs hidden.
    static void ExpectRoomsAtRest(const THotelImpl& hotel, const std::vector<std::pair<int, int>>& colours)
    {
        // With the sizes equal and each listed number found below, the hotel can have no room
        // beyond the list. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(hotel.GetRooms().size(), colours.size());
        for (const auto& [number, colour] : colours) {
            const auto& room = hotel.GetRooms().at(number);
            ASSERT_TRUE(room) << number;
            EXPECT_EQ(room->GetNumber(), number);
            EXPECT_EQ(room->GetColorKind().Get(), colour) << number;
            auto door = room->GetHotelDoor();
            ASSERT_TRUE(door) << number;
            EXPECT_TRUE(door->IsClosed()) << number;
            // The expected shade comes from the same colour kind, so the test holds no shades of
            // its own and follows a change of palette.
            const Nimbo::Color expected = TColorKind(colour).ToColor();
            EXPECT_EQ(FrameColor(*door).r, expected.r) << number;
            EXPECT_EQ(FrameColor(*door).g, expected.g) << number;
            EXPECT_FALSE(door->GetDndClip()->IsVisible()) << number;
            EXPECT_FALSE(room->IsDoNotDisturbSignVisible()) << number;
            EXPECT_FALSE(room->IsTrapDenyVisible()) << number;
            // Asserted, not just expected, because the next check dereferences the bar.
            ASSERT_TRUE(room->GetProgressBar()) << number;
            EXPECT_FALSE(room->GetProgressBar()->IsVisible()) << number;
            EXPECT_TRUE(room->GetDefinitionNode()) << number;
        }
    }
};

TEST_F(HotelFixturesDemoLevelTest, LevelZeroHasTwoRoomsTheStoreIgorAndTheChest)
{
    ASSERT_TRUE(StartDemo());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ExpectRoomsAtRest(*hotel, {{1, TColorKind::kRed}, {2, TColorKind::kGreen}});

    auto store = hotel->GetLuggageStore();
    ASSERT_TRUE(store);
    // Has to stop the test on a wrong count, since slot 0 is indexed next.
    ASSERT_EQ(store->GetSlots().size(), 3u);
    // Compares pointers: the slot must hold the very node of the level's graph, not one that
    // merely looks the same.
    EXPECT_EQ(store->GetSlots()[0]->node, hotel->FindNodeById("LuggageSlot01"));
    EXPECT_TRUE(store->HasFreeSlot());

    auto igor = hotel->GetIgor();
    ASSERT_TRUE(igor);
    EXPECT_EQ(igor->GetCurrentNode(), hotel->FindNodeById("IgorDef"));
    EXPECT_EQ(igor->GetAction(), TCharacter::kIdle);

    auto player = hotel->GetHotelPlayer();
    ASSERT_EQ(player->GetChests().size(), 2u);
    EXPECT_EQ(player->GetCurrentChest()->GetClip()->GetName(), "SmallChest") << "no Chest record: the first";
    EXPECT_TRUE(Find("Characters.Player.Inventory.SmallChest")->IsVisible());
    EXPECT_FALSE(Find("Characters.Player.Inventory.LargeChest")->IsVisible());
    // The cast fails for a missing elevator as well as for one of another type, so one check
    // covers both.
    EXPECT_TRUE(std::dynamic_pointer_cast<THotelElevator>(hotel->GetElevator(0)));

    // Play goes on with them: Igor keeps to his place, the rooms stay at rest.
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    run->Run(3.0f);
    EXPECT_EQ(igor->GetCurrentNode(), hotel->FindNodeById("IgorDef"));
    EXPECT_FALSE(igor->IsWalking());
    EXPECT_TRUE(hotel->GetRooms().at(1)->GetHotelDoor()->IsClosed());
}

TEST_F(HotelFixturesDemoLevelTest, LevelOneHasFloorsJoinedByHotelDoors)
{
    THeadlessOptions options;
    options.level = 1;
    ASSERT_TRUE(StartDemo(options));
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ExpectRoomsAtRest(*hotel, {{1, TColorKind::kRed}, {2, TColorKind::kGreen}, {3, TColorKind::kBlue},
                               {4, TColorKind::kYellow}});
    EXPECT_EQ(hotel->GetRooms().at(3)->GetFloor(), 1);
    EXPECT_EQ(hotel->GetRooms().at(1)->GetFloor(), 0);

    ASSERT_EQ(hotel->GetElevators().size(), 1u);
    const auto& floors = hotel->GetElevators()[0]->GetFloors();
    // Guards the indexing of floors[1] further down.
    ASSERT_EQ(floors.size(), 3u);
    for (const auto& floor : floors) {
        // Doors stand on the left side only. The cast also rejects a left door that is missing or
        // is not a THotelDoor.
        EXPECT_TRUE(std::dynamic_pointer_cast<THotelDoor>(floor.leftDoor)) << floor.number;
        EXPECT_FALSE(floor.rightDoor) << floor.number;
    }
    EXPECT_TRUE(floors[1].leftDoor->IsClosed()) << "the cabin waits at the ground floor";

    ASSERT_TRUE(hotel->GetLuggageStore());
    EXPECT_EQ(hotel->GetLuggageStore()->GetSlots().size(), 5u);
    ASSERT_TRUE(hotel->GetIgor());
    EXPECT_EQ(hotel->GetIgor()->GetCurrentNode(), hotel->FindNodeById("IgorDef"));
    EXPECT_EQ(hotel->GetHotelPlayer()->GetCurrentChest()->GetClip()->GetName(), "SmallChest")
        << "the Chest upgrade's first level is owned from the start";
    EXPECT_EQ(hotel->GetHotelPlayer()->GetCurrentChest()->GetSlotCount(), 2);

    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    run->Run(2.0f);
    EXPECT_TRUE(floors[1].leftDoor->IsClosed());
}

// A level whose Igor has no record: no Igor, and jobs queued for him are reported once and never run.
TEST_F(HotelFixturesDemoLevelTest, WithoutHisRecordThereIsNoIgorAndHisJobsNeverRun)
{
    // There are records for the player and one guest but none for Igor, while the scene below does
    // have his clip and his IgorDef node. The absent record is therefore what keeps him out.
    const std::string variables = R"x(
    <struct name="Level00Cfg" Time="30" Customers="0,ClientBat"/>
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="ClientBatCfg" Template="Bat" Requests="5,Food"/>)x";
    const std::string root = R"x(
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"/></clip>
      <clip name="Igor"><clip name="AnimIdle"/></clip>
    </clip>
    <graph name="Ways">
      <node name="Lobby" id="StartDef" transx="100" transy="500"><neighbour name="Closet" weight="1"/></node>
      <node name="Closet" id="IgorDef" transx="300" transy="500"><neighbour name="Lobby" weight="1"/></node>
      <node name="Desk" id="Reception00Slot01" transx="150" transy="500"/>
    </graph>)x";
    // The level must still start: a character without a record is logged, not treated as a failure
    // to load.
    ASSERT_TRUE(StartOn(SceneText(variables, root)));
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    EXPECT_FALSE(hotel->GetIgor());
    EXPECT_NE(LogText().find("no character record \"Igor\""), std::string::npos);

    int runs = 0;
    // Two jobs, so that a report made once per job would show up as two lines and fail the last
    // check.
    for (int i = 0; i < 2; ++i) {
        auto job = std::make_shared<THotelImpl::TAction>();
        job->name = "Job" + std::to_string(i);
        job->start = [&runs] { ++runs; };
        // Queued before the shift is playing, so the jobs are already waiting when play begins.
        hotel->GetIgorActions()->push_back(job);
    }
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    // Two seconds of updates give the level many chances to start a job or repeat its report.
    run->Run(2.0f);
    EXPECT_EQ(runs, 0);
    // The jobs stay in the queue; they are neither started nor dropped.
    EXPECT_EQ(hotel->GetIgorActions()->size(), 2u);
    const std::string log = LogText();
    const std::string line = "jobs are queued for Igor, but the level has no Igor";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    // The search resumes one character past the first match, so finding nothing means the line
    // occurs exactly once.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "reported once";
}

} // namespace
