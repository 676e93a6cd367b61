/*
 * Builds two rooms from one small level and checks what THotelRoom reads from clips, graph nodes
 * and its record, and how it then drives its sub-clips. One room has a record and many optional
 * sub-clips, the other little more than a door, so most behaviours are tested both with their clip
 * and without it. Occupants change the room's colour, match count and multiplier clip, while
 * requests add and remove icons and play particles that the test screen records by name. Time
 * passes only through the room's Update calls, which is why the progress bar tests can count
 * frames exactly.
 */
#include "Game/HotelRoom.h"

#include "Common/Customer.h"
#include "Game/HotelDoor.h"
#include "Game/HotelProgressBar.h"
#include "Game/HotelRequest.h"
#include "engine/content/RectRenderable.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Nimbo::Clip;

// Room07: a red room for two with every sub-clip; Room08: a door alone, no record and a node without a floor.
const char* const kVariables = R"(<struct name="HotelRoom07Cfg" Color="red" Capacity="2"/>)";
// The Food request is a clip with a hidden layer inside, while the laundry requests are plain
// rectangles, so only Food can serve the hidden layer checks.
const char* const kLibrary = R"(<clip name="Items">
  <clip name="Food"><FilledRect name="Item" width="8" height="8"/>
    <clip name="Request"><FilledRect name="Icon" width="8" height="8"/><clip name="HiddenLayer" visible="false"/></clip></clip>
  <clip name="LaundrySpecial"><FilledRect name="Item" width="8" height="8"/><FilledRect name="Request" width="8" height="8"/></clip>
  <clip name="Laundry"><FilledRect name="Item" width="8" height="8"/><FilledRect name="Request" width="8" height="8"/></clip>
</clip>)";
// The multipliers start out wrong on purpose for the build check: X1 is hidden, X2 and X3 are
// shown. Node names carry the floor digits, node ids the role, and Room07Customer stands on a node
// of its own.
const char* const kRoot = R"(<clip name="Room07" transx="100" transy="100">
  <Image name="Image" Path="DOOR"/>
  <FilledRect name="Frame" width="10" height="10"/>
  <Image name="DND" Path="DOOR"/>
  <clip name="Request"><FilledRect name="Background" width="30" height="30"/><clip name="Bubble1"/><clip name="Bubble2"/></clip>
  <clip name="SecondRequest"/>
  <clip name="ProgressBar"><clip name="Progress"><FilledRect name="Bar" width="50" height="6"/></clip>
    <Image name="Icon" Path="DOOR"/></clip>
  <clip name="Item"/>
  <clip name="Health"/>
  <clip name="Plates"><clip name="Icon"/><clip name="Item"/><clip name="Request"/></clip>
  <clip name="TrapDeny"/><clip name="SignDnd"/><clip name="ZzzParticle"/>
  <clip name="Multipliers"><clip name="X1" visible="false"/><clip name="X2"/><clip name="X3"/></clip>
  <clip name="Flowers" visible="false"/>
  <clip name="Star00"/><clip name="Star01" visible="false"/><clip name="Star02"/>
</clip>
<clip name="Room08"><Image name="Image" Path="DOOR"/></clip>
<clip name="RoomAB"/>
<graph name="Walk">
  <node name="Floor01Room07" id="Room07Def" transx="100" transy="100"/>
  <node name="Floor01Door07" id="Room07Customer" transx="90" transy="100"/>
  <node name="FloorXXRoom08" id="Room08Def" transx="300" transy="100"/>
</graph>)";

