/*
 * Drives an animated door through its queue of open and close commands and checks its state
 * against the picture that shows it. A queued command does nothing until Update starts the
 * movement; the picture then runs its cels, and its end callback brings the door to rest. So the
 * tests alternate an update of the door with a run of its clip. Callbacks write into one event
 * list, whose order shows when they ran.
 */
#include "Common/AnimatedDoor.h"

#include "tests/Common/DoorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

class TAnimatedDoorTest : public DoorTest
{
protected:
    // Copies the text but keeps a plain pointer to the fixture, so the callback may run later from
    // the door, yet not after the test has ended.
    TDoorBase::Callback Note(const std::string& what)
    {
        return [this, what] { events.push_back(what); };
    }
    Events events;
};

// The queue holds open A, close B, open C. The first update takes the target of A and runs the
// queued commands with that same target, so C overtakes B and one command is left for the next
// movement.
TEST_F(TAnimatedDoorTest, CommandsOfTheFrontTargetRunWhenTheMovementStartsAndTheOthersWait)
{
    auto clip = DoorClip("Room03Door");
    auto door = TAnimatedDoor::Create(clip, {}, TDoorBase::kClosed);
    auto picture = Picture(clip);
    door->QueueOpen(Note("A"));
    door->QueueClose(Note("B"));
    door->QueueOpen(Note("C"));
    EXPECT_TRUE(door->IsOpenPending());
    EXPECT_TRUE(events.empty()) << "commands move a door only while it is updated";

    door->Update(0.0f);
    EXPECT_EQ(events, (Events{"A", "C"}));
    EXPECT_EQ(door->GetState(), TDoorBase::kOpening);
    EXPECT_TRUE(door->IsClosePending());
    EXPECT_EQ(door->GetCommandCount(), 1u);
    EXPECT_TRUE(picture->IsAnimating());
    EXPECT_FALSE(picture->IsReversed());

    // Nothing starts while the door moves; the picture's end makes it open and stops the animation on the last cel.
    door->Update(0.0f);
    Run(clip, 0.2f);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpening);
    Run(clip, 0.25f);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpen);
    EXPECT_FALSE(picture->IsAnimating());
    EXPECT_EQ(ShownCel(clip), 3);
    EXPECT_EQ(events, (Events{"A", "C"}));

    // Arriving does not start B by itself; it takes another update.
    door->Update(0.0f);
    EXPECT_EQ(events, (Events{"A", "C", "B"}));
    EXPECT_EQ(door->GetState(), TDoorBase::kClosing);
    EXPECT_TRUE(picture->IsReversed());
    EXPECT_EQ(ShownCel(clip), 3) << "closing starts from the open picture";
    Run(clip, 0.45f);
    EXPECT_EQ(door->GetState(), TDoorBase::kClosed);
    EXPECT_EQ(ShownCel(clip), 0);
    EXPECT_EQ(door->GetCommandCount(), 0u);
}

// Pictures that cannot animate (a single cel, or cels without a timed animation that would never end) arrive in
// the same update; the end comes before the commands' callbacks.
TEST_F(TAnimatedDoorTest, PicturesThatCannotAnimateArriveAtOnce)
{
    for (const char* image : {"ONE", "STILL"}) {
        auto clip = DoorClip("LobbyDoor", image);
        auto door = TAnimatedDoor::Create(clip, {}, TDoorBase::kClosed);
        // The text tells the state at the moment the callback runs, so it shows whether the
        // arrival came first, which the final state alone would not.
        door->QueueOpen([&, image] { events.push_back(std::string(image) + (door->IsOpen() ? " open" : " moving")); });
        door->Update(0.0f);
        EXPECT_EQ(door->GetState(), TDoorBase::kOpen) << image;
        door->QueueClose({});
        door->Update(0.0f);
        EXPECT_EQ(door->GetState(), TDoorBase::kClosed) << image;
    }
    EXPECT_EQ(events, (Events{"ONE open", "STILL open"}));
}

