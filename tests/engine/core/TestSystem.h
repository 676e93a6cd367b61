#pragma once
// A platform object for tests: creates no services of its own; tests hand it the ones they need.

#include "engine/core/IConfiguration.h"
#include "engine/core/System.h"

#include <map>
#include <memory>
#include <string>

class TestSystem : public Nimbo::System
{
public:
    // With nothing created here, the members opened up below hold just what a test assigns to
    // them.
    void CreateServices() override {}

    using System::m_application;
    using System::m_configuration;
    using System::m_cursorManager;
    using System::m_inputManager;
    using System::m_mainLoop;
    using System::m_musicInterface;
    using System::m_osServices;
    using System::m_renderer;
    using System::m_resourceManager;
    using System::m_soundManager;
    using System::m_zoomManager;
};

// Settings kept in memory; counts saves so tests see when the settings were written.
class MemoryConfiguration : public Nimbo::IConfiguration
{
public:
    // Copies the live values, so a change made after the last save shows in the getters but not in
    // Int.
    bool Save() override
    {
        ++saves;
        saved = values;
        return true;
    }
    // The value is written in both cases; only the result tells a stored text from the default.
    bool GetString(const std::string& key, std::string& value, const std::string& defaultValue) override
    {
        auto it = values.find(key);
        value = it == values.end() ? defaultValue : it->second;
        return it != values.end();
    }
    bool GetInt(const std::string& key, int& value, int defaultValue) override
    {
        auto it = values.find(key);
        if (it == values.end()) {
            value = defaultValue;
            return false;
        }
        // The stored text must begin with a number, as std::stoi throws otherwise.
        value = std::stoi(it->second);
        return true;
    }
    // Goes through GetInt, so any stored number but zero counts as true, and settings written by
    // SetBool or SetInt read alike.
    bool GetBool(const std::string& key, bool& value, bool defaultValue) override
    {
        int number = 0;
        const bool found = GetInt(key, number, defaultValue ? 1 : 0);
        value = number != 0;
        return found;
    }
    void SetString(const std::string& key, const std::string& value) override { values[key] = value; }
    void SetInt(const std::string& key, int value) override { values[key] = std::to_string(value); }
    void SetBool(const std::string& key, bool value) override { values[key] = value ? "1" : "0"; }

    // Looks at the last save, not at the live values; a key that was not saved by then throws
    // std::out_of_range.
    int Int(const std::string& key) const { return std::stoi(saved.at(key)); }

    std::map<std::string, std::string> values, saved;
    int saves = 0;
};

#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"

#include <vector>

class RecordingSoundInstance : public Nimbo::SoundInstance
{
public:
    void Release() override { calls.push_back("release"); }
    void SetBaseVolume(float) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(float) override {}
    // Four characters are kept, cut and not rounded: 0.5 is noted as "volume 0.50" and 0.999 as
    // "volume 0.99".
    void SetVolume(float value) override { calls.push_back("volume " + std::to_string(value).substr(0, 4)); }
    void SetPan(int value) override { calls.push_back("pan " + std::to_string(value)); }
    float GetLength() override { return 0.0f; }
    bool Play(bool looping, bool autoRelease) override
    {
        // Flags are appended in a fixed order, so a looping sound that releases itself reads "play
        // looping auto".
        calls.push_back(std::string("play") + (looping ? " looping" : "") + (autoRelease ? " auto" : ""));
        return true;
    }
    void Stop() override {}
    void Pause() override {}
    bool IsPlaying() override { return false; }
    bool CheckReleased() override { return false; }
    float GetVolume() override { return 1.0f; }
    void UpdateFade(float) override {}
    void SetFadeOutStep(float) override {}

    std::vector<std::string> calls;
};

// Sound services that remember what the application handed them.
class RecordingSoundManager : public Nimbo::SoundManager
{
public:
    bool Initialize() override { return true; }
    bool HasDevice() override { return false; }
    int LoadSoundAuto(const std::string&) override { return -1; }
    bool LoadSound(int, const std::string&) override { return false; }
    void UnloadSound(int) override {}
    void SetVolume(float volume) override { sfx = volume; }
    bool SetBaseVolume(int, float) override { return false; }
    bool SetBasePan(int, int) override { return false; }
    // Ids below `playable` have a sound.
    std::shared_ptr<Nimbo::SoundInstance> GetSoundInstance(int id) override
    {
        // Counts requests, including those answered with null. With playable at 2, ids 0 and 1
        // give a new instance each time and id 2 gives none; the default of 0 refuses every id
        // from 0 up.
        ++created;
        return id < playable ? std::make_shared<RecordingSoundInstance>() : nullptr;
    }
    float GetSoundLength(int) override { return 0.0f; }
    void UnloadAllSounds() override {}
    void ReleaseAllInstances() override {}
    float GetMasterVolume() override { return master; }
    void SetMasterVolume(float volume) override { master = volume; }
    void StopAllInstances() override {}
    int GetFreeSoundId() override { return -1; }
    int CountLoadedSounds() override { return 0; }
    void SetMuted(bool) override {}
    void UpdateFades(float) override { ++fadeUpdates; }
    // Fails in the same way as GetFreeSoundId: no id is free, so the caller gets -1.
    bool LoadSoundIntoFreeId(const std::string&, int& id) override
    {
        id = -1;
        return false;
    }

    float master = -1.0f, sfx = -1.0f;
    int created = 0;
    int playable = 0;
    int fadeUpdates = 0;
};

// Keeps the last volume of each kind and counts the pause, resume and stop calls, so a test can
// tell one call from a repeated one.
class RecordingMusic : public Nimbo::MusicInterface
{
public:
    void SetMusicVolume(float volume) override { music = volume; }
    void SetMasterVolume(float volume) override { master = volume; }
    void PauseAllMusic() override { ++pauses; }
    void ResumeAllMusic() override { ++resumes; }
    void StopAllMusic() override { ++stops; }
    void Update(float) override {}

    float music = -1.0f, master = -1.0f;
    int pauses = 0, resumes = 0, stops = 0;
};
