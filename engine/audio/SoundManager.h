#pragma once
// Sound effects by id (0 to 255).

#include <memory>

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
};

} // namespace Nimbo
