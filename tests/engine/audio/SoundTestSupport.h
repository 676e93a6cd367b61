#pragma once

#include "engine/audio/DSoundManager.h"
#include "platform/AudioDevice.h"
#include "tests/engine/core/PakTestSupport.h"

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

} // namespace NimboTest