TEST_F(TAnimatedDoorTest, CommandsQueuedByACallbackWaitForTheNextUpdate)
{
    auto clip = DoorClip("Room01Door");
    auto door = TAnimatedDoor::Create(clip, {}, TDoorBase::kClosed);
    // "open again" has the target of the movement just starting, so it would run in this same
    // update if commands added by callbacks were taken in. Both stay queued instead: the count is
    // 2.
    door->QueueOpen([&] {
        events.push_back("open");
        door->QueueOpen(Note("open again"));
        door->QueueClose(Note("close"));
    });
    door->Update(0.0f);
    EXPECT_EQ(events, (Events{"open"}));
    EXPECT_EQ(door->GetCommandCount(), 2u);
    Run(clip, 0.5f);
    ASSERT_TRUE(door->IsOpen());
    // A command for the state the door has plays the animation again.
    door->Update(0.0f);
    EXPECT_EQ(events, (Events{"open", "open again"}));
    EXPECT_EQ(door->GetState(), TDoorBase::kOpening);
    Run(clip, 0.5f);
    door->Update(0.0f);
    EXPECT_EQ(events, (Events{"open", "open again", "close"}));
    EXPECT_EQ(door->GetState(), TDoorBase::kClosing);
}

// The picture's end callback may outlive the door: it must not touch a door that is gone.
TEST_F(TAnimatedDoorTest, ThePicturesEndAfterTheDoorIsGoneIsHarmless)
{
    auto clip = DoorClip("Room02Door");
    auto picture = Picture(clip);
    {
        auto door = TAnimatedDoor::Create(clip, {}, TDoorBase::kClosed);
        door->QueueOpen({});
        door->Update(0.0f);
        // The callback that outlives the door must really be set, or the rest would prove nothing.
        ASSERT_TRUE(picture->HasEndCallback());
    }
    Run(clip, 0.5f);
    Run(clip, 0.1f);
    EXPECT_TRUE(picture->IsAnimating()) << "no door is left to stop it";
}

TEST_F(TAnimatedDoorTest, SetTargetStateHeadsForTheRestingState)
{
    // A moving target leads to its resting state, kOpening to kOpen, and asking an open door to
    // open plays the movement again. The movement starts inside the call, with no Update and
    // nothing put into the queue.
    struct Case
    {
        int32_t from;
        int32_t target;
        TDoorBase::EDoorState moving;
        TDoorBase::EDoorState end;
    } cases[] = {
        {TDoorBase::kClosed, TDoorBase::kOpen, TDoorBase::kOpening, TDoorBase::kOpen},
        {TDoorBase::kClosed, TDoorBase::kOpening, TDoorBase::kOpening, TDoorBase::kOpen},
        {TDoorBase::kOpen, TDoorBase::kClosing, TDoorBase::kClosing, TDoorBase::kClosed},
        {TDoorBase::kOpen, TDoorBase::kOpen, TDoorBase::kOpening, TDoorBase::kOpen},
    };
    for (const auto& c : cases) {
        auto clip = DoorClip("Room04Door");
        auto door = TAnimatedDoor::Create(clip, {}, c.from);
        door->SetTargetState(c.target);
        EXPECT_EQ(door->GetState(), c.moving) << c.from << " -> " << c.target;
        EXPECT_EQ(door->GetCommandCount(), 0u);
        Run(clip, 0.5f);
        EXPECT_EQ(door->GetState(), c.end) << c.from << " -> " << c.target;
    }

    // Without a picture the state is only stored.
    auto bare = TAnimatedDoor::Create(Nimbo::Clip::CreateDetached("BareDoor"), {}, TDoorBase::kClosed);
    // kOpening stays as given, since there is no picture whose end could turn it into kOpen.
    bare->SetTargetState(TDoorBase::kOpening);
    EXPECT_EQ(bare->GetState(), TDoorBase::kOpening);
    EXPECT_EQ(bare->GetCommandCount(), 0u);
}

