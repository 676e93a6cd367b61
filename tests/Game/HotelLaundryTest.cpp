// The laundry counter, headless on the demo level: washing pays the base points times the running laundry combo,
// a player without washing refuses, and the upgrade shop's silent wash removes the washing without points.
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

namespace {

class HotelLaundryTest : public NimboTest::HeadlessLevelTest
{
protected:
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
};

} // namespace

TEST_F(HotelLaundryTest, EachPieceRaisesTheLaundryComboAndTheSilentWashPaysNothing)
{
    Murkwell::THeadlessOptions options;
    options.stage = 1;
    ASSERT_TRUE(StartDemo(options));
    const auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    const auto player = hotel->GetHotelPlayer();
    ASSERT_TRUE(player->PickUpKind(9));
    ASSERT_TRUE(player->PickUpKind(10));
    const int before = player->GetPoints();
    hotel->DoLaundry(false);
    EXPECT_EQ(player->GetPoints() - before, 10 + 20) << "the second piece counts twice";
    EXPECT_FALSE(player->HasItemOfKind(9));
    EXPECT_FALSE(player->HasItemOfKind(10));

    ASSERT_TRUE(player->PickUpKind(9));
    hotel->DoLaundry(false);
    EXPECT_EQ(player->GetPoints() - before, 10 + 20 + 30) << "the combo runs on";

    ASSERT_TRUE(player->PickUpKind(9));
    const int points = player->GetPoints();
    hotel->DoLaundry(true);
    EXPECT_EQ(player->GetPoints(), points);
    EXPECT_FALSE(player->HasItemOfKind(9));
}
