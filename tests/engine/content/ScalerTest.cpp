/*
 * Checks that a scaler's matrix follows 1 + amplitude * sin(speed * time) on each axis, and how
 * damping, resetting and disabling change that. The x scale is read from m[0] and the y scale from
 * m[4].
 */
#include "engine/content/Scaler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

TEST(Scaler, PulsesAroundOneByItsAmplitude)
{
    // As the scene makes it when only the speeds are given: amplitude 1, so between 0 and 2.
    Nimbo::TScaler scaler;
    scaler.amplitudeX = 1;
    scaler.amplitudeY = 1;
    scaler.speedX = kPi;
    scaler.speedY = kPi / 2;

    struct Case
    {
        float step, sx, sy;
    };
    // Steps accumulate, so the checks fall at 0.5, 1.5 and 2 seconds; x meets its peak, its trough
    // and then 1 again.
    const Case cases[] = {{0.5f, 2, 1 + std::sin(kPi / 4)}, {1, 0, 1 + std::sin(3 * kPi / 4)}, {0.5f, 1, 1}};
    for (const Case& c : cases) {
        scaler.Update(c.step);
        EXPECT_NEAR(scaler.GetMatrix().m[0], c.sx, 1e-4) << scaler.time;
        EXPECT_NEAR(scaler.GetMatrix().m[4], c.sy, 1e-4) << scaler.time;
    }
}

TEST(Scaler, DampingShrinksTheAmplitudeEachHundredthOfASecondUntilItStops)
{
    Nimbo::TScaler scaler;
    scaler.amplitudeX = 2;
    scaler.speedX = 1;
    scaler.SetDampingX(0.01f);
    scaler.Update(0.01f);
    // The factor is 1 - damping * step * 100: 0.99 for this step, 0.98 for the next, twice as
    // long.
    EXPECT_FLOAT_EQ(scaler.amplitudeX, 2 * 0.99f);
    scaler.Update(0.02f);
    EXPECT_FLOAT_EQ(scaler.amplitudeX, 2 * 0.99f * 0.98f);
    int updates = 0;
    while (scaler.amplitudeX != 0 && updates < 1000) {
        scaler.Update(0.01f);
        ++updates;
        // The amplitude drops from at least 0.5 straight to 0, after roughly 135 updates here; the
        // cap of 1000 keeps a failure from looping forever.
        if (scaler.amplitudeX != 0) {
            ASSERT_GE(scaler.amplitudeX, 0.5f);
        }
    }
    EXPECT_LT(updates, 1000);
    EXPECT_FLOAT_EQ(scaler.GetMatrix().m[0], 1);

    // Under 0.5 it stops in the first damped update.
    Nimbo::TScaler small;
    small.amplitudeY = 0.2f;
    small.speedY = 3;
    small.SetDampingY(0.1f);
    small.Update(0.01f);
    EXPECT_EQ(small.amplitudeY, 0);
    // The scale is exactly 1 because the amplitude is cleared before the matrix is computed.
    EXPECT_FLOAT_EQ(small.GetMatrix().m[4], 1);
}

TEST(Scaler, ResetStopsItAndDisablingFreezesIt)
{
    Nimbo::TScaler scaler;
    scaler.amplitudeX = 1;
    scaler.speedX = kPi;
    scaler.Update(0.5f);
    scaler.enabled = false;
    scaler.Update(0.5f);
    EXPECT_NEAR(scaler.GetMatrix().m[0], 2, 1e-4);
    EXPECT_FLOAT_EQ(scaler.time, 0.5f);

    scaler.enabled = true;
    scaler.Reset();
    scaler.Update(0.25f);
    EXPECT_EQ(scaler.amplitudeX, 0);
    // Reset also rewinds the time, otherwise this would be 0.75.
    EXPECT_FLOAT_EQ(scaler.time, 0.25f);
    EXPECT_FLOAT_EQ(scaler.GetMatrix().m[0], 1);

    Nimbo::TScaler clamped;
    clamped.SetDampingX(3);
    clamped.SetDampingY(-1);
    EXPECT_EQ(clamped.GetDampingX(), 1);
    EXPECT_EQ(clamped.GetDampingY(), 0);
}
