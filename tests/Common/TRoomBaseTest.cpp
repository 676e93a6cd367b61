/*
 * Checks how a room drives its doors: their order, opening and closing, colour, clip lookup and
 * hit tests. StepDoor replaces real movement with a count of updates, and RecordingRoom turns the
 * room's hooks and local hit tests into strings. Those strings and the callbacks made by Note go
 * into one list owned by the fixture, so the order of the entries is the order of the calls. A
 * test queues commands, steps the room with Update and compares what Take returns.
 */
#include "Common/RoomBase.h"

#include "Common/DoorBase.h"
#include "engine/content/Clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;
using Nimbo::Clip;

// A door that arrives on the update after a command reaches it, so the room's own timing shows plainly.
class StepDoor : public TDoorBase
{
public:
    static std::shared_ptr<StepDoor> Make(const std::string& clipName, int32_t state)
    {
        auto clip = Clip::CreateDetached(clipName);
        clip->CreateChild(nullptr, "Image");
        auto door = std::make_shared<StepDoor>();
        door->clip = clip;
        door->Init(door, state, clip, {});
        return door;
    }
    void Update(float) override
    {
        if (!HasCommands())
            return;
        const EDoorState target = FrontTarget();
        if (GetState() == target) {
            FinishCommands(target);
            return;
        }
        SetState(target == kOpen ? kOpening : kClosing);
        // The count is never reset: a move uses two steps, one to start and one to arrive, so the
        // next move begins on an odd step again. The time passed to Update has no effect.
        if (++steps % 2 == 0) {
            // The state changes before the commands finish, so a callback run by FinishCommands
            // sees the door already at its target.
            SetState(target);
            FinishCommands(target);
        }
    }
    void SetRoomColor(const TColorKind& color) override
    {
        TDoorBase::SetRoomColor(color);
        ++colourCalls;
    }

    std::shared_ptr<Clip> clip;
    int steps = 0;
    int colourCalls = 0;
};

// Holds just a reference to the event list, so the list must outlive the room. HitTestLocal
// accepts every point, which leaves the recorded coordinates as the thing to check.
class RecordingRoom : public TRoomBase
{
public:
    explicit RecordingRoom(Events& events_) : events(events_) {}
    bool HitTestLocal(int x, int y) override
    {
        events.push_back("local " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    Events& events;

protected:
    void OnOpenAllStarted() override { events.push_back("open started"); }
    void OnCloseAllStarted() override { events.push_back("close started"); }
    void OnAllDoorsOpened() override { events.push_back("all opened"); }
    void OnAllDoorsClosed() override { events.push_back("all closed"); }
};

class TRoomBaseTest : public testing::Test
{
protected:
    std::shared_ptr<RecordingRoom> MakeRoom(const std::shared_ptr<Clip>& clip = nullptr)
    {
        auto room = std::make_shared<RecordingRoom>(events);
        room->Init(room, nullptr, clip, nullptr);
        return room;
    }
    TRoomBase::Callback Note(const std::string& what)
    {
        return [this, what] { events.push_back(what); };
    }
    Events Take()
    {
        Events taken;
        taken.swap(events);
        return taken;
    }
    Events events;
};

TEST_F(TRoomBaseTest, DoorsAreOrderedByPriorityHighestFirstAndStableAmongEquals)
{
    auto room = MakeRoom();
    std::vector<std::shared_ptr<StepDoor>> doors;
    for (const char* name : {"ADoor", "BDoor", "CDoor", "DDoor", "EDoor"})
        doors.push_back(StepDoor::Make(name, TDoorBase::kClosed));
    room->AddDoor(doors[0], 2);
    room->AddDoor(doors[1], 5);
    room->AddDoor(doors[2], 0);
    room->AddDoor(doors[3], 5);
    room->AddDoor(doors[4], -3);
    std::vector<std::pair<int32_t, std::string>> order;
    for (const auto& entry : room->GetDoors())
        order.emplace_back(entry.first, entry.second->GetName());
    // E was added with priority -3 but is listed under 0, behind C, which was added at 0 earlier.
    // B and D share 5 and keep the order in which they were added. Names come without the Door
    // ending of the clip name, so FindDoor knows D but not DDoor.
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, std::string>>{{5, "B"}, {5, "D"}, {2, "A"}, {0, "C"}, {0, "E"}}));
    EXPECT_EQ(room->FindDoor("D"), doors[3]);
    EXPECT_FALSE(room->FindDoor("DDoor"));
}

