/*
 * Checks how the application base reads its settings from the configuration, hands them to the
 * sound, music and cursor services, and writes them back. ReadSettings and StartUpCore bring
 * stored values in, WriteSettings and Shutdown take them out, and recording services show what
 * reached them in between. Volumes are stored as whole percentages but held as fractions from 0 to
 * 1. The configuration lives in memory and has to be filled before the application reads it.
 */
#include "engine/core/NimboAppBase.h"

#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"

#include "TestApplication.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

namespace {
class Settings : public ::testing::Test
{
protected:
    // The configuration starts empty, so a test that stores nothing meets the defaults.
    void SetUp() override
    {
        system.m_configuration = config;
        system.m_soundManager = sound;
        system.m_musicInterface = music;
    }

    TestSystem system;
    std::shared_ptr<MemoryConfiguration> config = std::make_shared<MemoryConfiguration>();
    std::shared_ptr<RecordingSoundManager> sound = std::make_shared<RecordingSoundManager>();
    std::shared_ptr<RecordingMusic> music = std::make_shared<RecordingMusic>();
};
} // namespace

TEST_F(Settings, FirstStartWritesTheDefaultsBackOnACleanExit)
{
    auto app = TestApplication::Create();
    app->StartUpCore();
    EXPECT_EQ(config->saves, 1);
    // Start-up saves this mark at once and the clean exit below writes 0 with the second save, so
    // a run that breaks off in between leaves the 1 behind.
    EXPECT_EQ(config->Int("InProgress"), 1);
    EXPECT_FLOAT_EQ(app->GetMasterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.7f);
    EXPECT_FALSE(app->IsMuted());
    // The start-up hands the volumes to the sound services.
    EXPECT_FLOAT_EQ(sound->sfx, 0.7f);
    EXPECT_FLOAT_EQ(music->music, 0.7f);
    EXPECT_FLOAT_EQ(sound->master, 1.0f);

    app->Shutdown();
    EXPECT_EQ(config->saves, 2);
    EXPECT_EQ(config->Int("MasterVolume"), 100);
    EXPECT_EQ(config->Int("MusicVolume"), 70);
    EXPECT_EQ(config->Int("SfxVolume"), 70);
    EXPECT_EQ(config->Int("Muted"), 0);
    EXPECT_EQ(config->Int("CustomCursors"), 1);
    EXPECT_EQ(config->Int("InProgress"), 0);
    EXPECT_EQ(music->stops, 1);
}

TEST_F(Settings, StoredValuesAreReadAndWrittenBackUnchanged)
{
    // Some of these show whether the way back rounds: in double arithmetic 0.29 * 100 comes out
    // just under 29, and cutting off the fraction would store 28.
    for (int percent : {0, 1, 29, 57, 69, 70, 99, 100}) {
        config->SetInt("MusicVolume", percent);
        auto app = TestApplication::Create();
        app->ReadSettings();
        app->WriteSettings();
        EXPECT_EQ(config->Int("MusicVolume"), percent);
    }
}

TEST_F(Settings, BadStoredValuesAreBroughtIntoRange)
{
    // A volume outside 0 to 100 moves to the nearer end: 150 becomes 1.0 and is written as 100,
    // -20 becomes 0. For the two flags any value but 0 counts as set, so 7 and -3 each give one
    // mute and are written back as 1.
    const struct
    {
        int master, muted, cursors;
        float masterVolume;
        int muteCount, writtenMaster, writtenMuted, writtenCursors;
    } cases[] = {
        {100, 1, 1, 1.0f, 1, 100, 1, 1},
        {150, 0, 0, 1.0f, 0, 100, 0, 0},
        {-20, 7, 5, 0.0f, 1, 0, 1, 1},
        {50, -3, 1, 0.5f, 1, 50, 1, 1},
    };
    for (const auto& c : cases) {
        config->SetInt("MasterVolume", c.master);
        config->SetInt("Muted", c.muted);
        config->SetInt("CustomCursors", c.cursors);
        auto app = TestApplication::Create();
        app->ReadSettings();
        EXPECT_FLOAT_EQ(app->GetMasterVolume(), c.masterVolume) << c.master;
        EXPECT_EQ(app->GetMuteCount(), c.muteCount) << c.muted;
        // One unmute undoes whatever the file said.
        app->Unmute(false);
        EXPECT_FALSE(app->IsMuted()) << c.muted;
        // Puts back the mute that was just lifted, so WriteSettings has the same state to store as
        // was read.
        if (c.muteCount)
            app->Mute(false);
        app->WriteSettings();
        EXPECT_EQ(config->Int("MasterVolume"), c.writtenMaster) << c.master;
        EXPECT_EQ(config->Int("Muted"), c.writtenMuted) << c.muted;
        EXPECT_EQ(config->Int("CustomCursors"), c.writtenCursors) << c.cursors;
    }
}

