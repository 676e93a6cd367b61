#pragma once
// The sound manager over the platform's sound device; holds no sounds until sound loading exists.

#include "engine/audio/SoundManager.h"

namespace Nimbo {

class DSoundManager : public SoundManager
{
public:
    void Init() {}
    void SetMasterVolume(float volume) override { m_masterVolume = volume; }
    void SetVolume(float volume) override { m_volume = volume; }
    std::shared_ptr<SoundInstance> CreateInstance(int) override { return {}; }
    void Update(float) override {}

    float GetMasterVolume() const { return m_masterVolume; }
    float GetVolume() const { return m_volume; }

private:
    float m_masterVolume = 1.0f;
    float m_volume = 1.0f;
};

} // namespace Nimbo
