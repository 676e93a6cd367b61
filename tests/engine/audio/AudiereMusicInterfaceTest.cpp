// Music files made by sox and oggenc, streamed through the pak layer into a mixer that the test runs by hand.
#include "engine/audio/AudiereMusicInterface.h"

#include "engine/audio/MusicFiles.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/PakFileSystem.h"
#include "platform/AudioDevice.h"
#include "platform/MusicStream.h"
#include "tests/engine/audio/SoundTestSupport.h"
#include "tests/engine/core/TestSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class AudiereMusicInterfaceTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        if (IsSkipped())
            return;
        if (!Tool({"oggenc", "--version"}))
            GTEST_SKIP() << "oggenc is not installed";
        // One second of 440 Hz at 22050 Hz mono, as Ogg Vorbis and as MPEG layer 3.
        ASSERT_TRUE(
            Sox({"-n", "-r", "22050", "-b", "16", "-c", "1", "tone.wav", "synth", "1", "sine", "440", "vol", "0.5"}));
        ASSERT_TRUE(Tool({"oggenc", "-Q", "-q", "0", "-o", "tune.ogg", "tone.wav"}));
        ASSERT_TRUE(Sox({"tone.wav", "-C", "64", "only.mp3"}));
        m_device = Platform::AudioDevice::CreateDetached(44100);
        auto mixer = m_device->Mixer();
        m_music = std::make_unique<AudiereMusicInterface>([mixer] { return mixer; });
    }

    void TearDown() override
    {
        // The streams read through the pak layer, which the folder test shuts down.
        m_music.reset();
        SoundFolderTest::TearDown();
    }

    Platform::MusicStream& StreamOf(int id)
    {
        auto* source = dynamic_cast<AudiereMusicSource*>(m_music->FindTrack(id)->source.get());
        return *source->Stream();
    }

    // Mixes in chunks the decoder keeps ahead of, and returns the RMS of the left side.
    double MixRms(std::size_t frames, const std::vector<int>& ids)
    {
        std::vector<std::int16_t> out(1024 * 2);
        double sum = 0;
        for (std::size_t done = 0; done < frames; done += 1024) {
            for (int id : ids)
                StreamOf(id).WaitFilled();
            m_device->Mixer()->Mix(out.data(), 1024);
            for (std::size_t i = 0; i < 1024; ++i)
                sum += double(out[i * 2]) * out[i * 2];
        }
        return std::sqrt(sum / double(frames));
    }

    std::unique_ptr<Platform::AudioDevice> m_device;
    std::unique_ptr<AudiereMusicInterface> m_music;
};

TEST_F(AudiereMusicInterfaceTest, FilesOpenUnderTheirNameOrWithOggOrMp3Appended)
{
    struct Case
    {
        const char* name;
        bool opens;
        float seconds;
    };
    Put("junk.ogg", "OggS and then nothing that vorbis knows");
    Put("noise.mp3", std::string(3000, '\x5a'));
    const std::string tune = Bytes("tune.ogg");
    Put("cut.ogg", tune.substr(0, 60));
    // A stream without a sample, as sox writes one: it would play out at once and hold its set's fade forever.
    ASSERT_TRUE(Sox({"-n", "-r", "11025", "-c", "1", "empty.ogg", "trim", "0", "0"}));
    const Case cases[] = {
        {"tune", true, 1.0f},  {"tune.ogg", true, 1.0f}, {"only", true, 1.0f},   {"missing", false, 0.0f},
        {"junk", false, 0.0f}, {"noise", false, 0.0f},   {"cut", false, 0.0f}, {"empty", false, 0.0f},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_music->LoadMusic(id, c.name), c.opens);
        // An MPEG stream carries the encoder's padding (about 1500 frames here).
        EXPECT_NEAR(m_music->GetMusicLength(id), c.seconds, 0.08);
        ++id;
    }
}

// Music in RIFF WAVE form, in each sample form sox writes, streams like the other forms; broken ones are refused.
TEST_F(AudiereMusicInterfaceTest, WaveFilesOfEachSampleFormStreamAsMusic)
{
    struct Form
    {
        const char* name;
        std::vector<std::string> options;
    };
    const Form forms[] = {
        {"u8.wav", {"-b", "8", "-e", "unsigned-integer"}},
        {"s16.wav", {"-b", "16"}},
        {"s24.wav", {"-b", "24", "-c", "2"}}, // written in the extensible format
        {"f32.wav", {"-e", "floating-point", "-b", "32"}},
    };
    int id = 1;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<std::string> arguments = {"tone.wav"};
        arguments.insert(arguments.end(), form.options.begin(), form.options.end());
        arguments.push_back(form.name);
        ASSERT_TRUE(Sox(arguments));
        ASSERT_TRUE(m_music->LoadMusic(id, form.name));
        EXPECT_NEAR(m_music->GetMusicLength(id), 1.0f, 0.001f);
        m_music->PlayMusic(id, 0, false);
        // A 0.5 sine, as the Ogg tune.
        EXPECT_NEAR(MixRms(8192, {id}), 0.5 * 32767 / std::sqrt(2.0), 0.05 * 0.5 * 32767);
        m_music->UnloadMusic(id);
        ++id;
    }
    ASSERT_TRUE(Sox({"tone.wav", "-e", "ima-adpcm", "adpcm.wav"}));
    const std::string wave = Bytes("s16.wav");
    Put("cut.wav", wave.substr(0, 30));
    Put("nodata.wav", wave.substr(0, 44 - 8));
    for (const char* broken : {"adpcm.wav", "cut.wav", "nodata.wav"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(m_music->LoadMusic(id++, broken));
    }
}

