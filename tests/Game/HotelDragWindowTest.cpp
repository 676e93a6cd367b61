// Check-in as a player does it: the demo level in a real window, guests pressed at the reception, dragged over the
// hotel with SDL pointer events (a frame runs between every two events) and let go over a room. The dragged guest
// follows the pointer while the frames run, a drop on a free room checks it in and it walks there, a drop on an
// occupied room or a focus lost in mid-drag puts it back at the reception. Frames are kept as
// "hotel_drag_*.png" in the build folder.
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRoom.h"
#include "engine/content/Clip.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/Game/HotelWindowTestSupport.h"

#include <cmath>

namespace {

// Demo level 0 (data/properties/level/Level_00.xml): room 1 (red) on the ground floor and room 2 (green) upstairs,
// each 160 x 120 around its centre.
constexpr int kRoom1X = 700, kRoom1Y = 540;
constexpr int kRoom2X = 700, kRoom2Y = 300;

class HotelDragWindowTest : public NimboTest::HotelWindowTest
{
protected:
    void SetUp() override
    {
        HotelWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Stage 1: no tutorial; a zombie (green) arrives at once and a vampire (red) 20 s later.
        hotel = StartPlaying(0, 1);
        ASSERT_TRUE(hotel);
    }
    void TearDown() override
    {
        hotel.reset();
        HotelWindowTest::TearDown();
    }

    // The next guest standing at the reception, waited for.
    std::shared_ptr<THotelCustomer> AwaitWaitingGuest(float seconds)
    {
        std::shared_ptr<THotelCustomer> found;
        run->RunUntil(
            [&] {
                for (const auto& guest : hotel->GetCustomers())
                    if (guest->GetState() == ARRIVAL && !guest->GetRoom() && !guest->IsWalking()) {
                        found = guest;
                        return true;
                    }
                return false;
            },
            seconds);
        return found;
    }
    static Nimbo::NimboVector2 At(const std::shared_ptr<THotelCustomer>& guest)
    {
        return guest->GetClip()->GetWorldPosition();
    }
    // A point on the guest's body: its clip stands at its feet.
    static int GrabX(const std::shared_ptr<THotelCustomer>& guest) { return static_cast<int>(At(guest).x); }
    static int GrabY(const std::shared_ptr<THotelCustomer>& guest) { return static_cast<int>(At(guest).y) - 30; }
    std::shared_ptr<THotelRoom> Room(int number) const { return hotel->GetRooms().at(number); }

