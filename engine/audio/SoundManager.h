#pragma once
// Sound effects by id (0 to 255), each held whole in memory and heard through sound instances.

#include <memory>
#include <string>

namespace Nimbo {

class SoundInstance;

class SoundManager
{
public:
    static constexpr int kSoundIds = 256;
    static constexpr int kInstanceSlots = 32;

    virtual ~SoundManager() = default;
    // Opens the sound output; without one the manager stays silent. False when a device failed to open.
    virtual bool Initialize() = 0;
    virtual bool HasDevice() = 0;
    // The id already loaded from this name, else a new one loaded into the highest free id; -1 on failure.
    virtual int LoadSoundAuto(const std::string& fileName) = 0;
    // Loads name + ".ogg", ".wav" or ".au" (the first that reads) into the id.
    virtual bool LoadSound(int id, const std::string& fileName) = 0;
    virtual void UnloadSound(int id) = 0;
    // The effects volume, kept within 0..1.
    virtual void SetVolume(float volume) = 0;
    virtual bool SetBaseVolume(int id, float volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    // A new instance that is not playing yet; empty when the id has no sound or every slot is busy.
    virtual std::shared_ptr<SoundInstance> GetSoundInstance(int id) = 0;
    // Seconds; 0 when the id holds no sound.
    virtual float GetSoundLength(int id) = 0;
    virtual void UnloadAllSounds() = 0;
    virtual void ReleaseAllInstances() = 0;
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void StopAllInstances() = 0;
    // The lowest id that holds no sound; -1 when all do.
    virtual int GetFreeSoundId() = 0;
    virtual int CountLoadedSounds() = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual void UpdateFades(float seconds) = 0;
    // Finds the lowest free id and loads the file into it as one step, so that two threads loading at once never
    // take the same id. False when no id is free; otherwise true, with `id` the loaded id or -1 when the file
    // could not be read.
    virtual bool LoadSoundIntoFreeId(const std::string& fileName, int& id) = 0;

    // Short names the engine's callers use.
    std::shared_ptr<SoundInstance> CreateInstance(int id) { return GetSoundInstance(id); }
    void Update(float seconds) { UpdateFades(seconds); }
};

} // namespace Nimbo