class THotelRoomTest : public HotelTest::HotelObjectTest
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, since game, config and the clip and node lookups used
        // below belong to it.
        HotelObjectTest::SetUp();
        LoadLevel(kVariables, kRoot, kLibrary);
        room = THotelRoom::Create(game, Find("Room07"), config->FindRoomConfig("HotelRoom07"));
        // No record exists under this name, so the bare room shows the defaults. Should either
        // room fail to build, the assertion below keeps the test body from running.
        bare = THotelRoom::Create(game, Find("Room08"), config->FindRoomConfig("HotelRoom08"));
        ASSERT_TRUE(room && bare);
    }
    std::shared_ptr<TCustomer> Guest(int color)
    {
        auto guest = std::make_shared<TCustomer>();
        guest->SetColor(TColorKind(color));
        // A request does not keep its customer alive, so the fixture holds on to every guest it
        // hands out. Without this the guest made inside Request would be gone as soon as that call
        // returned.
        guests.push_back(guest);
        return guest;
    }
    // The indices of the shown multiplier clips.
    std::vector<int> ShownMultipliers() const
    {
        // Returning all shown indices lets one comparison prove two things: {1} means that clip 1
        // is shown and that the others are hidden.
        std::vector<int> shown;
        for (size_t i = 0; i < room->GetMultiplierClips().size(); ++i)
            if (room->GetMultiplierClips()[i]->IsVisible())
                shown.push_back(static_cast<int>(i));
        return shown;
    }
    Nimbo::Color FrameColor() const
    {
        // Reads the colour that reaches the rectangle, not one set on it directly. Frame must hold
        // a rectangle, because the result of the cast is used without a check.
        return std::dynamic_pointer_cast<Nimbo::TRectRenderable>(Find("Room07.Frame")->GetContent())
            ->GetInheritedColor();
    }
    std::shared_ptr<THotelRequest> Request(int kind)
    {
        return THotelRequest::CreateWithNewItem(game, Guest(0), kind, 0.0f);
    }

    std::shared_ptr<THotelRoom> room;
    std::shared_ptr<THotelRoom> bare;
    std::vector<std::shared_ptr<TCustomer>> guests;
};

TEST_F(THotelRoomTest, TheBuildReadsNumberFloorRecordAndSubClips)
{
    EXPECT_EQ(room->GetNumber(), 7);
    EXPECT_EQ(room->GetFloor(), 1);
    EXPECT_EQ(room->GetCapacity(), 2);
    EXPECT_EQ(room->GetColorKind().Get(), TColorKind::kRed);
    ASSERT_TRUE(room->GetHotelDoor());
    EXPECT_TRUE(room->GetHotelDoor()->IsClosed());
    EXPECT_EQ(FrameColor().r, 220) << "the door frame shows the configured colour";
    EXPECT_EQ(room->GetDefinitionNode(), Node("Floor01Room07"));
    // The customer node is found by its id, Room07Customer, and not by its name, which speaks of a
    // door.
    EXPECT_EQ(room->FindCustomerNode(), Node("Floor01Door07"));

    ASSERT_EQ(room->GetBubbleTemplates().size(), 2u);
    EXPECT_FALSE(Find("Room07.Request.Bubble1")->IsVisible());
    EXPECT_FALSE(Find("Room07.Request.Bubble2")->IsVisible());
    EXPECT_TRUE(Find("Room07.Request.Background")->IsVisible());
    ASSERT_TRUE(room->GetProgressBar());
    EXPECT_FALSE(room->GetProgressBar()->IsVisible());
    for (const char* sign : {"TrapDeny", "SignDnd", "ZzzParticle"})
        EXPECT_FALSE(Find(std::string("Room07.") + sign)->IsVisible()) << sign;
    EXPECT_FALSE(room->GetHotelDoor()->GetDndClip()->IsVisible());
    // The markup shows X2 and X3 and hides X1, so {0} can only come from the build itself.
    EXPECT_EQ(ShownMultipliers(), std::vector<int>{0});
    EXPECT_EQ(room->GetBackItemClip(), room->GetItemClip()) << "no BackItem: the item clip";
    EXPECT_EQ(room->GetParticleClip(), Find("Room07")) << "no Particle: the room clip";
    EXPECT_EQ(room->GetPlatesRequestClip(), Find("Room07.Plates.Request"));

    // No record: white and for one guest; a node name without floor digits reads as no floor.
    EXPECT_EQ(bare->GetNumber(), 8);
    EXPECT_EQ(bare->GetCapacity(), 1);
    EXPECT_EQ(bare->GetColorKind().Get(), TColorKind::kWhite);
    EXPECT_EQ(bare->GetFloor(), -1);
    EXPECT_EQ(bare->GetFloor(), -1);
    EXPECT_EQ(bare->FindCustomerNode(), Node("FloorXXRoom08")) << "falls back to the room's Def node";
    EXPECT_FALSE(bare->GetProgressBar());
    EXPECT_FALSE(bare->GetRequestClip());

    // RoomAB has no digits to read a number from. A room without a number is refused with an
    // exception instead of getting a default, unlike a room without a floor or record.
    EXPECT_THROW(THotelRoom::Create(game, Find("RoomAB"), nullptr), std::invalid_argument);
}

