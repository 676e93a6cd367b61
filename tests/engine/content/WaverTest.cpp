/*
 * Steps TWaver by fixed times and checks the matrix and the amplitudes it ends up with. Update
 * advances the motion and shrinks the amplitudes by the damping, GetMatrix turns the current state
 * into an offset and a rotation, and a completion callback reports that the motion has ended. One
 * test drives the wave through a clip, so that the clip's position and scale enter the result, and
 * TScaler gets the same check for heavy damping.
 */
#include "engine/content/Scaler.h"
#include "engine/content/Waver.h"

#include "ClipTestSupport.h"
#include "engine/content/Clip.h"

#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

TEST(Waver, SwingsThenOffsetsInTheClipsOwnAxes)
{
    Nimbo::TWaver waver;
    // At a speed of pi/2, one unit of time brings the wave to its peak, sin(pi/2) = 1, so the
    // matrix shows the whole amplitudes 10, 5 and 30 degrees.
    waver.amplitudeX = 10;
    waver.speedX = kPi / 2;
    waver.amplitudeY = 5;
    waver.speedY = kPi / 2;
    waver.rotationAmplitude = 30;
    waver.rotationSpeed = kPi / 2;

    waver.Update(1);
    const Nimbo::Matrix3 m = waver.GetMatrix();
    // The rotation comes first, the offset after it, so the offset is not turned.
    EXPECT_NEAR(m.m[6], 10, 1e-4);
    EXPECT_NEAR(m.m[7], 5, 1e-4);
    EXPECT_NEAR(m.GetRotation(), 30 * kPi / 180, 1e-5);

    // On a clip scaled by 2 the wave's amplitude on screen doubles.
    RecordingGraphics graphics;
    auto clip = Nimbo::Clip::CreateDetached("flag");
    clip->SetContent(std::make_shared<ProbeContent>("flag", &graphics));
    clip->SetPosition(100, 100);
    clip->SetScale(2, 2);
    auto wave = std::make_shared<Nimbo::TWaver>();
    wave->amplitudeX = 10;
    wave->speedX = kPi / 2;
    clip->SetTransModifier(wave);
    clip->Update(1);
    clip->Draw(graphics);
    ASSERT_EQ(graphics.calls.size(), 1u);
    // The clip sits at 100 and its scale of 2 also stretches the wave's offset: 100 + 2 * 10 =
    // 120. No Y amplitude was set, so Y stays at 100.
    EXPECT_NEAR(graphics.calls[0].matrix.m[6], 120, 1e-3);
    EXPECT_NEAR(graphics.calls[0].matrix.m[7], 100, 1e-3);
}

TEST(Waver, CompletionCallbackRunsOnceWhenTheMotionHasDiedOut)
{
    int calls = 0;
    Nimbo::TWaver still;
    still.SetCompletionCallback([&] { ++calls; });
    still.Update(0.01f);
    still.Update(0.01f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(still.HasCompletionCallback());

    calls = 0;
    Nimbo::TWaver waver;
    waver.amplitudeX = 8;
    waver.speedX = 4;
    waver.rotationAmplitude = 2;
    waver.rotationSpeed = 4;
    waver.SetDampingX(0.02f);
    waver.SetRotationDamping(0.5f);
    waver.SetCompletionCallback([&] { ++calls; });
    waver.Update(0.01f);
    // Damping is the share lost per hundredth of a second, so this one step keeps 0.98 of 8, and
    // half of the rotation's 2.
    EXPECT_FLOAT_EQ(waver.amplitudeX, 8 * 0.98f);
    EXPECT_FLOAT_EQ(waver.rotationAmplitude, 1);
    EXPECT_EQ(calls, 0);
    int updates = 1;
    // The cap keeps the test from hanging if the callback never comes. Afterwards the amplitudes
    // must be exactly 0, not merely close to it.
    while (calls == 0 && updates < 1000) {
        waver.Update(0.01f);
        ++updates;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(waver.amplitudeX, 0);
    EXPECT_EQ(waver.rotationAmplitude, 0);
    EXPECT_EQ(waver.GetMatrix().m[6], 0);
    waver.Update(0.01f);
    EXPECT_EQ(calls, 1);
}

// At 30 frames a second a damping of 0.6 takes 3.3 hundredths' worth at once: more than the whole amplitude.
TEST(Waver, ALongFrameThatDampsMoreThanTheAmplitudeEndsTheMotion)
{
    // A frame of 1/30 is 3.33 hundredths, so the plain factor 1 - 0.6 * 3.33 is about -1 and would
    // only flip the sign; with 1.0 it is about -2.33 and the swing would grow. The amplitude has
    // to stop at 0 instead.
    for (const float damping : {0.6f, 1.0f}) {
        SCOPED_TRACE(damping);
        int calls = 0;
        Nimbo::TWaver waver;
        waver.amplitudeX = 20;
        waver.speedX = 6;
        waver.rotationAmplitude = 10;
        waver.rotationSpeed = 6;
        waver.SetDampingX(damping);
        waver.SetRotationDamping(damping);
        waver.SetCompletionCallback([&] { ++calls; });
        for (int frame = 0; frame < 30; ++frame)
            waver.Update(1.0f / 30.0f);
        EXPECT_EQ(waver.amplitudeX, 0);
        EXPECT_EQ(waver.rotationAmplitude, 0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(waver.GetMatrix().m[6], 0);
    }
    Nimbo::TScaler scaler;
    scaler.amplitudeX = 0.5f;
    scaler.speedX = 6;
    scaler.SetDampingX(1.0f);
    scaler.Update(0.1f);
    EXPECT_EQ(scaler.amplitudeX, 0);
    // A scaler at rest is a factor of 1, not 0.
    EXPECT_EQ(scaler.GetMatrix().m[0], 1);
}

TEST(Waver, CopiesKeepTheCallbackAndDisablingFreezesThePose)
{
    int calls = 0;
    Nimbo::TWaver waver;
    waver.amplitudeY = 4;
    waver.speedY = kPi / 2;
    waver.SetDampingY(0.9f);
    waver.SetCompletionCallback([&] { ++calls; });
    auto copy = waver.Clone();

    waver.Update(0.005f);
    // Half a hundredth takes half the damping: 4 * (1 - 0.45) = 2.2.
    EXPECT_FLOAT_EQ(waver.amplitudeY, 4 * (1 - 0.9f * 0.5f));
    const float pose = waver.GetMatrix().m[7];
    EXPECT_NE(pose, 0);
    waver.enabled = false;
    waver.Update(1);
    EXPECT_EQ(waver.GetMatrix().m[7], pose);
    EXPECT_EQ(calls, 0);

    // The copy started from the undamped state and ends its own motion with the same callback.
    copy->Update(0.01f);
    copy->Update(0.01f);
    EXPECT_EQ(calls, 1);

    waver.Reset();
    EXPECT_EQ(waver.time, 0);

    struct Case
    {
        float given, kept;
    };
    // Each setter clamps its damping to the range 0 to 1.
    for (const Case& c : {Case{2, 1}, Case{-0.5f, 0}, Case{0.3f, 0.3f}}) {
        Nimbo::TWaver w;
        w.SetDampingX(c.given);
        w.SetDampingY(c.given);
        w.SetRotationDamping(c.given);
        EXPECT_EQ(w.GetDampingX(), c.kept);
        EXPECT_EQ(w.GetDampingY(), c.kept);
        EXPECT_EQ(w.GetRotationDamping(), c.kept);
    }
}
