#pragma once
// Sound effects by id (0 to 255).

#include <memory>
#include <string>

namespace Nimbo {

class SoundInstance;

class SoundManager
{
public:
    virtual ~SoundManager() = default;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void SetVolume(float volume) = 0;
    // A new instance that is not playing yet; empty when the id has no sound.
    virtual std::shared_ptr<SoundInstance> CreateInstance(int id) = 0;
    virtual void Update(float seconds) = 0;
    // The lowest id that holds no sound; -1 when none is free (or sounds cannot be held at all).
    virtual int GetFreeSoundId() { return -1; }
    // Reads a sound file into the id; false when it cannot be read.
    virtual bool LoadSound(int, const std::string&) { return false; }
    virtual void UnloadSound(int) {}
};

} // namespace Nimbo
