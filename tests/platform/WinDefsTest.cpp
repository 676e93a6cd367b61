/*
 * Checks that packing and unpacking message words keeps their value, sign and order.
 */
#include "platform/WinDefs.h"

#include <gtest/gtest.h>

using namespace Nimbo::Win;

TEST(WinDefs, MousePositionsStaySignedThroughLParam)
{
    // The last pair holds both ends of the signed 16-bit range.
    struct Case
    {
        int x, y;
    } cases[] = {{0, 0}, {1023, 767}, {-5, 10}, {10, -300}, {-32768, 32767}};
    for (const auto& c : cases) {
        LPARAM l = MakeLParam(c.x, c.y);
        EXPECT_EQ(GetXParam(l), c.x);
        EXPECT_EQ(GetYParam(l), c.y);
    }
}

TEST(WinDefs, WordHalves)
{
    EXPECT_EQ(LoWord(0x12345678u), 0x5678);
    EXPECT_EQ(HiWord(0x12345678u), 0x1234);
}
