/*
 * Builds the hotel's elevator and its helper Igor from configuration records and clips, and checks
 * what each makes of them. The elevator looks for a door clip on every floor and is then driven by
 * requests whose callbacks report the floor reached. Both the shaft's clips and the elevator must
 * be advanced in each step, since the doors move with their pictures and the cabin with its own
 * update. Igor needs both a clip and a record, and is refused if either is missing.
 */
#include "Game/HotelDoor.h"
#include "Game/HotelElevator.h"
#include "Game/HotelIgor.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const kVariables = R"(<struct name="ElevatorShaft00" Width="80" Height="400"/>
<struct name="Elevator00Cfg" LiftSpeed="1000" DoorSpeed="1000"/>
<struct name="CharacterIgorCfg" Speed="160"/>)";
// Floors 0 and 2 have a hotel door, floor 1 none; Igor idles in one of two pictures.
const char* const kRoot = R"(<clip name="ElevatorShaft00" transx="500">
  <clip name="Elevator"><clip name="Slot0"/><clip name="Slot1"/></clip>
  <clip name="Floor00" transy="400"><clip name="Door"><Image name="Image" Path="DOOR"/>
    <FilledRect name="Frame" width="10" height="10"/></clip></clip>
  <clip name="Floor01" transy="200"><clip name="LeftDoor"><Image name="Image" Path="DOOR"/></clip></clip>
  <clip name="Floor02" transy="0"><clip name="Door"><Image name="Image" Path="DOOR"/></clip></clip>
</clip>
<clip name="Characters">
  <clip name="Igor"><clip name="AnimIdle"><Image name="Mop" Path="DOOR"/><Image name="Broom" Path="DOOR"/></clip>
    <clip name="AnimWalk"/></clip>
</clip>)";

using HotelElevatorTest = HotelTest::HotelObjectTest;

TEST_F(HotelElevatorTest, EachFloorWithADoorClipGetsOneClosedHotelDoor)
{
    LoadLevel(kVariables, kRoot);
    auto elevator = THotelElevator::Create("ElevatorShaft00", game);
    ASSERT_TRUE(elevator);
    const auto& floors = elevator->GetFloors();
    ASSERT_EQ(floors.size(), 3u);
    for (const auto& floor : floors)
        EXPECT_FALSE(floor.rightDoor) << floor.number;
    EXPECT_FALSE(floors[1].leftDoor) << "no \"Door\" clip: no door (the sliding door is not the hotel's)";
    for (int i : {0, 2}) {
        auto door = std::dynamic_pointer_cast<THotelDoor>(floors[i].leftDoor);
        ASSERT_TRUE(door) << i;
        EXPECT_EQ(door->GetDoorClip(), Find("ElevatorShaft00.Floor0" + std::to_string(i) + ".Door"));
        EXPECT_EQ(door->GetGame(), game);
    }
    EXPECT_TRUE(floors[2].leftDoor->IsClosed());
    // The cabin starts at floor 0 with its door opening.
    EXPECT_EQ(floors[0].leftDoor->GetState(), TDoorBase::kOpening);

    // A call from floor 1 (no door) is answered there, and the door of floor 2 is the only one that opens on a
    // ride there.
    int answered = -1;
    // -1 stands for "no answer yet", as 0 is a real floor. The loop gives up after 200 steps of
    // 0.05 s, that is 10 s, so a call that is never answered fails the check below instead of
    // hanging the test.
    elevator->RequestCall(1, 0, [&answered](const std::shared_ptr<TElevator>&, int floor) { answered = floor; });
    for (int step = 0; step < 200 && answered < 0; ++step) {
        // The clips are played before the elevator updates, so within a step it sees the doors'
        // newest state.
        Run(Find("ElevatorShaft00"), 0.05f);
        elevator->Update(0.05f);
    }
    EXPECT_EQ(answered, 1);
    // Without this reset the 1 left by the call would end the next loop before its first step.
    answered = -1;
    elevator->RequestRide(2, 0, [&answered](const std::shared_ptr<TElevator>&, int floor) { answered = floor; });
    for (int step = 0; step < 200 && answered < 0; ++step) {
        Run(Find("ElevatorShaft00"), 0.05f);
        elevator->Update(0.05f);
    }
    EXPECT_EQ(answered, 2);
    // The answer may come while the door is still on its way, so both states are accepted. Floor
    // 0's door was opening at the start and must have closed again by now.
    EXPECT_TRUE(floors[2].leftDoor->IsOpen() || floors[2].leftDoor->IsOpening());
    EXPECT_TRUE(floors[0].leftDoor->IsClosed());
}

TEST_F(HotelElevatorTest, IgorIdlesAsAHelperAndNeedsHisRecord)
{
    LoadLevel(kVariables, kRoot);
    auto igor = THotelIgor::Create(game, Find("Characters.Igor"));
    ASSERT_TRUE(igor);
    EXPECT_EQ(igor->GetKind(), 5);
    EXPECT_EQ(igor->GetAction(), TCharacter::kIdle);
    EXPECT_FLOAT_EQ(igor->GetSpeed(), 160.0f);
    // Which of the two pictures is shown is left open. The two flags differ exactly when one is
    // visible and the other hidden, so both shown or both hidden would fail.
    const bool mop = Find("Characters.Igor.AnimIdle.Mop")->IsVisible();
    const bool broom = Find("Characters.Igor.AnimIdle.Broom")->IsVisible();
    EXPECT_NE(mop, broom) << "one idle picture at a time";

    EXPECT_FALSE(THotelIgor::Create(game, nullptr)) << "no clip";
    // The same clips are loaded again without any records, so the clip is present and the missing
    // record is the one reason left for the refusal.
    LoadLevel("", kRoot);
    EXPECT_FALSE(THotelIgor::Create(game, Find("Characters.Igor"))) << "no record \"Igor\"";
}

} // namespace
