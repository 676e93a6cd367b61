#pragma once

#include "engine/audio/DSoundManager.h"
#include "platform/AudioDevice.h"
#include "tests/engine/core/PakTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace NimboTest {

// A sound manager whose output is a detached mixer that the test runs by hand.
inline std::shared_ptr<Nimbo::DSoundManager> MakeDetachedSoundManager(std::uint32_t rate = 22050)
{
    auto manager = std::make_shared<Nimbo::DSoundManager>(
        [rate](std::string&) { return Nimbo::Platform::AudioDevice::CreateDetached(rate); });
    manager->Initialize();
    return manager;
}

inline std::vector<std::int16_t> RenderFrames(Nimbo::DSoundManager& manager, std::size_t frames)
{
    std::vector<std::int16_t> out(frames * 2);
    manager.GetDevice()->Mixer()->Mix(out.data(), frames);
    return out;
}

// A mounted folder in which sounds are made by sox and oggenc.
class SoundFolderTest : public MountedFolderTest
{
protected:
    void SetUp() override
    {
        MountedFolderTest::SetUp();
        if (!RunTool(".", {"sox", "--version"}))
            GTEST_SKIP() << "sox is not installed";
    }

    // Runs sox in the folder: e.g. Sox({"-n", "-r", "22050", "tone.wav", "synth", "0.1", "sine", "440"}).
    bool Sox(std::vector<std::string> args)
    {
        args.insert(args.begin(), "sox");
        return RunTool(m_tmp.Path(), args);
    }
    bool Tool(const std::vector<std::string>& args) { return RunTool(m_tmp.Path(), args); }
    fs::path PathOf(const std::string& name) const { return m_tmp.Path() / name; }
    std::string Bytes(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Samples of a raw signed 16-bit file.
inline std::vector<std::int16_t> Samples(const std::string& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The RMS of one channel over `count` frames from frame `first`.
inline double Rms(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count, std::size_t channel,
                  std::size_t channels)
{
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double s = samples[i * channels + channel];
        sum += s * s;
    }
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

// SDL's "disk" audio driver in place of a sound card: the output the game opens goes to "out.raw" in the folder,
// one buffer every `delay` milliseconds.
class DiskOutputTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        if (IsSkipped())
            return;
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        m_savedDriver = driver ? driver : "";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", PathOf("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", m_delay, 1);
    }
    void TearDown() override
    {
        if (m_savedDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", m_savedDriver.c_str(), 1);
        SoundFolderTest::TearDown();
    }

    const char* m_delay = "1";
    std::string m_savedDriver;
};

} // namespace NimboTest
