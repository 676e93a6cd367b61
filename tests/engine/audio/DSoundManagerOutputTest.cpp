// The game's sound path end to end: the platform object's sound manager opens SDL's "disk" audio driver through
// the main loop's start-up call, the application base starts a sox-made tone with a volume and a pan, and the
// file the driver writes must hold that tone at the expected gain on each side.
#include "engine/audio/DSoundManager.h"
#include "engine/audio/SoundInstance.h"
#include "engine/core/SystemMainLoopServices.h"
#include "tests/engine/audio/SoundTestSupport.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/core/TestSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace NimboTest;

namespace {

using DSoundManagerOutputTest = DiskOutputTest;

TEST_F(DSoundManagerOutputTest, TheDiskDriverHoldsTheToneAtItsGainAndPan)
{
    // A 1000 Hz tone of 0.3 s at 22050 Hz: the mixer plays it at the device's 44100 Hz.
    ASSERT_TRUE(
        Sox({"-n", "-r", "22050", "-b", "16", "-c", "1", "tone.wav", "synth", "0.3", "sine", "1000", "vol", "0.6"}));
    ASSERT_TRUE(Sox({"tone.wav", "-t", "raw", "tone.raw"}));
    const auto source = Samples(Bytes("tone.raw"));
    const double sourceRms = Rms(source, 0, source.size(), 0, 1);

    TestSystem system;
    auto sound = std::make_shared<Nimbo::DSoundManager>();
    system.m_soundManager = sound;
    Nimbo::SystemMainLoopServices services;
    services.SoundInit();
    ASSERT_TRUE(sound->HasDevice());
    ASSERT_EQ(sound->GetDevice()->DriverName(), "disk");
    const int id = sound->LoadSoundAuto("tone");
    ASSERT_GE(id, 0);

    auto app = TestApplication::Create();
    app->SetMasterVolume(1.0f);
    app->SetSfxVolume(1.0f);
    // Volume 0.5 is -605 hundredths of a decibel; pan 1000 lowers the left side by 10 dB.
    auto instance = app->CreateSoundEx(id, 1000, 0.5f, false);
    ASSERT_TRUE(instance);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (instance->IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(instance->IsPlaying());
    instance.reset();
    system.m_soundManager.reset();
    sound.reset(); // closes the device, so the file is complete

    const auto out = Samples(Bytes("out.raw"));
    ASSERT_GE(out.size(), 2u);
    const std::size_t frames = out.size() / 2;
    std::size_t first = frames, last = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::abs(out[2 * i + 1]) > 200) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, last);
    // 0.3 s at 44100 Hz.
    EXPECT_NEAR(double(last - first), 13230.0, 60.0);
    const std::size_t middle = first + 500, count = (last - first) - 1000;
    const double gain = std::pow(10.0, -605 / 2000.0);
    EXPECT_NEAR(Rms(out, middle, count, 1, 2), sourceRms * gain, sourceRms * gain * 0.02);
    EXPECT_NEAR(Rms(out, middle, count, 0, 2), sourceRms * gain * std::pow(10.0, -0.5), sourceRms * gain * 0.01);
    // Still a 1000 Hz tone: two zero crossings per period.
    int crossings = 0;
    for (std::size_t i = middle + 1; i < middle + count; ++i)
        crossings += (out[2 * i + 1] >= 0) != (out[2 * (i - 1) + 1] >= 0);
    EXPECT_NEAR(crossings, 2000.0 * double(count) / 44100.0, 4.0);
}

} // namespace