TEST_F(Settings, StoredMuteSilencesTheServicesButKeepsTheVolume)
{
    config->SetInt("Muted", 1);
    config->SetInt("MasterVolume", 80);
    auto app = TestApplication::Create();
    app->StartUpCore();
    EXPECT_FLOAT_EQ(app->GetMasterVolume(), 0.8f);
    // The services get 0 while the application keeps 0.8, which is how Unmute can hand the volume
    // back below without reading it again.
    EXPECT_FLOAT_EQ(sound->master, 0.0f);
    EXPECT_FLOAT_EQ(music->master, 0.0f);
    app->Unmute(false);
    EXPECT_FLOAT_EQ(sound->master, 0.8f);
    EXPECT_FLOAT_EQ(music->master, 0.8f);
}

TEST_F(Settings, AutomaticMutesAreNotStored)
{
    auto app = TestApplication::Create();
    app->ReadSettings();
    // Losing the focus adds an automatic mute and pauses the music. The count is then 1, yet 0 is
    // written, because only the player's own mutes are stored.
    app->SetActive(false);
    app->WriteSettings();
    EXPECT_EQ(config->Int("Muted"), 0);
    EXPECT_EQ(music->pauses, 1);

    app->Mute(false);
    app->WriteSettings();
    EXPECT_EQ(config->Int("Muted"), 1);
    // Two mutes are held here, the automatic one and the player's. Regaining the focus removes the
    // first and leaves a count of 1.
    app->SetActive(true);
    EXPECT_EQ(app->GetMuteCount(), 1);
    EXPECT_EQ(music->resumes, 1);
}

// The window can lose (or not yet have) the focus before the settings are read: the player's stored mute outlasts
// the unmute that follows.
TEST_F(Settings, AStoredMuteOutlastsAFocusRegainedAfterTheSettingsWereRead)
{
    config->SetInt("Muted", 1);
    auto app = TestApplication::Create();
    // The automatic mute is there before the settings are read, so the stored mute has to be added
    // to it. If reading replaced the count, regaining the focus would take away the only mute.
    app->SetActive(false);
    app->StartUpCore();
    app->SetActive(true);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_FLOAT_EQ(sound->master, 0.0f);
    EXPECT_FLOAT_EQ(music->master, 0.0f);
    app->WriteSettings();
    EXPECT_EQ(config->Int("Muted"), 1);
    app->Unmute(false);
    EXPECT_FALSE(app->IsMuted());
}

// A game that ends before its start-up got to the settings (its window could not open) leaves them as stored.
TEST_F(Settings, AnEndBeforeTheStartUpReadThemLeavesTheStoredSettings)
{
    config->SetInt("MusicVolume", 20);
    config->SetInt("Muted", 1);
    config->SetInt("CustomCursors", 0);
    // This save is the test's own, so a count of 1 after Shutdown means the application saved
    // nothing.
    ASSERT_TRUE(config->Save());
    // A copy of all values also shows a key that Shutdown might add, such as InProgress.
    const auto stored = config->values;
    auto app = TestApplication::Create();
    app->Shutdown();
    EXPECT_EQ(config->saves, 1) << "nothing written over the stored settings";
    EXPECT_EQ(config->values, stored);
    EXPECT_EQ(config->Int("MusicVolume"), 20);
    EXPECT_EQ(config->Int("Muted"), 1);
    EXPECT_EQ(config->Int("CustomCursors"), 0);
}

