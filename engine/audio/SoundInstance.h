#pragma once
// One sound effect as it is heard: its own volume, pan, pitch, play state and fade-out over a sound's samples.

namespace Nimbo {

class SoundInstance
{
public:
    virtual ~SoundInstance() = default;
    // Stops the sound for good; its slot in the sound manager may then be reused.
    virtual void Release() = 0;
    virtual void SetBaseVolume(float volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void AdjustPitch(float semitones) = 0;
    // Kept within 0..1.
    virtual void SetVolume(float volume) = 0;
    // -10000 (left) to 10000 (right), added to the base pan.
    virtual void SetPan(int pan) = 0;
    // Seconds.
    virtual float GetLength() = 0;
    // Starts from the current position; with autoRelease the instance is released once it stops by itself.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    // Stops and rewinds.
    virtual void Stop() = 0;
    // Stops where it is.
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    // Releases a finished auto-release instance; true once the instance is released.
    virtual bool CheckReleased() = 0;
    virtual float GetVolume() = 0;
    // One fade step (counted in calls, not seconds).
    virtual void UpdateFade(float seconds) = 0;
    virtual void SetFadeOutStep(float step) = 0;
};

} // namespace Nimbo
