/*
 * Checks Stopwatch against a fake clock that moves when a test advances it, so elapsed times can
 * be compared with exact values.
 */
#include "engine/core/Stopwatch.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

struct StopwatchTest : ::testing::Test
{
    // A start other than zero would expose a watch that reports the clock's reading instead of a
    // difference.
    Platform::FakeClock clock{5000};
    void SetUp() override { Platform::SetSystemClock(&clock); }
    void TearDown() override { Platform::SetSystemClock(nullptr); }
};

} // namespace

TEST_F(StopwatchTest, MeasuresWhileRunningAndKeepsTheFirstStop)
{
    Stopwatch watch;
    watch.Start();
    clock.AdvanceMicros(1500);
    watch.UpdateElapsed();
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 1.5);
    EXPECT_TRUE(watch.IsRunning());
    clock.AdvanceMicros(250);
    watch.Stop();
    // 1500 and 250 microseconds since the single Start make 1.75 ms, so UpdateElapsed did not
    // restart the measurement.
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 1.75);
    clock.AdvanceMs(40);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 1.75);
    EXPECT_FALSE(watch.IsRunning());
}

TEST_F(StopwatchTest, ResetClearsAndRestartMeasuresAfresh)
{
    Stopwatch watch;
    watch.Start();
    clock.AdvanceMs(3);
    watch.Stop();
    watch.Reset();
    EXPECT_EQ(watch.GetElapsedMs(), 0.0);
    EXPECT_FALSE(watch.IsRunning());
    watch.Start();
    clock.AdvanceMs(2);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 2.0);
}
