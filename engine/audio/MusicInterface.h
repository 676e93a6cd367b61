#pragma once
// Streamed music tracks, their volumes and pauses.

namespace Nimbo {

class MusicInterface
{
public:
    virtual ~MusicInterface() = default;
    virtual void SetVolume(float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    virtual void StopAll() = 0;
    virtual void Update(float seconds) = 0;
};

} // namespace Nimbo
