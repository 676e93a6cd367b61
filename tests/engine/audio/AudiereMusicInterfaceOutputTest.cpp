// Music end to end: the platform object's sound manager opens SDL's "disk" audio driver, the music interface
// streams an oggenc-made tone into the same output and fades it out, and the file the driver writes must show
// the tone at full level, then falling smoothly over the fade's second, then silence. The fade's clock is the
// output itself: each update advances by the audio the driver has written since the last one.
#include "engine/audio/AudiereMusicInterface.h"
#include "engine/audio/DSoundManager.h"
#include "engine/core/SystemMainLoopServices.h"
#include "tests/engine/audio/SoundTestSupport.h"
#include "tests/engine/core/TestSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace NimboTest;

namespace {

class AudiereMusicInterfaceOutputTest : public DiskOutputTest
{
protected:
    // About real time (a 1024-frame buffer is 23 ms): faster than that, a busy machine let the decoder thread fall
    // behind the driver, and each pause of the test's own thread stood for several of the fade's windows.
    AudiereMusicInterfaceOutputTest() { m_delay = "23"; }

    // Frames the driver has written so far (stereo 16-bit).
    std::uintmax_t Written() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(PathOf("out.raw"), error);
        return error ? 0 : size / 4;
    }

    // Waits until the driver has written `frames` more frames; false when it stalls.
    bool WaitForOutput(std::uintmax_t frames)
    {
        const std::uintmax_t goal = Written() + frames;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Written() < goal) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(AudiereMusicInterfaceOutputTest, TheDiskDriverOutputShowsTheFade)
{
    if (!Tool({"oggenc", "--version"}))
        GTEST_SKIP() << "oggenc is not installed";
    ASSERT_TRUE(
        Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", "tone.wav", "synth", "1", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(Tool({"oggenc", "-Q", "-q", "2", "-o", "tone.ogg", "tone.wav"}));

    TestSystem system;
    auto sound = std::make_shared<Nimbo::DSoundManager>();
    system.m_soundManager = sound;
    Nimbo::SystemMainLoopServices services;
    services.SoundInit();
    ASSERT_TRUE(sound->HasDevice());
    ASSERT_EQ(sound->GetDevice()->DriverName(), "disk");
    const double rate = sound->GetDevice()->Mixer()->OutputRate();
    auto mixer = sound->GetDevice()->Mixer();
    auto music = std::make_shared<Nimbo::AudiereMusicInterface>([mixer] { return mixer; });

    ASSERT_TRUE(music->LoadMusic(1, "tone"));
    music->PlayMusic(1, 0, false);
    ASSERT_TRUE(WaitForOutput(std::uintmax_t(rate * 0.6)));
    music->FadeOut(1, true, 1.0);
    std::uintmax_t last = Written();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (music->IsMusicPlaying(1) && std::chrono::steady_clock::now() < deadline) {
        const std::uintmax_t now = Written();
        music->Update(float(double(now - last) / rate));
        last = now;
        std::this_thread::yield();
    }
    ASSERT_FALSE(music->IsMusicPlaying(1)) << "the fade ends and stops the track";
    ASSERT_TRUE(WaitForOutput(std::uintmax_t(rate * 0.3)));
    music.reset();
    system.m_soundManager.reset();
    sound.reset(); // closes the device, so the file is complete

    // The level of each 50 ms window of the left side, relative to the tone's steady level.
    const auto out = Samples(Bytes("out.raw"));
    const std::size_t window = std::size_t(rate * 0.05);
    std::vector<double> levels;
    for (std::size_t first = 0; first + window <= out.size() / 2; first += window)
        levels.push_back(Rms(out, first, window, 0, 2));
    std::size_t start = 0;
    while (start < levels.size() && levels[start] < 100)
        ++start;
    ASSERT_LT(start + 8, levels.size());
    const double full = levels[start + 4];
    EXPECT_NEAR(full, 0.5 * 32767 / std::sqrt(2.0), 0.1 * 0.5 * 32767) << "the tone at full volume first";

    // From full to silence the level only falls, through the steps a linear fade of 1 s passes.
    std::size_t below90 = 0, below10 = 0, silent = 0;
    for (std::size_t i = start + 4; i < levels.size(); ++i) {
        if (i > start + 4) {
            EXPECT_LE(levels[i], levels[i - 1] + 0.03 * full) << "window " << i;
        }
        if (!below90 && levels[i] < 0.9 * full)
            below90 = i;
        if (!below10 && levels[i] < 0.1 * full)
            below10 = i;
        if (!silent && levels[i] < 1.0)
            silent = i;
    }
    ASSERT_TRUE(below90 && below10 && silent);
    // 90 % to 10 % of a linear 1 s fade is 0.8 s: 16 windows, give or take the output's buffering.
    EXPECT_NEAR(double(below10 - below90), 16.0, 3.0);
    EXPECT_LE(silent - below10, 4u) << "silence follows the end of the fade";
    const double halfway = levels[(below90 + below10) / 2];
    EXPECT_NEAR(halfway, 0.5 * full, 0.15 * full);
    for (std::size_t i = silent; i < levels.size(); ++i)
        EXPECT_LT(levels[i], 1.0) << "window " << i;
}

} // namespace