TEST_F(THotelRoomTest, GuestsOfTheRoomColourCountUpAndAnotherColourRepaintsTheRoom)
{
    // A red room with three multiplier clips: four red guests count 1, 2, 3, 3 and show clips 1, 2, 2, 2.
    const int redCounts[] = {1, 2, 3, 3};
    const int redShown[] = {1, 2, 2, 2};
    for (int i = 0; i < 4; ++i) {
        // The count stops at 3 but the last clip has index 2, so the counts 2 and 3 both show clip
        // 2.
        room->SetOccupant(Guest(TColorKind::kRed));
        EXPECT_EQ(room->GetColorMatchCount(), redCounts[i]);
        EXPECT_EQ(ShownMultipliers(), std::vector<int>{redShown[i]});
        EXPECT_TRUE(room->GetHotelDoor()->GetDndClip()->IsVisible());
    }
    // A blue guest repaints room and frame and restarts at 0; three more blue ones count 1, 2, 3.
    room->SetOccupant(Guest(TColorKind::kBlue));
    EXPECT_EQ(room->GetColorKind().Get(), TColorKind::kBlue);
    EXPECT_EQ(FrameColor().b, 190);
    EXPECT_EQ(room->GetColorMatchCount(), 0);
    EXPECT_EQ(ShownMultipliers(), std::vector<int>{0});
    // The guest before this one changed the colour and counted 0; this one finds the room already
    // blue and is the first match.
    room->SetOccupant(Guest(TColorKind::kBlue));
    EXPECT_EQ(room->GetColorMatchCount(), 1);

    // Leaving keeps colour and count; the next guest of the colour goes on counting.
    room->SetOccupant(nullptr);
    EXPECT_FALSE(room->GetOccupant());
    EXPECT_FALSE(room->GetHotelDoor()->GetDndClip()->IsVisible());
    EXPECT_EQ(room->GetColorKind().Get(), TColorKind::kBlue);
    EXPECT_EQ(room->GetColorMatchCount(), 1);
    auto next = Guest(TColorKind::kBlue);
    room->SetOccupant(next);
    EXPECT_EQ(room->GetOccupant(), next);
    EXPECT_EQ(room->GetColorMatchCount(), 2);

    // Without multiplier clips a match counts nothing.
    bare->SetOccupant(Guest(TColorKind::kWhite));
    EXPECT_EQ(bare->GetColorMatchCount(), 0);
}

TEST_F(THotelRoomTest, TheProgressBarCompletesOnceAfterItsDuration)
{
    int runs = 0;
    // The two durations lie on both sides of a limit: 0.005 s is too short to be filled step by
    // step, 2 s is filled over many frames.
    room->StartProgressBar(0.005f, [&runs] { ++runs; });
    EXPECT_TRUE(room->GetProgressBar()->IsVisible());
    room->Update(1.0f / 60.0f);
    EXPECT_EQ(runs, 1) << "below 0.01 s completes at the next update";

    runs = 0;
    room->StartProgressBar(2.0f, [&runs] { ++runs; });
    int completedAt = 0;
    // The loop goes on well past the end of the bar, so a callback that ran again would raise runs
    // to 2 and fail the check below.
    for (int frame = 1; frame <= 200; ++frame) {
        room->Update(1.0f / 60.0f);
        if (runs == 1 && completedAt == 0)
            completedAt = frame;
    }
    // Each frame adds 1/120 of the 2 s: after 118 frames the bar stands at about 0.983, after 119
    // at about 0.992.
    EXPECT_EQ(completedAt, 119) << "the first update above 0.99";
    EXPECT_EQ(runs, 1);
    // The bar completes slightly early but still ends at exactly 1, so it looks full.
    EXPECT_FLOAT_EQ(room->GetProgressBar()->GetProgress(), 1.0f);

    runs = 0;
    room->StartProgressBar(1.0f, [&runs] { ++runs; });
    room->Update(0.5f);
    room->HideProgressBar();
    EXPECT_FALSE(room->GetProgressBar()->IsVisible());
    // Half of the second is still open when the bar is hidden; these 10 s would be more than
    // enough to finish it.
    for (int frame = 0; frame < 100; ++frame)
        room->Update(0.1f);
    EXPECT_EQ(runs, 0) << "a hidden bar never completes";

    bare->StartProgressBar(0.0f, [&runs] { ++runs; });
    bare->Update(1.0f);
    EXPECT_EQ(runs, 0) << "no bar, no callback";
}

