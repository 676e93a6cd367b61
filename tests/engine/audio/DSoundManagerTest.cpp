#include "engine/audio/DSoundManager.h"

#include "engine/audio/DSoundInstance.h"
#include "platform/AudioMixer.h"
#include "platform/Clock.h"
#include "tests/engine/audio/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class DSoundManagerTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        if (IsSkipped())
            return;
        Platform::SetSystemClock(&m_clock);
        // 220 frames at the mixer's rate: over after one short render.
        ASSERT_TRUE(Sox({"-n", "-r", "22050", "-b", "16", "-c", "1", "tone.wav", "synth", "0.01", "sine", "440"}));
        m_manager = MakeDetachedSoundManager(22050);
        m_tone = m_manager->LoadSoundAuto("tone");
        ASSERT_GE(m_tone, 0);
    }
    void TearDown() override
    {
        m_manager.reset();
        Platform::SetSystemClock(nullptr);
        SoundFolderTest::TearDown();
    }

    std::shared_ptr<DSoundInstance> Instance(int id)
    {
        return std::static_pointer_cast<DSoundInstance>(m_manager->GetSoundInstance(id));
    }
    void PlayOut() { RenderFrames(*m_manager, 400); }

    Platform::FakeClock m_clock{5};
    std::shared_ptr<DSoundManager> m_manager;
    int m_tone = -1;
};

TEST(DSoundVolumeTest, LinearVolumeToAttenuation)
{
    const std::pair<float, std::int32_t> cases[] = {
        {1.0f, 0},        {0.5f, -605},   {0.25f, -1138}, {0.1f, -1682},   {0.05f, -1956},
        {0.043f, -10000}, {0.0f, -10000}, {2.0f, 0},      {-1.0f, -10000},
    };
    for (const auto& [volume, attenuation] : cases)
        EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
}

TEST_F(DSoundManagerTest, InstanceVolumeIsTheProductOfAllVolumes)
{
    auto instance = Instance(m_tone);
    ASSERT_TRUE(instance && instance->GetVoice());
    const auto attenuation = [&] { return instance->GetVoice()->GetVolume(); };
    EXPECT_EQ(attenuation(), 0);
    instance->SetVolume(0.5f);
    EXPECT_EQ(attenuation(), -605);
    m_manager->SetVolume(0.5f); // 0.25 in all
    EXPECT_EQ(attenuation(), -1138);
    m_manager->SetVolume(7.0f); // kept at 1
    EXPECT_FLOAT_EQ(m_manager->GetVolume(), 1.0f);
    EXPECT_EQ(attenuation(), -605);
    // The master volume is kept as given but counts as 0..1.
    m_manager->SetMasterVolume(2.0f);
    EXPECT_FLOAT_EQ(m_manager->GetMasterVolume(), 2.0f);
    EXPECT_EQ(attenuation(), -605);
    m_manager->SetMasterVolume(-1.0f);
    EXPECT_EQ(attenuation(), -10000);
    m_manager->SetMasterVolume(1.0f);
    m_manager->SetMuted(true);
    EXPECT_EQ(attenuation(), -10000);
    m_manager->SetMuted(false);
    EXPECT_EQ(attenuation(), -605);
    // A volume that is no number (a scene's "nan") is silence, and reads back as 0.
    instance->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(instance->GetVolume(), 0.0f);
    EXPECT_EQ(attenuation(), -10000);
    m_manager->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_manager->GetVolume(), 0.0f);
    m_manager->SetVolume(1.0f);
    instance->SetVolume(0.5f);
    EXPECT_EQ(VolumeToAttenuation(std::numeric_limits<float>::quiet_NaN()), -10000);
    // Base volume and pan of an id reach the instances made afterwards; the pan sum is kept within range.
    ASSERT_TRUE(m_manager->SetBaseVolume(m_tone, 0.5f));
    ASSERT_TRUE(m_manager->SetBasePan(m_tone, 8000));
    auto based = Instance(m_tone);
    EXPECT_EQ(based->GetVoice()->GetVolume(), -605);
    EXPECT_EQ(based->GetVoice()->GetPan(), 8000);
    based->SetPan(8000);
    EXPECT_EQ(based->GetVoice()->GetPan(), 10000);
    based->SetPan(-20000);
    EXPECT_EQ(based->GetVoice()->GetPan(), -10000);
}

TEST_F(DSoundManagerTest, PitchInSemitones)
{
    // The sox tone plays at 22050 Hz; a 44100 Hz one is made for the documented figures.
    ASSERT_TRUE(Sox({"-n", "-r", "44100", "-b", "16", "hi.wav", "synth", "0.01", "sine", "440"}));
    const int id = m_manager->LoadSoundAuto("hi");
    const std::pair<float, std::uint32_t> cases[] = {
        {0.0f, 44100}, {12.0f, 88200}, {-12.0f, 22049}, {-60.0f, 1378}, {-120.0f, 100}, {40.0f, 100000},
    };
    for (const auto& [semitones, hz] : cases) {
        auto instance = Instance(id);
        instance->AdjustPitch(semitones);
        EXPECT_EQ(instance->GetVoice()->GetFrequency(), hz) << semitones;
        instance->Release();
    }
}

