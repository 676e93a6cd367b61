// The sleepwalker as a player meets it: the special guests' hotel in a real window, the sleepwalker checked in by a
// drag with SDL pointer events (a frame runs between every two events), then, once it wanders its floor, the pointer
// moved over it and a click on it. The guest stays on show under the pointer and the click sends the player to
// catch it, after which it walks home. Frames are kept as "hotel_sleepwalker_*.png" in the build folder.
#include "Common/Item.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"

#include "tests/Game/HotelWindowTestSupport.h"

#include <string>

namespace {

// The special guests' hotel (tests/fixtures/levels/special_requests, played as level 2): rooms 1 and 2 on the ground
// floor, their walls (and level buttons) from x 280 to 480 and 520 to 720, the floor at y 600; the ground floor's
// sleepwalk nodes stand at x 500 and 750, in the gap between the two rooms and beyond room 2, where pointer events
// reach the game screen.
constexpr int kRoom1DropX = 380, kRoom1DropY = 505;
// An empty spot of the wall to the left of the ground floor's rooms.
constexpr int kEmptyX = 10, kEmptyY = 450;

bool OverARoomButton(int x) { return (x >= 270 && x <= 490) || (x >= 510 && x <= 730); }

class HotelSleepwalkerWindowTest : public NimboTest::HotelWindowTest
{
protected:
    void SetUp() override
    {
        HotelWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        levelFolder = std::string(NIMBO_FIXTURES_DIR) + "/levels/special_requests";
        hotel = StartPlaying(2, 0);
        ASSERT_TRUE(hotel);
    }
    void TearDown() override
    {
        hotel.reset();
        HotelWindowTest::TearDown();
    }

    // The guest of the record once it stands at the reception.
    std::shared_ptr<THotelCustomer> AwaitAtReception(const std::string& record, float seconds)
    {
        std::shared_ptr<THotelCustomer> found;
        run->RunUntil(
            [&] {
                for (const auto& guest : hotel->GetCustomers())
                    if (guest->GetState() == ARRIVAL && !guest->GetRoom() && !guest->IsWalking() &&
                        guest->GetConfig() && guest->GetConfig()->GetName() == record)
                        found = guest;
                return found != nullptr;
            },
            seconds);
        return found;
    }
    // Makes way at the reception: the guest goes into the room as a drop there does it.
    bool PutInto(const std::string& record, int number)
    {
        const auto guest = AwaitAtReception(record, 60.0f);
        if (!guest)
            return false;
        const auto room = hotel->GetRooms().at(number);
        guest->AssignRoom(room);
        room->SetOccupant(guest);
        guest->MoveToPlace();
        return true;
    }
    static int CurrentKind(const std::shared_ptr<THotelCustomer>& guest)
    {
        const auto request = guest->GetCurrentRequest();
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    // A point on the guest's body: its clip stands at its feet.
    static int BodyX(const std::shared_ptr<THotelCustomer>& guest)
    {
        return static_cast<int>(guest->GetClip()->GetWorldPosition().x);
    }
    static int BodyY(const std::shared_ptr<THotelCustomer>& guest)
    {
        return static_cast<int>(guest->GetClip()->GetWorldPosition().y) - 30;
    }
    // Runs frames until the wandering guest stands where the game screen gets the pointer.
    bool AwaitOffTheButtons(const std::shared_ptr<THotelCustomer>& guest)
    {
        return run->RunUntil([&] { return !OverARoomButton(BodyX(guest)); }, 20.0f);
    }

    std::shared_ptr<THotelImpl> hotel;
};

TEST_F(HotelSleepwalkerWindowTest, TheSleepwalkerStaysOnShowUnderThePointerAndAClickCatchesIt)
{
    ASSERT_TRUE(PutInto("ClientSleeper", 2));
    ASSERT_TRUE(PutInto("ClientSlob", 3));
    ASSERT_TRUE(PutInto("ClientWerewolf", 4));
    const auto walker = AwaitAtReception("ClientSleepwalker", 90.0f);
    ASSERT_TRUE(walker);

    // Checked in as a player does it: pressed at the reception, dragged onto room 1 and let go there.
    PressAndMove(BodyX(walker), BodyY(walker), kRoom1DropX, kRoom1DropY);
    ASSERT_EQ(hotel->GetDraggedCustomer(), walker);
    Send({Button(false, kRoom1DropX, kRoom1DropY)});
    ASSERT_EQ(walker->GetRoom(), hotel->GetRooms().at(1));
    EXPECT_FALSE(walker->IsDragged()) << "a guest that has its room is no pick-up candidate any more";

    ASSERT_TRUE(run->RunUntil([&] { return walker->GetState() == SPECIAL && walker->IsWalking(); }, 60.0f));
    ASSERT_EQ(CurrentKind(walker), kRequestSleepwalk);
    // It walks in its sleepwalking pose (the "Sleepwalk" variant of its walk).
    ASSERT_EQ(walker->GetAction(), TCharacter::kWalk);

    // The pointer follows the sleepwalker over the floor for a while; it stays on show all along (walking, or idle
    // for a frame at a node) and goes on walking.
    ASSERT_TRUE(AwaitOffTheButtons(walker));
    for (int frame = 0; frame < 20 && !OverARoomButton(BodyX(walker)); ++frame) {
        Send({Motion(BodyX(walker), BodyY(walker))});
        ASSERT_NE(walker->GetAction(), TCharacter::kNone) << "frame " << frame;
    }
    EXPECT_TRUE(walker->GetAnimation() && walker->GetAnimation()->IsVisible());
    const int seen = BodyX(walker);
    EXPECT_TRUE(run->RunUntil([&] { return BodyX(walker) != seen; }, 1.0f)) << "it stopped at " << seen;
    run->Draw();
    Screenshot("sleepwalker_under_pointer");
    EXPECT_FALSE(Near(Pixel(BodyX(walker), BodyY(walker)), Pixel(kEmptyX, kEmptyY), 8))
        << "the sleepwalker is drawn where the pointer is";

    // A click on it queues the player's errand to it; the player walks there and wakes it, and it goes home.
    ASSERT_TRUE(AwaitOffTheButtons(walker));
    const int x = BodyX(walker);
    const int y = BodyY(walker);
    Send({Motion(x, y)});
    Send({Button(true, x, y)});
    Send({Button(false, x, y)});
    ASSERT_EQ(hotel->GetActions()->size(), 1u);
    EXPECT_EQ(hotel->GetActions()->front()->name.rfind("CustomerAt", 0), 0u) << hotel->GetActions()->front()->name;
    ASSERT_TRUE(run->RunUntil([&] { return CurrentKind(walker) != kRequestSleepwalk; }, 30.0f))
        << "the player never caught it";
    EXPECT_FALSE(walker->HasHitAreas());
    ASSERT_TRUE(run->RunUntil([&] { return walker->GetState() == IN_ROOM; }, 30.0f)) << "it walks home";
    run->Draw();
    Screenshot("sleepwalker_home");
}

} // namespace