TEST_F(THotelRoomTest, RequestsShowTheirIconsAndLaundryInTheRoomWithTheirParticles)
{
    auto food = Request(3);
    room->ShowRequest(food, true);
    EXPECT_TRUE(Find("Room07.Request.Request"));
    EXPECT_EQ(Find("Room07.Item")->GetChildCount(), 0) << "food is no laundry";
    // The test screen keeps a list of the particles played, so its size tells how many there were
    // and its last entry which one.
    ASSERT_EQ(screen->particles.size(), 1u);
    EXPECT_EQ(screen->particles.back(), "_root.Room07.RequestParticle.NewRequestParticle");

    room->SetRequestHiddenLayer(food, true);
    EXPECT_TRUE(Find("Room07.Request.Request.HiddenLayer")->IsVisible());
    EXPECT_EQ(screen->particles.size(), 2u);
    room->SetRequestHiddenLayer(food, false);
    EXPECT_FALSE(Find("Room07.Request.Request.HiddenLayer")->IsVisible());
    EXPECT_EQ(screen->particles.size(), 2u) << "hiding plays nothing";

    room->RemoveRequest(food);
    EXPECT_FALSE(Find("Room07.Request.Request"));

    // Laundry shows in the room even without its bubble icon; the special laundry has its own particle.
    auto laundry = Request(9);
    // The second argument decides only about the icon in the bubble; the laundry goes into the
    // room's item clip either way.
    room->ShowRequest(laundry, false);
    EXPECT_FALSE(Find("Room07.Request.Request"));
    EXPECT_TRUE(Find("Room07.Item.Item"));
    EXPECT_EQ(screen->particles.back(), "_root.Room07.RequestParticle.NewRequestParticle");
    room->RemoveRequest(laundry);
    EXPECT_FALSE(Find("Room07.Item.Item"));
    auto special = Request(10);
    room->ShowRequest(special, true);
    EXPECT_EQ(screen->particles.back(), "_root.Room07.RequestParticle.NewLaundryParticle");
    EXPECT_TRUE(Find("Room07.Item.Item"));

    // The same request can be shown again after its removal, this time in the clip for second
    // requests, which is filled and emptied apart from the first.
    room->AddSecondRequest(food);
    EXPECT_TRUE(Find("Room07.SecondRequest.Request"));
    room->RemoveSecondRequest(food);
    EXPECT_FALSE(Find("Room07.SecondRequest.Request"));

    // A room without a bubble shows nothing.
    const size_t played = screen->particles.size();
    // The room has no Request clip, so the call must neither add an icon nor play a particle. An
    // unchanged count proves the latter.
    bare->ShowRequest(food, true);
    bare->RemoveRequest(food);
    EXPECT_EQ(screen->particles.size(), played);
}

TEST_F(THotelRoomTest, SignsFlowersAndStarsFollowTheirClips)
{
    room->SetDoNotDisturbSignVisible(true);
    EXPECT_TRUE(room->IsDoNotDisturbSignVisible());
    room->SetTrapDenyVisible(true);
    EXPECT_TRUE(room->IsTrapDenyVisible());
    room->SetTrapDenyVisible(false);
    EXPECT_FALSE(room->IsTrapDenyVisible());
    room->SetZzzParticleVisible(true);
    EXPECT_TRUE(Find("Room07.ZzzParticle")->IsVisible());
    room->SetFlowersVisible(true);
    EXPECT_TRUE(room->HasFlowers());
    EXPECT_TRUE(Find("Room07.Flowers")->IsVisible());

    // Star01 is hidden in the markup. The search passes over the gap and goes on to Star02, and
    // the stars come back in the order of their numbers.
    const auto stars = room->GetVisibleStars();
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[0], Find("Room07.Star00"));
    EXPECT_EQ(stars[1], Find("Room07.Star02"));
    EXPECT_EQ(room->CountVisibleStars(), 2);

    // A room without these clips answers false and 0.
    bare->SetDoNotDisturbSignVisible(true);
    EXPECT_FALSE(bare->IsDoNotDisturbSignVisible());
    // The flowers are remembered by the room itself, so the answer is true even without a Flowers
    // clip, whereas the sign above is read from its clip and stays false.
    bare->SetFlowersVisible(true);
    EXPECT_TRUE(bare->HasFlowers());
    EXPECT_EQ(bare->CountVisibleStars(), 0);

    auto hit = Guest(0);
    // A newly made guest does not count as hit, and a null guest is answered with false as well.
    EXPECT_FALSE(THotelRoom::IsCharacterHit(hit));
    EXPECT_FALSE(THotelRoom::IsCharacterHit(nullptr));
}

} // namespace