TEST_F(TRoomBaseTest, OpenAndCloseOneDoorByName)
{
    auto room = MakeRoom();
    auto open = StepDoor::Make("FrontDoor", TDoorBase::kOpen);
    auto closed = StepDoor::Make("BackDoor", TDoorBase::kClosed);
    room->AddDoor(open, 1);
    room->AddDoor(closed, 1);

    EXPECT_FALSE(room->OpenDoor("Side", Note("never")));
    EXPECT_FALSE(room->CloseDoor("Side", Note("never")));
    EXPECT_TRUE(room->OpenDoor("Front", Note("front open")));
    EXPECT_TRUE(room->CloseDoor("Back", Note("back closed")));
    EXPECT_EQ(Take(), (Events{"front open", "back closed"})) << "doors already there answer at once";
    EXPECT_EQ(open->GetCommandCount() + closed->GetCommandCount(), 0u);

    // Back is closed, so this command has to wait: the first update starts the move and the second
    // completes it.
    EXPECT_TRUE(room->OpenDoor("Back", Note("back open")));
    EXPECT_TRUE(room->IsAnyDoorOpenPending());
    EXPECT_FALSE(room->IsAnyDoorClosePending());
    room->Update(0.1f);
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"back open"}));
    EXPECT_TRUE(closed->IsOpen());
    EXPECT_FALSE(room->IsAnyDoorClosed());
    EXPECT_TRUE(room->IsAnyDoorOpen());
}

TEST_F(TRoomBaseTest, OpenAllOnOpenDoorsCompletesOnTheNextUpdateInHookOrder)
{
    auto room = MakeRoom();
    room->AddDoor(StepDoor::Make("ADoor", TDoorBase::kOpen), 0);
    room->AddDoor(StepDoor::Make("BDoor", TDoorBase::kOpen), 0);
    // Unlike OpenDoor, the whole-room command does not answer at once when the doors are already
    // open; it waits in the room's queue for Update.
    room->OpenAllDoors(Note("callback"));
    EXPECT_TRUE(Take().empty());
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"open started", "all opened", "callback"}));
    room->Update(0.1f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TRoomBaseTest, CommandsCompleteInQueueOrderAndLikeCommandsTogether)
{
    auto room = MakeRoom();
    auto a = StepDoor::Make("ADoor", TDoorBase::kClosed);
    auto b = StepDoor::Make("BDoor", TDoorBase::kOpen);
    room->AddDoor(a, 0);
    room->AddDoor(b, 0);
    room->OpenAllDoors(Note("open 1"));
    room->OpenAllDoors(Note("open 2"));
    room->CloseAllDoors(Note("close"));
    // The first two opens are neighbours and finish in one batch. This one stands behind the
    // close, so it is not merged with them and waits until the doors have closed again.
    room->OpenAllDoors(Note("open 3"));

    // Update 1 queues the closed door, 2 and 3 move it; the hook runs while the command is in front.
    room->Update(0.1f);
    room->Update(0.1f);
    // The start hook fires on each update while its command is in front, not just once, hence two
    // entries before the closed door has arrived.
    EXPECT_EQ(Take(), (Events{"open started", "open started"}));
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"open started", "all opened", "open 1", "open 2"}));
    EXPECT_TRUE(a->IsOpen());
    for (int i = 0; i < 3; ++i)
        room->Update(0.1f);
    // Three updates again: the close reaches the doors on the first, and their two steps take the
    // second and third.
    EXPECT_EQ(Take(), (Events{"close started", "close started", "close started", "all closed", "close"}));
    EXPECT_TRUE(a->IsClosed());
    EXPECT_TRUE(b->IsClosed());
    for (int i = 0; i < 3; ++i)
        room->Update(0.1f);
    EXPECT_EQ(Take().back(), "open 3");
}

TEST_F(TRoomBaseTest, ARoomWithoutDoorsCompletesEachCommandOnTheNextUpdate)
{
    auto room = MakeRoom();
    room->CloseAllDoors(Note("closed"));
    room->OpenAllDoors(Note("opened"));
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"close started", "all closed", "closed"}));
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"open started", "all opened", "opened"}));
}

// Work that a callback queues while its batch runs waits for the next update, whichever direction it has.
TEST_F(TRoomBaseTest, CommandsQueuedByACallbackWaitForTheNextUpdate)
{
    auto room = MakeRoom();
    // The room stores the callback below, so a shared pointer captured there would make the room
    // own itself while the callback is queued.
    std::weak_ptr<RecordingRoom> weak = room;
    room->OpenAllDoors([this, weak] {
        events.push_back("opened 1");
        auto self = weak.lock();
        // This open has the same direction as the running batch but must not join it; otherwise
        // "opened 2" would be recorded in the first update.
        self->OpenAllDoors(Note("opened 2"));
        self->CloseAllDoors(Note("closed"));
    });
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"open started", "all opened", "opened 1"}));
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"open started", "all opened", "opened 2"}));
    room->Update(0.1f);
    EXPECT_EQ(Take(), (Events{"close started", "all closed", "closed"}));

    // A door's callback that adds a door to the room while the doors move.
    auto door = StepDoor::Make("ADoor", TDoorBase::kClosed);
    room->AddDoor(door, 0);
    auto added = StepDoor::Make("BDoor", TDoorBase::kOpen);
    // The callback runs while the room is updating its doors. Of the fifty entries, priorities 1
    // to 49 go in front of A, which has priority 0, so the list grows and shifts during that
    // update. The same door may be added repeatedly: 1 + 50 entries give 51.
    room->OpenDoor("A", [&] {
        for (int i = 0; i < 50; ++i)
            room->AddDoor(added, i);
    });
    room->Update(0.1f);
    room->Update(0.1f);
    EXPECT_EQ(room->GetDoors().size(), 51u);
}

