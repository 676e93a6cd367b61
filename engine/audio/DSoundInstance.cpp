/*
 * Plays one sound through its own mixer voice. Setters store their value and recompute the voice's
 * volume or pan from the instance's, the sound's and the manager's shares. Play starts the voice,
 * and CheckReleased later turns a finished auto-release instance into a released one, which never
 * plays again.
 */
#include "engine/audio/DSoundInstance.h"

#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {

// Volume 0.5 gives log10(5.5), about 0.740, and so -605. Volumes below about 0.043 fall under
// -2000 and become silence.
std::int32_t VolumeToAttenuation(float volume)
{
    const float v = UnitVolume(volume);
    const float scaled = 9.0f * v + 1.0f;
    const float level = std::log10(scaled);
    const auto attenuation = static_cast<std::int32_t>((level - 1.0f) * 2333.0f);
    return attenuation < -2000 ? Platform::kSilentAttenuation : attenuation;
}

DSoundInstance::DSoundInstance(std::shared_ptr<const DSoundVolumes> volumes,
                               const std::shared_ptr<Platform::AudioMixer>& mixer,
                               std::shared_ptr<const Platform::PcmBuffer> source)
    : m_volumes(volumes ? std::move(volumes) : std::make_shared<DSoundVolumes>())
{
    if (mixer && source) {
        m_buffer = mixer->CreateVoice(source);
        if (m_buffer)
            m_baseFrequency = m_buffer->GetFrequency();
    }
    // The samples are kept even without a voice, as GetLength needs them; the move comes after
    // their last use above.
    m_source = std::move(source);
    m_fadeOutStep = 0.0f;
    ApplyVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::ApplyVolume()
{
    if (!m_buffer)
        return;
    // The master volume is not clamped where it is stored; it is here, as is the product.
    const float master = std::clamp(m_volumes->master, 0.0f, 1.0f);
    // The base volume is not limited itself: 2.0 with an instance volume of 0.5 gives full volume
    // when the other factors are 1.
    const float product = m_volume * m_baseVolume * m_volumes->effects * master * m_volumes->mute;
    m_buffer->SetVolume(VolumeToAttenuation(product));
}

void DSoundInstance::ApplyPan()
{
    if (!m_buffer)
        return;
    // The sum may leave -10000..10000; the pan takes its nearest end.
    const std::int64_t sum = std::int64_t(m_basePan) + m_pan;
    // A base pan of 8000 and a pan of 5000 end at 10000.
    m_buffer->SetPan(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -Platform::kFullPan, Platform::kFullPan)));
}

void DSoundInstance::Release()
{
    if (m_released)
        return;
    Stop();
    m_released = true;
}

void DSoundInstance::SetBaseVolume(float volume)
{
    m_baseVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    m_basePan = pan;
    ApplyPan();
}

void DSoundInstance::AdjustPitch(float semitones)
{
    if (!m_buffer)
        return;
    // Twelve semitones double the frequency. The factor applies to the voice's original frequency,
    // so repeated calls do not add up.
    const auto factor = static_cast<float>(std::pow(1.0594631433486938, static_cast<double>(semitones)));
    const float frequency = std::clamp(factor * static_cast<float>(m_baseFrequency), 100.0f, 100000.0f);
    m_buffer->SetFrequency(static_cast<std::uint32_t>(frequency));
}

void DSoundInstance::SetVolume(float volume)
{
    m_volume = UnitVolume(volume);
    ApplyVolume();
}

void DSoundInstance::SetPan(int pan)
{
    m_pan = pan;
    ApplyPan();
}

float DSoundInstance::GetLength()
{
    // A silent instance has no length; one made only to measure a sound has its source and no voice.
    if (!m_source)
        return 0.0f;
    const std::uint32_t rate = m_source->Format().AvgBytesPerSecond();
    return rate ? static_cast<float>(m_source->Bytes().size()) / static_cast<float>(rate) : 0.0f;
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Recorded even for a silent instance, so that with auto-release CheckReleased can release it
    // at once and free its slot.
    m_hasPlayed = true;
    m_autoRelease = autoRelease;
    m_paused = false;
    // A released instance has left the manager's table: it plays no more.
    if (!m_buffer || m_released)
        return false;
    m_buffer->Play(looping);
    return true;
}

void DSoundInstance::Stop()
{
    if (m_buffer) {
        m_buffer->Stop();
        // Stop rewinds, while Pause leaves the position alone.
        m_buffer->SetPosition(0);
    }
    m_autoRelease = false;
}

void DSoundInstance::Pause()
{
    if (m_buffer)
        m_buffer->Stop();
    // Without the flag CheckReleased does not take a paused voice for a finished one.
    m_autoRelease = false;
    m_paused = true;
}

bool DSoundInstance::IsPlaying()
{
    return m_hasPlayed && m_buffer && m_buffer->IsPlaying();
}

bool DSoundInstance::CheckReleased()
{
    if (!m_released && m_autoRelease && m_hasPlayed && !m_paused && !IsPlaying())
        Release();
    return m_released;
}

void DSoundInstance::UpdateFade(float)
{
    if (m_fadeOutStep <= 0.0f)
        return;
    m_volume -= m_fadeOutStep;
    if (m_volume <= 0.0f) {
        Release();
        m_fadeOutStep = 0.0f;
    } else {
        ApplyVolume();
    }
}

} // namespace Nimbo