TEST_F(DSoundManagerTest, ThirtyTwoSlotsAndTheirRelease)
{
    std::vector<std::shared_ptr<SoundInstance>> live;
    for (int i = 0; i < SoundManager::kInstanceSlots; ++i) {
        live.push_back(m_manager->GetSoundInstance(m_tone));
        ASSERT_TRUE(live.back());
    }
    EXPECT_FALSE(m_manager->GetSoundInstance(m_tone));
    // One that ends by itself with auto-release frees its slot; a stopped one keeps it.
    live[3]->Play(false, true);
    live[4]->Play(false, true);
    live[4]->Stop();
    PlayOut();
    EXPECT_FALSE(live[3]->IsPlaying());
    auto next = m_manager->GetSoundInstance(m_tone);
    EXPECT_TRUE(next);
    EXPECT_TRUE(live[3]->CheckReleased());
    EXPECT_FALSE(live[4]->CheckReleased());
    EXPECT_FALSE(m_manager->GetSoundInstance(m_tone));
    // Stopping everything keeps the auto-release flags, so the stopped auto-release instance goes.
    live[5]->Play(true, true);
    m_manager->StopAllInstances();
    EXPECT_FALSE(live[5]->IsPlaying());
    EXPECT_TRUE(m_manager->GetSoundInstance(m_tone));
    EXPECT_TRUE(live[5]->CheckReleased());
    // A paused instance is kept.
    live[6]->Play(true, true);
    live[6]->Pause();
    EXPECT_FALSE(live[6]->CheckReleased());
    m_manager->ReleaseAllInstances();
    EXPECT_TRUE(m_manager->GetSoundInstance(m_tone));
}

TEST_F(DSoundManagerTest, FinishedInstancesAreSweptAtMostOnceASecond)
{
    // Slot 0 released by its owner, slot 1 finished by itself with auto-release.
    auto first = Instance(m_tone);
    auto late = Instance(m_tone);
    late->Play(false, true);
    PlayOut();
    first->Release();
    // Before a second has passed only the scan runs: it stops at slot 0.
    m_clock.SetMs(900);
    auto next = Instance(m_tone);
    EXPECT_FALSE(late->IsReleased());
    m_clock.SetMs(1100);
    m_manager->GetSoundInstance(m_tone);
    EXPECT_TRUE(late->IsReleased());
    EXPECT_FALSE(next->IsReleased());
    // A released instance plays no more, whether its owner or the sweep released it: it is out of the table, where
    // no change of the volumes or the mute would reach it.
    for (const auto& released : {first, late}) {
        EXPECT_FALSE(released->Play(false, true));
        EXPECT_FALSE(released->IsPlaying());
    }
    // The tick counter wrapping around does not stop the sweeps.
    auto wrapped = Instance(m_tone);
    wrapped->Play(false, true);
    PlayOut();
    m_clock.SetMs(std::uint64_t(1) << 32 | 200);
    m_manager->GetSoundInstance(m_tone);
    EXPECT_TRUE(wrapped->IsReleased());
}