TEST_F(AudiereMusicInterfaceTest, TracksStreamIntoTheMixerAtTheirVolumes)
{
    // Another pitch for the second track, so the two never cancel out.
    ASSERT_TRUE(
        Sox({"-n", "-r", "44100", "-c", "2", "-C", "96", "other.mp3", "synth", "1", "sine", "660", "vol", "0.5"}));
    ASSERT_TRUE(m_music->LoadMusic(1, "tune"));
    ASSERT_TRUE(m_music->LoadMusic(2, "other"));
    EXPECT_EQ(MixRms(4096, {1, 2}), 0.0) << "nothing plays before PlayMusic";

    m_music->PlayMusic(1, 0, false);
    const double full = MixRms(8192, {1});
    // A 0.5 sine at 16 bits.
    EXPECT_NEAR(full, 0.5 * 32767 / std::sqrt(2.0), 0.1 * 0.5 * 32767);
    m_music->SetTrackVolume(1, 0.5f);
    EXPECT_NEAR(MixRms(8192, {1}), full * 0.5, full * 0.05);

    // Both tracks at once: their powers add.
    m_music->SetTrackVolume(1, 1.0f);
    m_music->PlayMusic(2, 0, false);
    EXPECT_NEAR(MixRms(8192, {1, 2}), full * std::sqrt(2.0), full * 0.1);

    m_music->PauseAllMusic();
    EXPECT_EQ(MixRms(4096, {1, 2}), 0.0);
    m_music->ResumeAllMusic();
    EXPECT_GT(MixRms(4096, {1, 2}), full);
}

TEST_F(AudiereMusicInterfaceTest, ATrackWithoutLoopPlaysOutAndStartsAgainFromTheBeginning)
{
    for (const char* name : {"tune", "only"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_music->LoadMusic(1, name));
        m_music->PlayMusic(1, 0, true);
        MixRms(44100 * 11 / 10 * 2, {1});
        EXPECT_FALSE(m_music->IsMusicPlaying(1));
        EXPECT_EQ(StreamOf(1).GetPosition(), 0u);
        m_music->ResumeMusic(1);
        EXPECT_GT(MixRms(4096, {1}), 1000.0);
        m_music->UnloadMusic(1);
    }
}

TEST_F(AudiereMusicInterfaceTest, ALoopingTrackKeepsPlaying)
{
    ASSERT_TRUE(m_music->LoadMusic(1, "tune"));
    m_music->PlayMusic(1, 0, false);
    MixRms(44100 * 3, {1});
    EXPECT_TRUE(m_music->IsMusicPlaying(1));
    EXPECT_GT(MixRms(4096, {1}), 1000.0);
}

// The demo data's set list and manifest as the game reads them: every "Menu" track opens (one only as ".mp3")
// and the set starts streaming at once.
TEST(AudiereMusicInterfaceDemoTest, TheMenuSetOfTheDemoDataStreams)
{
    ASSERT_TRUE(Nimbo::PakFileSystemInit("nimbo_tests"));
    ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, false));
    {
        TestSystem system;
        auto resources = std::make_shared<Nimbo::ResourceManager>();
        system.m_resourceManager = resources;
        ASSERT_TRUE(resources->LoadManifest("properties/ResourceManifest.xml")) << resources->GetLastError();
        auto device = Platform::AudioDevice::CreateDetached(44100);
        auto mixer = device->Mixer();
        AudiereMusicInterface music([mixer] { return mixer; });
        music.LoadMusicSets("properties\\MusicSetList.xml");
        ASSERT_EQ(music.GetMusicSets().count("Menu"), 1u);
        const auto& menu = music.GetMusicSets().at("Menu");
        ASSERT_EQ(menu.entries.size(), 3u);
        for (const auto& entry : menu.entries)
            EXPECT_GT(music.GetMusicLength(entry.trackId), 2.5f);

        music.SelectMusicSet("Menu");
        const int track = music.GetCurrentSetTrack();
        ASSERT_TRUE(music.IsMusicPlaying(track));
        music.Update(1.0f);
        auto* source = dynamic_cast<AudiereMusicSource*>(music.FindTrack(track)->source.get());
        std::vector<std::int16_t> out(4096 * 2);
        double peak = 0;
        for (int chunk = 0; chunk < 8; ++chunk) {
            source->Stream()->WaitFilled();
            mixer->Mix(out.data(), 4096);
            for (std::int16_t sample : out)
                peak = std::max(peak, std::fabs(double(sample)));
        }
        EXPECT_GT(peak, 500.0);
    }
    Nimbo::PakFileSystemShutdown();
}

TEST(AudiereMusicInterfaceSilentTest, WithoutAnOutputNothingLoads)
{
    AudiereMusicInterface music;
    EXPECT_FALSE(music.LoadMusic(1, "tune"));
    EXPECT_FALSE(music.LoadMusicResource(1, "MUSIC_MENU"));
    music.Update(0.1f);
    EXPECT_FLOAT_EQ(music.GetMusicLength(1), 0.0f);
}

} // namespace