    std::shared_ptr<THotelImpl> hotel;
};

TEST_F(HotelDragWindowTest, AGuestDraggedOntoAFreeRoomFollowsThePointerChecksInAndWalksThere)
{
    const auto guest = AwaitWaitingGuest(5.0f);
    ASSERT_TRUE(guest);
    const auto start = At(guest);
    run->Draw();
    const uint32_t doorBefore = Pixel(kRoom2X, kRoom2Y - 40);

    PressAndMove(GrabX(guest), GrabY(guest), kRoom2X, kRoom2Y);
    ASSERT_EQ(hotel->GetDraggedCustomer(), guest);
    EXPECT_TRUE(guest->IsHeld());
    // Frames ran between the moves and run on while the button is held: the guest stays under the pointer, as far
    // from it as where it was grabbed.
    run->Step();
    run->Step();
    EXPECT_NEAR(At(guest).x, kRoom2X, 1.0f);
    EXPECT_NEAR(At(guest).y, kRoom2Y + 30, 1.0f);
    run->Draw();
    Screenshot("drag_over_room");
    // The guest hangs on the drag layer, drawn over room 2's door where the pointer is.
    EXPECT_FALSE(Near(Pixel(kRoom2X, kRoom2Y - 40), doorBefore, 8))
        << std::hex << Pixel(kRoom2X, kRoom2Y - 40) << " " << doorBefore;

    Send({Button(false, kRoom2X, kRoom2Y)});
    EXPECT_EQ(guest->GetRoom(), Room(2));
    EXPECT_EQ(Room(2)->GetOccupant(), guest);
    EXPECT_EQ(guest->GetState(), TO_ROOM);
    EXPECT_FALSE(guest->IsHeld());
    EXPECT_FALSE(hotel->GetDraggedCustomer());
    // Green guest, green room: the colour match pays 20.
    EXPECT_EQ(hotel->GetTotalPoints(), 20);
    // It sets out from its place at the reception, not from where it was let go.
    EXPECT_LT(std::fabs(At(guest).x - start.x), 40.0f);

    ASSERT_TRUE(run->RunUntil([&] { return guest->GetState() == IN_ROOM || guest->GetState() == REQUEST; }, 30.0f))
        << "the guest never reached its room; state " << guest->GetState();
    run->Draw();
    Screenshot("drag_checked_in");
}

TEST_F(HotelDragWindowTest, OccupiedRoomsAndALostReleasePutTheGuestBackAtTheReception)
{
    const auto first = AwaitWaitingGuest(5.0f);
    ASSERT_TRUE(first);
    PressAndMove(GrabX(first), GrabY(first), kRoom2X, kRoom2Y);
    Send({Button(false, kRoom2X, kRoom2Y)});
    ASSERT_EQ(first->GetRoom(), Room(2));

    const auto guest = AwaitWaitingGuest(25.0f);
    ASSERT_TRUE(guest);
    const auto start = At(guest);
    const auto expectBack = [&](const char* why) {
        EXPECT_EQ(guest->GetState(), ARRIVAL) << why;
        EXPECT_FALSE(guest->GetRoom()) << why;
        EXPECT_FALSE(guest->IsHeld()) << why;
        EXPECT_FALSE(hotel->GetDraggedCustomer()) << why;
        EXPECT_NEAR(At(guest).x, start.x, 0.5f) << why;
        EXPECT_NEAR(At(guest).y, start.y, 0.5f) << why;
        EXPECT_EQ(hotel->GetTotalPoints(), 20) << why;
    };

    // Room 2 is taken: it shows its sign while the drag lasts and refuses the guest.
    PressAndMove(GrabX(guest), GrabY(guest), kRoom2X, kRoom2Y);
    ASSERT_EQ(hotel->GetDraggedCustomer(), guest);
    EXPECT_TRUE(Room(2)->IsDoNotDisturbSignVisible());
    EXPECT_FALSE(Room(1)->IsDoNotDisturbSignVisible());
    Send({Button(false, kRoom2X, kRoom2Y)});
    expectBack("occupied room");
    EXPECT_FALSE(Room(2)->IsDoNotDisturbSignVisible());

    // The window loses the focus in mid-drag (the game hears of it as the main loop tells it): the guest goes back
    // at once, before any release, and the level pauses. The release that comes later over the free room finds no
    // drag.
    PressAndMove(GrabX(guest), GrabY(guest), kRoom1X, kRoom1Y);
    ASSERT_EQ(hotel->GetDraggedCustomer(), guest);
    run->GetApplication()->SetActive(false);
    expectBack("focus lost");
    run->Step();
    const auto menus = run->GetApplication()->GetMenuManager();
    EXPECT_EQ(menus->GetTopScreenId(), ID_IN_GAME);
    Send({Button(false, kRoom1X, kRoom1Y)});
    expectBack("late release");
    menus->ShowDialog(ID_BACK);
    run->GetApplication()->SetActive(true);
    run->Step();
    Send({Motion(kRoom1X + 20, kRoom1Y)});
    expectBack("pointer moved after the focus came back");

    // A drag of its own takes it to the free room 1, red as the vampire: 20 more.
    PressAndMove(GrabX(guest), GrabY(guest), kRoom1X, kRoom1Y);
    Send({Button(false, kRoom1X, kRoom1Y)});
    EXPECT_EQ(guest->GetRoom(), Room(1));
    EXPECT_EQ(hotel->GetTotalPoints(), 40);
}

} // namespace