TEST_F(DSoundManagerTest, FadeOutReleasesOnTheFourthStep)
{
    auto instance = Instance(m_tone);
    instance->Play(true, false);
    instance->SetFadeOutStep(0.25f);
    for (int step = 1; step <= 3; ++step) {
        m_manager->UpdateFades(0.016f);
        EXPECT_FLOAT_EQ(instance->GetVolume(), 1.0f - 0.25f * step);
        EXPECT_FALSE(instance->IsReleased());
    }
    EXPECT_EQ(instance->GetVoice()->GetVolume(), VolumeToAttenuation(0.25f));
    m_manager->UpdateFades(0.016f);
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(DSoundManagerTest, IdsOutsideTheTableAreRefused)
{
    for (int id : {-1, -100, 256, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_manager->GetSoundInstance(id));
        EXPECT_FALSE(m_manager->LoadSound(id, "tone"));
        EXPECT_FALSE(m_manager->SetBaseVolume(id, 0.5f));
        EXPECT_FALSE(m_manager->SetBasePan(id, 10));
        EXPECT_EQ(m_manager->GetSoundLength(id), 0.0f);
        m_manager->UnloadSound(id);
    }
    EXPECT_EQ(m_manager->CountLoadedSounds(), 1);
    // An id without a sound gives no instance.
    EXPECT_FALSE(m_manager->GetSoundInstance(3));
}

TEST_F(DSoundManagerTest, LoadSoundAutoHandsOutIdsFromTheTop)
{
    EXPECT_EQ(m_tone, 255);
    EXPECT_NEAR(m_manager->GetSoundLength(m_tone), 0.01f, 1e-4f);
    // A name already loaded keeps its id and its file is not read again.
    fs::remove(PathOf("tone.wav"));
    EXPECT_EQ(m_manager->LoadSoundAuto("tone"), 255);
    ASSERT_TRUE(Sox({"-n", "-r", "8000", "-b", "16", "b.wav", "synth", "0.01", "sine", "300"}));
    for (int id = 250; id < 255; ++id)
        ASSERT_TRUE(m_manager->LoadSound(id, "b"));
    EXPECT_EQ(m_manager->LoadSoundAuto("b2"), -1); // no such file
    EXPECT_EQ(m_manager->LoadSoundAuto("b"), 250);
    EXPECT_EQ(m_manager->GetFreeSoundId(), 0);
    fs::copy_file(PathOf("b.wav"), PathOf("c.wav"));
    EXPECT_EQ(m_manager->LoadSoundAuto("c"), 249);
    EXPECT_EQ(m_manager->CountLoadedSounds(), 7);
    // A failed load leaves its name behind; the name is not mistaken for a loaded sound later.
    EXPECT_FALSE(m_manager->LoadSound(10, "missing"));
    EXPECT_EQ(m_manager->GetSoundFileName(10), "missing");
    EXPECT_EQ(m_manager->LoadSoundAuto("missing"), -1);
    // Unloading empties the id and its name.
    m_manager->UnloadSound(249);
    EXPECT_EQ(m_manager->GetSoundFileName(249), "");
    EXPECT_FALSE(m_manager->GetSoundBuffer(249));
    m_manager->UnloadAllSounds();
    EXPECT_EQ(m_manager->CountLoadedSounds(), 0);
    EXPECT_EQ(m_manager->GetSoundFileName(250), "b");
}

TEST_F(DSoundManagerTest, TwoThreadsLoadingIntoFreeIdsNeverShareOne)
{
    constexpr int kEach = 40;
    std::vector<int> loader, main;
    std::thread thread([&] {
        for (int i = 0; i < kEach; ++i) {
            int id = -1;
            EXPECT_TRUE(m_manager->LoadSoundIntoFreeId("tone", id));
            loader.push_back(id);
        }
    });
    for (int i = 0; i < kEach; ++i) {
        int id = -1;
        EXPECT_TRUE(m_manager->LoadSoundIntoFreeId("tone", id));
        main.push_back(id);
    }
    thread.join();
    std::set<int> ids(loader.begin(), loader.end());
    ids.insert(main.begin(), main.end());
    EXPECT_EQ(ids.size(), std::size_t(2 * kEach));
    EXPECT_EQ(ids.count(-1), 0u);
    EXPECT_EQ(m_manager->CountLoadedSounds(), 2 * kEach + 1);
    // A file that cannot be read reports the attempt with -1; with every id taken nothing is attempted.
    int id = 0;
    EXPECT_TRUE(m_manager->LoadSoundIntoFreeId("missing", id));
    EXPECT_EQ(id, -1);
    while (m_manager->GetFreeSoundId() >= 0)
        m_manager->LoadSound(m_manager->GetFreeSoundId(), "tone");
    EXPECT_FALSE(m_manager->LoadSoundIntoFreeId("tone", id));
    EXPECT_EQ(m_manager->GetFreeSoundId(), -1);
}

TEST_F(DSoundManagerTest, InstancesMixAtTheirVolumeAndPan)
{
    // A constant signal is easier to measure than a tone: sox's "dcshift" on silence makes one.
    ASSERT_TRUE(Sox({"-n", "-r", "22050", "-b", "16", "flat.wav", "trim", "0", "0.05", "dcshift", "0.5"}));
    const int id = m_manager->LoadSoundAuto("flat");
    ASSERT_GE(id, 0);
    auto instance = m_manager->GetSoundInstance(id);
    instance->SetVolume(0.5f);
    instance->SetPan(-600);
    ASSERT_TRUE(instance->Play(false, true));
    EXPECT_TRUE(instance->IsPlaying());
    const auto out = RenderFrames(*m_manager, 100);
    const double full = 16384.0, gain = std::pow(10.0, -605 / 2000.0);
    EXPECT_NEAR(out[100], full * gain, 200);
    EXPECT_NEAR(out[101], full * gain * std::pow(10.0, -600 / 2000.0), 200);
}

TEST(DSoundManagerSilentTest, WithoutAnOutputEverythingSucceedsQuietly)
{
    DSoundManager manager([](std::string& error) {
        error = "no device here";
        return std::unique_ptr<Platform::AudioDevice>();
    });
    EXPECT_FALSE(manager.Initialize());
    EXPECT_FALSE(manager.HasDevice());
    EXPECT_TRUE(manager.LoadSound(4, "nothing"));
    EXPECT_EQ(manager.GetSoundFileName(4), "");
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    EXPECT_EQ(manager.GetSoundLength(4), 0.0f);
    auto instance = manager.GetSoundInstance(200);
    ASSERT_TRUE(instance);
    instance->SetVolume(0.5f);
    instance->AdjustPitch(3.0f);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(instance->GetLength(), 0.0f);
    EXPECT_FALSE(manager.GetSoundInstance(256));
}

} // namespace
