/*
 * Checks the real clock against lower bounds only, since a sleep may overrun, and the fake one
 * against exact values, also when installed as the system clock.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace Nimbo::Platform;

TEST(Clock, RealClockNeverGoesBackAndSleepsAtLeastTheTimeAsked)
{
    MonotonicClock clock;
    EXPECT_EQ(clock.CounterFrequency(), 1000000);
    std::uint64_t before = clock.MonotonicMs();
    std::int64_t counterBefore = clock.Counter();
    clock.SleepMs(2);
    EXPECT_GE(clock.MonotonicMs(), before + 2);
    EXPECT_GE(clock.Counter() - counterBefore, 2000);
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    FakeClock clock(100);
    EXPECT_EQ(clock.MonotonicMs(), 100u);
    clock.SleepMs(5);
    EXPECT_EQ(clock.MonotonicMs(), 105u);
    clock.AdvanceMicros(999);
    // 105 ms plus 999 microseconds is 105999 on the counter, still 105 in whole milliseconds.
    EXPECT_EQ(clock.MonotonicMs(), 105u);
    EXPECT_EQ(clock.Counter(), 105999);
    clock.SetMs(7);
    EXPECT_EQ(clock.MonotonicMs(), 7u);
}

TEST(Clock, InstalledClockReplacesTheRealOneUntilRemoved)
{
    FakeClock fake(42);
    SetSystemClock(&fake);
    EXPECT_EQ(SystemClock().MonotonicMs(), 42u);
    // Removed while the fake is still alive, so later callers never reach a destroyed object.
    SetSystemClock(nullptr);
    EXPECT_NE(&SystemClock(), static_cast<Clock*>(&fake));
}
