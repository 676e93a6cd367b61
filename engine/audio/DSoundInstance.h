#pragma once
// A sound instance over our mixer: a voice that shares its sound's samples and has its own play state.

#include "engine/audio/SoundInstance.h"

#include <cstdint>
#include <memory>

namespace Nimbo {

namespace Platform {
class AudioMixer;
class MixerVoice;
class PcmBuffer;
} // namespace Platform

// The manager's volumes that every instance multiplies into its own. Shared with the instances so that an
// instance outliving its manager still reads valid numbers.
struct DSoundVolumes
{
    float master = 1.0f;
    float effects = 1.0f;
    float mute = 1.0f;
};

// The buffer volume (hundredths of a decibel) for a linear volume: (log10(9 v + 1) - 1) x 2333 in single
// precision, truncated; below -2000 it is silence (-10000). Volumes outside 0..1 count as their nearest end.
std::int32_t VolumeToAttenuation(float volume);
// A volume kept within 0..1; one that is no number (a scene's "nan") counts as silence.
inline float UnitVolume(float volume)
{
    return volume > 0.0f ? (volume < 1.0f ? volume : 1.0f) : 0.0f;
}

class DSoundInstance : public SoundInstance
{
public:
    // Without a mixer or buffer the instance is silent: its setters only store values and Play returns false.
    DSoundInstance(std::shared_ptr<const DSoundVolumes> volumes, const std::shared_ptr<Platform::AudioMixer>& mixer,
                   std::shared_ptr<const Platform::PcmBuffer> source);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(float volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(float semitones) override;
    void SetVolume(float volume) override;
    void SetPan(int pan) override;
    float GetLength() override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override;
    bool CheckReleased() override;
    float GetVolume() override { return m_volume; }
    void UpdateFade(float seconds) override;
    void SetFadeOutStep(float step) override { m_fadeOutStep = step; }

    // Recomputes the voice's volume from the instance's and the manager's volumes.
    void ApplyVolume();
    bool IsReleased() const { return m_released; }
    bool IsAutoRelease() const { return m_autoRelease; }
    void SetAutoRelease(bool on) { m_autoRelease = on; }
    // The voice that plays; empty for a silent instance.
    const Platform::MixerVoice* GetVoice() const { return m_buffer.get(); }

private:
    void ApplyPan();

    std::shared_ptr<const DSoundVolumes> m_volumes;
    std::shared_ptr<const Platform::PcmBuffer> m_source;
    std::unique_ptr<Platform::MixerVoice> m_buffer;
    bool m_autoRelease = false;
    bool m_hasPlayed = false;
    bool m_released = false;
    bool m_paused = false;
    std::int32_t m_basePan = 0;
    float m_baseVolume = 1.0f;
    std::int32_t m_pan = 0;
    float m_volume = 1.0f;
    std::uint32_t m_baseFrequency = 44100;
    float m_fadeOutStep = 0.0f;
};

} // namespace Nimbo
