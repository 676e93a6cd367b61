/*
 * Checks the sliding door against positions worked out by hand. SlidingClip builds the picture and
 * its end marks, a door is created on that clip, and a queued command or a target state sets it
 * going. Update moves the picture by speed times elapsed time; on arrival the picture stands on
 * the mark, the end state is set and the callbacks run.
 */
#include "Common/SlidingDoor.h"

#include "engine/content/Clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

// A sliding door clip: the picture "Image" and the marks "Open" and "Close" where the Parts put them.
std::shared_ptr<Clip> SlidingClip(float openX, float closeX, bool open = true, bool close = true)
{
    auto clip = Clip::CreateDetached("ShaftDoor");
    clip->CreateChild(nullptr, "Image");
    if (open)
        clip->CreateChild(nullptr, "Open")->SetPosition(openX, 0.0f);
    if (close)
        clip->CreateChild(nullptr, "Close")->SetPosition(closeX, 0.0f);
    return clip;
}

float PictureX(const std::shared_ptr<Clip>& clip)
{
    return clip->FindChild("Image")->GetPosition().x;
}

TEST(TSlidingDoorTest, ItSlidesAtItsSpeedAndArrivesWhenTheDistanceIsCovered)
{
    auto clip = SlidingClip(100.0f, 0.0f);
    auto door = TSlidingDoor::Create(clip, {}, TDoorBase::kClosed);
    EXPECT_EQ(PictureX(clip), 0.0f) << "Init puts the picture on the mark of its state";
    int calls = 0;
    door->QueueOpen([&] {
        ++calls;
        EXPECT_TRUE(door->IsOpen()) << "the callback runs on arrival";
    });
    // Each 0.1 s covers 30, so the speed here is 300 per second. The fourth step would reach 120,
    // past the mark at 100; the door stops at 100 and arrives.
    for (float x : {30.0f, 60.0f, 90.0f}) {
        door->Update(0.1f);
        EXPECT_EQ(door->GetState(), TDoorBase::kOpening);
        EXPECT_FLOAT_EQ(PictureX(clip), x);
    }
    EXPECT_EQ(calls, 0);
    door->Update(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpen);
    EXPECT_EQ(PictureX(clip), 100.0f);
    door->Update(0.1f);
    EXPECT_EQ(calls, 1);
}

TEST(TSlidingDoorTest, WithoutBothMarksItNeverMoves)
{
    for (bool open : {false, true}) {
        // One mark is missing in each pass: first Open, then Close. The ten updates of a second
        // each would be far more than enough to cover a distance of 100.
        auto clip = SlidingClip(100.0f, 0.0f, open, !open);
        auto door = TSlidingDoor::Create(clip, {}, TDoorBase::kClosed);
        int calls = 0;
        door->QueueOpen([&] { ++calls; });
        for (int i = 0; i < 10; ++i)
            door->Update(1.0f);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(door->GetState(), TDoorBase::kClosed);
        door->SetTargetState(TDoorBase::kOpen);
        EXPECT_EQ(door->GetState(), TDoorBase::kOpen) << "only stored";
        EXPECT_EQ(calls, 0);
    }
    auto none = TSlidingDoor::Create(nullptr, {}, TDoorBase::kOpen);
    EXPECT_EQ(none->GetMarkPosition(TDoorBase::kOpen).x, 0.0f);
}

TEST(TSlidingDoorTest, SetTargetStateArrivesBeforeItReturns)
{
    auto clip = SlidingClip(100.0f, 0.0f);
    auto door = TSlidingDoor::Create(clip, {}, TDoorBase::kOpen);
    EXPECT_EQ(PictureX(clip), 100.0f);
    door->SetTargetState(TDoorBase::kClosed);
    EXPECT_EQ(door->GetState(), TDoorBase::kClosed);
    EXPECT_EQ(PictureX(clip), 0.0f);
    EXPECT_EQ(door->GetCommandCount(), 0u);
    // A moving state counts as its end state: asking for kOpening leaves the door fully open.
    door->SetTargetState(TDoorBase::kOpening);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpen);
    EXPECT_EQ(PictureX(clip), 100.0f);

    // Behind another command the door first serves that one.
    door->QueueClose({});
    // The close is in front and unfinished, so this call only starts the closing and returns with
    // both commands still queued.
    door->SetTargetState(TDoorBase::kOpen);
    EXPECT_EQ(door->GetState(), TDoorBase::kClosing);
    EXPECT_EQ(door->GetCommandCount(), 2u);
}

TEST(TSlidingDoorTest, MarksInOnePlaceAndPicturesOffTheLine)
{
    auto same = SlidingClip(40.0f, 40.0f);
    auto door = TSlidingDoor::Create(same, {}, TDoorBase::kClosed);
    door->QueueOpen({});
    // With a distance of zero the door arrives even when no time passes.
    door->Update(0.0f);
    EXPECT_EQ(door->GetState(), TDoorBase::kOpen);

    // The covered distance is measured from the start mark, and a picture off the line between the marks (here
    // the open mark moved after the door opened) is put back on it.
    auto clip = SlidingClip(100.0f, 0.0f);
    auto off = TSlidingDoor::Create(clip, {}, TDoorBase::kOpen);
    clip->FindChild("Open")->SetPosition(100.0f, 50.0f);
    off->SetSpeed(10.0f);
    off->QueueClose({});
    off->Update(0.1f);
    const Nimbo::NimboVector2 direction = Nimbo::NimboVector2(-100.0f, -50.0f).Normalize();
    // The picture stands at 100, 0, which is 50 from the moved mark at 100, 50; one step of 10 *
    // 0.1 adds 1, hence 51. The whole way is about 111.8, so the door is still closing, at about
    // 54.4, 27.2.
    const Nimbo::NimboVector2 expected = Nimbo::NimboVector2(100.0f, 50.0f) + 51.0f * direction;
    const Nimbo::NimboVector2 at = clip->FindChild("Image")->GetPosition();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_NEAR(at.y, expected.y, 1e-3f);
    EXPECT_EQ(off->GetState(), TDoorBase::kClosing);
}

// A callback that queues more work on the same door leaves it for the next update.
TEST(TSlidingDoorTest, CommandsQueuedByACallbackWaitForTheNextUpdate)
{
    auto clip = SlidingClip(100.0f, 0.0f);
    auto door = TSlidingDoor::Create(clip, {}, TDoorBase::kClosed);
    std::vector<std::string> events;
    door->QueueOpen([&] {
        events.push_back("opened");
        door->QueueOpen([&] { events.push_back("open again"); });
        door->QueueClose([&] { events.push_back("closed"); });
    });
    door->Update(1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"opened"}));
    EXPECT_EQ(door->GetCommandCount(), 2u);
    // The door is already open, so the first command finishes without any time; the close behind
    // it has the other direction and stays queued.
    door->Update(0.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "open again"}));
    door->Update(1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "open again", "closed"}));
    EXPECT_TRUE(door->IsClosed());
}

} // namespace