TEST_F(Settings, NoConfigurationKeepsTheDefaults)
{
    system.m_configuration.reset();
    auto app = TestApplication::Create();
    app->StartUpCore();
    app->Shutdown();
    EXPECT_FLOAT_EQ(app->GetMasterVolume(), 1.0f);
    // The fixture still holds the configuration, so this would show a save that went past the
    // system.
    EXPECT_EQ(config->saves, 0);
}

TEST_F(Settings, SoundsAreSetUpThenStartedWithAutomaticRelease)
{
    sound->playable = 10;
    auto app = TestApplication::Create();
    // Pan and volume have to be set before the start, or the sound would begin without them. The
    // last word, auto, is the automatic release.
    const struct
    {
        std::shared_ptr<Nimbo::SoundInstance> instance;
        std::vector<std::string> calls;
    } cases[] = {
        {app->CreateSound(1, false), {"play auto"}},
        {app->CreateSoundPan(1, -2000, true), {"pan -2000", "play looping auto"}},
        {app->CreateSoundEx(1, 300, 0.25f, false), {"pan 300", "volume 0.25", "play auto"}},
    };
    for (const auto& c : cases) {
        auto* recorded = dynamic_cast<RecordingSoundInstance*>(c.instance.get());
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->calls, c.calls);
    }
    app->ReleaseObject(cases[0].instance.get());
    // Null has to be accepted, since the Create calls return it when no sound can be played.
    app->ReleaseObject(nullptr);
    EXPECT_EQ(dynamic_cast<RecordingSoundInstance&>(*cases[0].instance).calls.back(), "release");
}

TEST_F(Settings, SoundsWithoutAPlayableInstanceAreEmpty)
{
    auto app = TestApplication::Create();
    EXPECT_EQ(app->CreateSound(3, false), nullptr);
    EXPECT_EQ(app->CreateSoundEx(3, 0, 0.5f, true), nullptr);
    // Both requests reached the manager although neither gave an instance. Once the manager is
    // gone the count stays at 2.
    EXPECT_EQ(sound->created, 2);
    system.m_soundManager.reset();
    EXPECT_EQ(app->CreateSoundPan(3, 100, false), nullptr);
    EXPECT_EQ(sound->created, 2);
}

// The stored cursor choice reaches the cursor manager at start, and what the manager holds at the end is stored,
// even while touch input hides the game cursors.
TEST_F(Settings, CustomCursorChoiceGoesToTheCursorManagerAndBack)
{
    const struct
    {
        int stored;
        bool changeTo;
        bool touch;
        int written;
    } cases[] = {
        {0, false, false, 0}, {1, true, false, 1}, {0, true, false, 1}, {1, false, false, 0}, {1, true, true, 1},
    };
    for (const auto& c : cases) {
        auto cursors = std::make_shared<Nimbo::ICursorManager>();
        // Has to be in place before ReadSettings, which passes the stored choice on to it.
        system.m_cursorManager = cursors;
        config->SetInt("CustomCursors", c.stored);
        auto app = TestApplication::Create();
        app->ReadSettings();
        EXPECT_EQ(cursors->GetCustomCursors(), c.stored != 0) << c.stored;
        // Stands for a choice made during the game. From here on the written value follows the
        // manager: stored 1 and changed to false is written as 0.
        cursors->SetCustomCursors(c.changeTo);
        if (c.touch) {
            auto input = std::make_shared<Nimbo::InputManager>();
            input->Init(input, true, true, false, true);
            input->SetTouchMode(1);
            system.m_inputManager = input;
            // Touch input switches off the use of the cursors, not the choice. The last case still
            // writes 1, so WriteSettings must go by the choice.
            EXPECT_FALSE(cursors->UsesCustomCursors());
        }
        app->WriteSettings();
        EXPECT_EQ(config->Int("CustomCursors"), c.written) << c.stored << " " << c.changeTo;
        // Without this the touch mode would reach a case that comes after.
        system.m_inputManager.reset();
        system.m_cursorManager.reset();
    }
}