TEST_F(TRoomBaseTest, ColourKindGoesToEveryDoor)
{
    auto bare = MakeRoom();
    bare->SetColorKind(TColorKind(TColorKind::kRed));
    EXPECT_EQ(bare->GetColorKind().Get(), TColorKind::kRed);

    auto room = MakeRoom();
    EXPECT_EQ(room->GetColorKind().Get(), TColorKind::kWhite);
    auto a = StepDoor::Make("ADoor", TDoorBase::kClosed);
    auto b = StepDoor::Make("BDoor", TDoorBase::kClosed);
    room->AddDoor(a, 0);
    room->AddDoor(b, 1);
    room->SetColorKind(TColorKind::Parse("yellow"));
    for (const auto& door : {a, b}) {
        EXPECT_EQ(door->GetRoomColor().Get(), TColorKind::kYellow);
        // One call each means that AddDoor did not pass the colour on; only SetColorKind did.
        EXPECT_EQ(door->colourCalls, 1);
    }
}

TEST_F(TRoomBaseTest, LayersAndClipsAreFoundBesideAndBelowTheRoomClip)
{
    auto floor = Clip::CreateDetached("Floor");
    auto clip = floor->CreateChild(nullptr, "Room07");
    auto doors = floor->CreateChild(nullptr, "Room07Doors");
    auto overlay = floor->CreateChild(nullptr, "Room07Overlay");
    clip->CreateChild(nullptr, "Room")->CreateChild(nullptr, "Bed");
    clip->CreateChild(nullptr, "Sign");
    // Sign exists both in the room clip and in its doors layer, so the lookup below shows which of
    // the two is searched first.
    doors->CreateChild(nullptr, "Sign");
    doors->CreateChild(nullptr, "Room07Door")->CreateChild(nullptr, "Image");
    overlay->CreateChild(nullptr, "Lamp")->CreateChild(nullptr, "Glow");

    auto room = MakeRoom(clip);
    EXPECT_EQ(room->GetClip(), clip);
    EXPECT_EQ(room->GetDoorsLayer(), doors);
    EXPECT_EQ(room->GetOverlayLayer(), overlay);
    EXPECT_FALSE(room->GetVeryOverlayLayer());
    EXPECT_EQ(room->FindClip("Sign"), clip->FindChild("Sign")) << "the room clip first";
    EXPECT_EQ(room->FindClip("Room07Door.Image"), doors->FindChild("Room07Door.Image"));
    EXPECT_EQ(room->FindClip("Lamp.Glow"), overlay->FindChild("Lamp.Glow"));
    // Bed lies one level down, in the child named Room, and is found without naming that child.
    EXPECT_EQ(room->FindClip("Bed"), clip->FindChild("Room.Bed"));
    EXPECT_FALSE(room->FindClip("Nothing"));

    // A room clip without a parent has no layers.
    auto alone = Clip::CreateDetached("Room08");
    alone->CreateChild(nullptr, "Room")->CreateChild(nullptr, "Bed");
    auto single = MakeRoom(alone);
    EXPECT_FALSE(single->GetDoorsLayer());
    EXPECT_FALSE(single->GetOverlayLayer());
    EXPECT_FALSE(single->GetVeryOverlayLayer());
    EXPECT_TRUE(single->FindClip("Bed"));
    EXPECT_FALSE(single->FindClip("Lamp"));
    EXPECT_FALSE(MakeRoom()->FindClip("Bed"));
}

TEST_F(TRoomBaseTest, HitTestsAreRelativeToTheRoomClipAndFalseWithoutIt)
{
    auto parent = Clip::CreateDetached("Floor");
    parent->SetPosition(100.0f, 0.0f);
    auto clip = parent->CreateChild(nullptr, "Room01");
    clip->SetPosition(10.7f, -3.7f);
    auto room = MakeRoom(clip);
    // The clip's world position is 110.7, -3.7 and truncates to 110, -3, so 150, 20 becomes 40,
    // 23. Rounding down would give -4 and a local y of 24.
    EXPECT_TRUE(room->HitTest(150, 20));
    EXPECT_TRUE(room->HitTestAlt(110, -3));
    EXPECT_EQ(Take(), (Events{"local 40,23", "local 0,0"})) << "world position truncated toward zero";

    auto none = MakeRoom();
    EXPECT_FALSE(none->HitTest(0, 0));
    EXPECT_FALSE(none->HitTestAlt(0, 0));
    EXPECT_TRUE(Take().empty());

    TRoomBase plain;
    plain.Init(nullptr, nullptr, clip, nullptr);
    EXPECT_FALSE(plain.HitTest(110, -3)) << "the base test hits nothing";
}

} // namespace
