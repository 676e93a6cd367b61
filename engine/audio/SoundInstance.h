#pragma once
// One playing (or ready) sound effect.

namespace Nimbo {

class SoundInstance
{
public:
    virtual ~SoundInstance() = default;
    virtual void SetPan(int pan) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Release() = 0;
};

} // namespace Nimbo
