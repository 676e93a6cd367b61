#pragma once
// The music interface over the platform's streams; plays nothing until music tracks exist.

#include "engine/audio/MusicInterface.h"

namespace Nimbo {

class AudiereMusicInterface : public MusicInterface
{
public:
    void SetVolume(float volume) override { m_volume = volume; }
    void SetMasterVolume(float volume) override { m_masterVolume = volume; }
    void PauseAll() override {}
    void ResumeAll() override {}
    void StopAll() override {}
    void Update(float) override {}

private:
    float m_volume = 1.0f;
    float m_masterVolume = 1.0f;
};

} // namespace Nimbo
