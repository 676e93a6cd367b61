/*
 * Drives rotators through timed updates and checks the angle, speed and damping they end with,
 * together with the matrix the updates leave behind. Poses are compared by where that matrix sends
 * the point (1, 0). Each test builds its own rotators, so no state passes between tests.
 */
#include "engine/content/Rotator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Where the modifier's matrix takes the point (1, 0).
Nimbo::NimboVector2 XAxis(const Nimbo::TTransModifer& modifier)
{
    return modifier.GetMatrix().TransformPoint({1, 0});
}

} // namespace

TEST(Rotator, TurnsAtItsSpeedInDegreesPerSecond)
{
    Nimbo::TRotator rotator;
    rotator.speed = 90;
    for (int i = 0; i < 60; ++i)
        rotator.Update(1.0f / 60);
    // Sixty steps at 90 degrees per second add up to 90, and a positive angle turns (1, 0) towards
    // negative y.
    EXPECT_NEAR(rotator.angle, 90, 1e-3);
    EXPECT_NEAR(XAxis(rotator).x, 0, 1e-4);
    EXPECT_NEAR(XAxis(rotator).y, -1, 1e-4);

    // The angle is not wrapped; a zero step leaves it and recomputes the matrix.
    rotator.Update(4);
    EXPECT_NEAR(rotator.angle, 450, 1e-3);
    rotator.Reset();
    EXPECT_NEAR(XAxis(rotator).y, -1, 1e-4); // the matrix waits for the next update
    rotator.Update(0);
    EXPECT_FLOAT_EQ(XAxis(rotator).x, 1);
}

TEST(Rotator, DampedSpeedSettlesAtTheMinimumForGood)
{
    Nimbo::TRotator rotator;
    rotator.speed = 100;
    rotator.minSpeed = 20;
    rotator.SetDamping(0.5f);

    rotator.Update(1.0f / 60);
    // One step multiplies the speed by 1 - damping * step, here giving about 99.17.
    EXPECT_FLOAT_EQ(rotator.speed, 100 * (1 - 0.5f / 60));
    std::vector<float> speeds;
    for (int i = 0; i < 600; ++i) {
        rotator.Update(1.0f / 60);
        speeds.push_back(rotator.speed);
    }
    for (size_t i = 1; i < speeds.size(); ++i)
        ASSERT_LE(speeds[i], speeds[i - 1]);
    // Undisturbed decay would end near 0.65, so the minimum has replaced it, and exactly.
    EXPECT_EQ(speeds.back(), 20);
    EXPECT_EQ(rotator.GetDamping(), 0);
}

TEST(Rotator, SpeedsUnderTheSnapThresholdOrAboveTheMaximumAreReplaced)
{
    Nimbo::TRotator slow;
    slow.speed = 0.05f;
    slow.SetDamping(0.5f);
    slow.Update(1.0f / 60);
    EXPECT_EQ(slow.speed, 0);
    EXPECT_EQ(slow.GetDamping(), 0);

    // A negative damping speeds the rotation up until it meets the maximum.
    Nimbo::TRotator fast;
    fast.speed = 10;
    fast.maxSpeed = 50;
    fast.SetDamping(-2);
    for (int i = 0; i < 100; ++i)
        fast.Update(0.1f);
    // Each update multiplies by 1 + 2 * 0.1, so 10 passes 50 on the ninth.
    EXPECT_EQ(fast.speed, 50);
    EXPECT_EQ(fast.GetDamping(), 0);

    struct Case
    {
        float given, kept;
    };
    // Damping is held between -1000 and 1; values inside pass unchanged.
    for (const Case& c : {Case{5, 1}, Case{-2000, -1000}, Case{0.25f, 0.25f}}) {
        Nimbo::TRotator r;
        r.SetDamping(c.given);
        EXPECT_EQ(r.GetDamping(), c.kept) << c.given;
    }
}

TEST(Rotator, DisabledRotatorKeepsItsLastPose)
{
    Nimbo::TRotator rotator;
    rotator.speed = 90;
    rotator.Update(1);
    rotator.enabled = false;
    rotator.Update(1);
    EXPECT_FLOAT_EQ(rotator.angle, 90);
    EXPECT_NEAR(XAxis(rotator).y, -1, 1e-4);

    auto copy = rotator.Clone();
    EXPECT_NEAR(XAxis(*copy).y, -1, 1e-4);
    EXPECT_FLOAT_EQ(static_cast<Nimbo::TRotator&>(*copy).angle, 90);
}