TEST_F(TAnimatedDoorTest, InitStopsThePictureWhereItStands)
{
    auto clip = DoorClip("Room05Door");
    auto picture = Picture(clip);
    picture->PlayAnimation();
    Run(clip, 0.25f);
    // Creating the door as open stops the running picture but does not move it to the last cel:
    // 0.25 s in, it shows cel 2 and keeps it.
    auto door = TAnimatedDoor::Create(clip, {}, TDoorBase::kOpen);
    EXPECT_FALSE(picture->IsAnimating());
    EXPECT_EQ(ShownCel(clip), 2);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpen);
    EXPECT_EQ(door->GetSpeed(), 300.0f);
}

TEST_F(TAnimatedDoorTest, PlayDoorClipRunsTheCallbackAtOnceForClipsThatAreNoAnimatedPicture)
{
    // The counter stands at 3 after four calls because the last one passes an empty callback,
    // which is accepted.
    int calls = 0;
    TAnimatedDoor::PlayDoorClip(nullptr, false, [&] { ++calls; });
    TAnimatedDoor::PlayDoorClip(Nimbo::Clip::CreateDetached("Plain"), true, [&] { ++calls; });
    TAnimatedDoor::PlayDoorClip(DoorClip("X", "ONE")->FindChild("Image"), true, [&] { ++calls; });
    TAnimatedDoor::PlayDoorClip(Nimbo::Clip::CreateDetached("Plain"), true, {});
    EXPECT_EQ(calls, 3);

    auto clip = DoorClip("Frame");
    TAnimatedDoor::PlayDoorClip(clip->FindChild("Image"), true, [&] { ++calls; });
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(Picture(clip)->IsReversed());
    Run(clip, 0.5f);
    EXPECT_EQ(calls, 4);
    TAnimatedDoor::StopDoorAnimation(clip->FindChild("Image"));
    EXPECT_FALSE(Picture(clip)->IsAnimating());
}

TEST_F(TAnimatedDoorTest, NamesDropAFinalDoor)
{
    // A closing "Door" is cut off only when no other stands before it: Room03Door gives Room03 and
    // Door gives an empty name, but DoorXDoor stays whole, as does Door2, where the word is not
    // last.
    const struct
    {
        const char* clip;
        const char* name;
    } cases[] = {{"LobbyDoor", "Lobby"}, {"Room03Door", "Room03"},   {"Door", ""},
                 {"Door2", "Door2"},     {"DoorXDoor", "DoorXDoor"}, {"Gate", "Gate"}};
    for (const auto& c : cases)
        EXPECT_EQ(TAnimatedDoor::Create(DoorClip(c.clip), {}, 1)->GetName(), c.name) << c.clip;
    EXPECT_EQ(TAnimatedDoor::Create(Nimbo::Clip::CreateDetached("LobbyDoor"), {}, 1)->GetName(), "")
        << "no picture child";
    EXPECT_EQ(TAnimatedDoor::Create(nullptr, {}, 1)->GetName(), "");
}

TEST_F(TAnimatedDoorTest, SpeedAndColourSetters)
{
    auto door = TAnimatedDoor::Create(DoorClip("ADoor"), {}, TDoorBase::kClosed);
    // Zero and negative speeds become 0.01, so the stored speed stays above zero.
    for (float bad : {0.0f, -5.0f}) {
        door->SetSpeed(bad);
        EXPECT_EQ(door->GetSpeed(), 0.01f) << bad;
    }
    door->SetSpeed(120.0f);
    EXPECT_EQ(door->GetSpeed(), 120.0f);
    EXPECT_EQ(door->GetRoomColor().Get(), 0);
    door->SetRoomColor(TColorKind(TColorKind::kCyan));
    EXPECT_EQ(door->GetRoomColor().Get(), TColorKind::kCyan);
}

} // namespace
