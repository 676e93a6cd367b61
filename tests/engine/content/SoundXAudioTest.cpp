/*
 * Exercises TSoundXAudio against logging sound services, so each expectation can compare the exact
 * order of calls that reached a sound instance. SoundClipServices is built first in every test
 * because the TSoundXAudio constructor already looks up the sound id and asks the sound manager
 * for an instance. The manager keeps a shared pointer to each instance it hands out, so a log
 * stays readable after the sound has let go of it.
 */
#include "engine/content/SoundXAudio.h"

#include "tests/engine/content/SoundClipTestSupport.h"

#include <gtest/gtest.h>

using Nimbo::TSoundXAudio;

namespace {

using Calls = std::vector<std::string>;

TEST(SoundXAudioTest, PlaysOnceWithAutoReleaseAndStops)
{
    SoundClipServices services;
    TSoundXAudio sound("SND_DOOR");
    // Fatal on failure, since the next line indexes the vector.
    ASSERT_EQ(1u, services.sounds->instances.size());
    auto& instance = *services.sounds->instances[0];
    EXPECT_EQ(3, instance.id);
    EXPECT_EQ("SND_DOOR", sound.GetPath());
    EXPECT_FALSE(sound.IsPlaying());
    sound.SetVolume(0.5f);
    sound.Play();
    EXPECT_TRUE(sound.IsPlaying());
    sound.Stop();
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ((Calls{"volume 0.50", "play auto", "stop"}), instance.calls);
}

TEST(SoundXAudioTest, WithoutInstanceOnlyTheFlagChanges)
{
    SoundClipServices services;
    struct Case
    {
        const char* path;
        bool full;
    };
    // Both cases end in a null instance by different routes: the unknown name maps to id -1, while
    // SND_DOOR maps to 3 but the full manager refuses it.
    for (const Case& c : {Case{"NO_SUCH_SOUND", false}, Case{"SND_DOOR", true}}) {
        services.sounds->full = c.full;
        TSoundXAudio sound(c.path);
        EXPECT_EQ("", sound.GetPath()) << c.path;
        EXPECT_FALSE(sound.GetInstance());
        sound.Play();
        EXPECT_FALSE(sound.IsPlaying());
        sound.SetVolume(0.2f);
        sound.Stop();
        EXPECT_FALSE(sound.IsPlaying());
    }
    EXPECT_TRUE(services.sounds->instances.empty());
}

TEST(SoundXAudioTest, SetPathReplacesTheInstanceOnlyForADifferentPath)
{
    SoundClipServices services;
    auto& instances = services.sounds->instances;
    TSoundXAudio sound("SND_DOOR");
    sound.Play();
    sound.SetPath("SND_DOOR"); // same path: nothing happens, it keeps playing
    EXPECT_EQ(1u, instances.size());
    EXPECT_TRUE(sound.IsPlaying());

    sound.SetPath("sounds/bell.ogg");
    ASSERT_EQ(2u, instances.size());
    // The replaced instance is released without a stop call before it.
    EXPECT_EQ((Calls{"play auto", "release"}), instances[0]->calls);
    EXPECT_EQ("sounds/bell.ogg", sound.GetPath());
    EXPECT_FALSE(sound.IsPlaying());

    sound.Play();
    sound.SetPath("nothing"); // no instance for it: the old one is gone and the old path stays
    EXPECT_EQ((Calls{"play auto", "release"}), instances[1]->calls);
    EXPECT_EQ("sounds/bell.ogg", sound.GetPath());
    EXPECT_FALSE(sound.GetInstance());
    EXPECT_FALSE(sound.IsPlaying());
}

TEST(SoundXAudioTest, CopiesShareTheInstanceAndTheFirstDestroyedReleasesIt)
{
    SoundClipServices services;
    auto original = std::make_unique<TSoundXAudio>("SND_DOOR");
    original->Play();
    auto copy = std::dynamic_pointer_cast<TSoundXAudio>(original->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(original->GetInstance(), copy->GetInstance());
    EXPECT_EQ("SND_DOOR", copy->GetPath());
    EXPECT_TRUE(copy->IsPlaying());
    // The copy is still alive here, so the release in the log comes from destroying the original
    // alone.
    original.reset();
    EXPECT_EQ((Calls{"play auto", "release"}), services.sounds->instances[0]->calls);
    EXPECT_EQ(1u, services.sounds->instances.size());
}

} // namespace
