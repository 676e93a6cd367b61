/*
 * Mixes PCM voices and added sources into interleaved 16-bit stereo, resampling a voice by
 * stepping a fixed-point position through its buffer. MixerVoice calls change a shared
 * MixerVoiceState under the mixer's m_lock; Mix copies the playing ones into snapshots, does the
 * slow work without that lock, then takes it again to write positions back. The epoch tells it
 * which voices were moved or stopped meanwhile. A second lock, m_mixLock, is held for a whole mix
 * and guards the scratch space in Work; it is taken before m_lock.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nimbo::Platform {

// What the game's threads set on a voice, guarded by the mixer's lock. Positions are frames in 32.32 fixed point.
struct MixerVoiceState
{
    std::shared_ptr<const PcmBuffer> buffer;
    bool playing = false;
    bool looping = false;
    // The upper 32 bits are the frame and the lower 32 the fraction: frame 3 and a half is
    // 0x380000000.
    std::uint64_t position = 0;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    std::uint32_t frequency = 0;
    // Derived from volume and pan by UpdateGains, which has to follow a change of either.
    float leftGain = 1.0f, rightGain = 1.0f;
    // Raised by every call that moves the position, so that a mix running meanwhile does not write its older
    // position back over it.
    std::uint32_t epoch = 0;
};

namespace {

std::uint32_t FramesOf(const PcmFormat& format, std::size_t bytes)
{
    const std::uint32_t align = format.BlockAlign();
    if (align == 0)
        return 0;
    // A partial frame at the end is dropped: 10 bytes at 4 bytes per frame make 2 frames. The cap
    // keeps a frame number within the 32 bits a position has for it.
    return static_cast<std::uint32_t>(std::min<std::size_t>(bytes / align, UINT32_MAX));
}

void UpdateGains(MixerVoiceState& state)
{
    // Pan weakens the far side and leaves the near one: a pan of 600 takes 6 dB off the left, a
    // gain of about 0.5, and -600 does the same to the right. Callers hold the mixer's lock.
    const float gain = AttenuationToGain(state.volume);
    state.leftGain = gain * (state.pan > 0 ? AttenuationToGain(-state.pan) : 1.0f);
    state.rightGain = gain * (state.pan < 0 ? AttenuationToGain(state.pan) : 1.0f);
}

// One voice as a mix sees it: copied out under the lock, mixed without it.
struct Snapshot
{
    // Keeps the state, and through it the buffer behind the raw pointer below, alive if the voice
    // is destroyed during the mix.
    std::shared_ptr<MixerVoiceState> state;
    const PcmBuffer* buffer;
    std::uint64_t position;
    // How far the position moves per output frame, in the same 32.32 form.
    std::uint64_t step;
    float leftGain, rightGain;
    bool looping;
    bool ended;
    std::uint32_t epoch;
};

inline float Sample8(const std::uint8_t* p)
{
    // Unsigned bytes centred on 128 are brought to the 16-bit scale: 0 gives -32768, 128 gives 0
    // and 255 gives 32512.
    return static_cast<float>((static_cast<int>(*p) - 128) * 256);
}

inline float Sample16(const std::uint8_t* p)
{
    std::int16_t value;
    // Copied because the byte pointer need not be aligned for a 16-bit read.
    std::memcpy(&value, p, sizeof value);
    return static_cast<float>(value);
}

constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Adds `count` output frames of one voice to the accumulator, interpolating linearly between source frames.
// Bits and whether the source is stereo are template arguments so that the inner loop has no format branches.
template <int Bits, bool Stereo> void MixVoice(Snapshot& voice, float* out, std::size_t count)
{
    const std::uint8_t* data = voice.buffer->Bytes().data();
    const std::uint32_t frames = voice.buffer->Frames();
    const std::size_t stride = voice.buffer->Format().BlockAlign();
    constexpr std::size_t kBytes = Bits / 8;
    const auto read = [](const std::uint8_t* p) { return Bits == 8 ? Sample8(p) : Sample16(p); };
    // Needs at least one frame: with none, the modulo below would divide by zero and frames - 1
    // would wrap. MixSnapshot turns empty buffers away first.
    const std::uint64_t end = std::uint64_t(frames) << 32;
    // Positions below this have a following frame inside the buffer, so no wrap is checked per sample.
    const std::uint64_t safeEnd = std::uint64_t(frames - 1) << 32;
    const float gl = voice.leftGain, gr = voice.rightGain;
    std::uint64_t pos = voice.position;
    std::size_t done = 0;
    while (done < count) {
        if (pos >= end) {
            if (!voice.looping) {
                voice.ended = true;
                break;
            }
            // The modulo keeps the overshoot, so a loop stays in time: 100.5 in a buffer of 100
            // frames becomes 0.5.
            pos %= end;
        }
        if (pos < safeEnd) {
            // Rounded up, to count the steps that start below safeEnd: with 10 frames left and a
            // step of 4, the starts 0, 4 and 8 make 3. The step is at least 1, as Mix derives it
            // from a frequency of at least 1.
            std::size_t run = static_cast<std::size_t>((safeEnd - pos + voice.step - 1) / voice.step);
            run = std::min(run, count - done);
            float* o = out + done * 2;
            for (std::size_t i = 0; i < run; ++i) {
                const std::uint8_t* a = data + (pos >> 32) * stride;
                const float t = static_cast<float>(pos & 0xFFFFFFFFu) * kFractionScale;
                const float l0 = read(a), l1 = read(a + stride);
                const float l = l0 + (l1 - l0) * t;
                float r = l;
                if (Stereo) {
                    const float r0 = read(a + kBytes), r1 = read(a + stride + kBytes);
                    r = r0 + (r1 - r0) * t;
                }
                o[2 * i] += l * gl;
                o[2 * i + 1] += r * gr;
                pos += voice.step;
            }
            done += run;
            continue;
        }
        // The last frame: it leads into the first one when looping, else it is held.
        const std::uint8_t* a = data + (pos >> 32) * stride;
        const std::uint8_t* b = voice.looping ? data : a;
        const float t = static_cast<float>(pos & 0xFFFFFFFFu) * kFractionScale;
        const float l = read(a) + (read(b) - read(a)) * t;
        const float r = Stereo ? read(a + kBytes) + (read(b + kBytes) - read(a + kBytes)) * t : l;
        out[done * 2] += l * gl;
        out[done * 2 + 1] += r * gr;
        pos += voice.step;
        ++done;
    }
    // A voice that has played its last frame is over now, not at the next mix.
    if (pos >= end && !voice.looping)
        voice.ended = true;
    // A looping voice may be left past its end here; the next mix wraps it.
    voice.position = pos;
}

// A voice that cannot be heard still moves on, so that it ends (or loops) when it would have.
void AdvanceSilently(Snapshot& voice, std::size_t count)
{
    const std::uint64_t end = std::uint64_t(voice.buffer->Frames()) << 32;
    // From frame 90 of 100, 10 output frames at a step of 2 reach 110: a looping voice goes on at
    // 10, another has ended.
    const std::uint64_t target = voice.position + voice.step * count;
    if (target < end) {
        voice.position = target;
    } else if (voice.looping) {
        voice.position = target % end;
    } else {
        voice.ended = true;
    }
}

void MixSnapshot(Snapshot& voice, float* out, std::size_t count)
{
    // Ends even a looping voice, which would have nothing to repeat.
    if (voice.buffer->Frames() == 0) {
        voice.ended = true;
        return;
    }
    if (voice.leftGain == 0.0f && voice.rightGain == 0.0f) {
        AdvanceSilently(voice, count);
        return;
    }
    // Of more than two channels the first two are heard, and the stride skips the rest. Any depth
    // but 8 is read as 16 bits; a format that fails IsValid has 0 frames and has already returned.
    const bool stereo = voice.buffer->Format().channels > 1;
    if (voice.buffer->Format().bitsPerSample == 8)
        stereo ? MixVoice<8, true>(voice, out, count) : MixVoice<8, false>(voice, out, count);
    else
        stereo ? MixVoice<16, true>(voice, out, count) : MixVoice<16, false>(voice, out, count);
}

} // namespace

float AttenuationToGain(std::int32_t hundredthsOfDb)
{
    if (hundredthsOfDb <= kSilentAttenuation)
        return 0.0f;
    if (hundredthsOfDb >= 0)
        return 1.0f;
    // Hundredths of a decibel to an amplitude factor: -600 gives about 0.5 and -2000 gives 0.1.
    // Values from 0 up are cut to 1 above, so nothing is amplified.
    return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
}

// The frame count reads m_bytes after the move, so m_bytes has to be declared before m_frames.
PcmBuffer::PcmBuffer(const PcmFormat& format, std::vector<std::uint8_t> bytes)
    : m_format(format), m_bytes(std::move(bytes)), m_frames(format.IsValid() ? FramesOf(format, m_bytes.size()) : 0)
{
}

// Scratch space kept between mixes, so that a mix usually needs no allocation. Used under
// m_mixLock.
struct AudioMixer::Work
{
    std::vector<float> accumulator;
    std::vector<Snapshot> voices;
    std::vector<std::shared_ptr<MixerSource>> sources;
};

std::shared_ptr<AudioMixer> AudioMixer::Create(std::uint32_t outputRate)
{
    return std::shared_ptr<AudioMixer>(new AudioMixer(outputRate));
}

// A rate of 0 becomes 44100, as Mix divides by it.
AudioMixer::AudioMixer(std::uint32_t outputRate) : m_outputRate(outputRate ? outputRate : 44100), m_work(new Work)
{
    m_work->voices.reserve(64);
    m_work->sources.reserve(16);
}

void AudioMixer::AddSource(std::shared_ptr<MixerSource> source)
{
    if (!source)
        return;
    // A source added twice is mixed twice, and RemoveSource takes both entries out.
    std::lock_guard<std::mutex> guard(m_lock);
    m_sources.push_back(std::move(source));
}

void AudioMixer::RemoveSource(const std::shared_ptr<MixerSource>& source)
{
    // A mix already running has its own copy of the list, so it may still call the source after
    // this returns.
    std::lock_guard<std::mutex> guard(m_lock);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

AudioMixer::~AudioMixer() = default;

std::unique_ptr<MixerVoice> AudioMixer::CreateVoice(std::shared_ptr<const PcmBuffer> buffer)
{
    if (!buffer)
        return {};
    // The voice shares ownership of the mixer, which therefore outlives its voices. The list holds
    // the voice's state, not the voice itself.
    std::unique_ptr<MixerVoice> voice(new MixerVoice(shared_from_this(), std::move(buffer)));
    std::lock_guard<std::mutex> guard(m_lock);
    m_voices.push_back(voice->m_state);
    return voice;
}

void AudioMixer::Unregister(const std::shared_ptr<MixerVoiceState>& state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = std::find(m_voices.begin(), m_voices.end(), state);
    // The last entry fills the gap; the order of voices does not matter to a sum.
    if (found != m_voices.end()) {
        *found = std::move(m_voices.back());
        m_voices.pop_back();
    }
}

std::size_t AudioMixer::PlayingVoices() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<std::size_t>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const auto& v) { return v->playing; }));
}

void AudioMixer::Mix(std::int16_t* out, std::size_t frames)
{
    std::lock_guard<std::mutex> mixing(m_mixLock);
    Work& work = *m_work;
    work.voices.clear();
    work.sources.clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        work.sources.insert(work.sources.end(), m_sources.begin(), m_sources.end());
        for (const auto& state : m_voices) {
            if (!state->playing)
                continue;
            // A 22050 Hz voice on a 44100 Hz output steps half a frame, 0x80000000.
            const std::uint64_t step = (std::uint64_t(state->frequency) << 32) / m_outputRate;
            work.voices.push_back(Snapshot{state, state->buffer.get(), state->position, step, state->leftGain,
                                           state->rightGain, state->looping, false, state->epoch});
        }
    }
    if (work.accumulator.size() < frames * kOutputChannels)
        work.accumulator.resize(frames * kOutputChannels);
    float* accumulator = work.accumulator.data();
    // The accumulator is reused and everything below adds to it, so the last mix must be wiped out
    // first.
    std::fill(accumulator, accumulator + frames * kOutputChannels, 0.0f);
    for (Snapshot& voice : work.voices)
        MixSnapshot(voice, accumulator, frames);
    // Called without m_lock, so a source may use voices; calling Mix from here would block on
    // m_mixLock.
    for (const auto& source : work.sources)
        source->MixInto(accumulator, frames, m_outputRate);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Snapshot& voice : work.voices) {
            MixerVoiceState& state = *voice.state;
            // The voice was started, stopped or moved during the mix, and that call wins over the
            // position computed here. Volume, pan and frequency changes leave the epoch alone and
            // lose no progress.
            if (state.epoch != voice.epoch)
                continue;
            if (voice.ended) {
                // A buffer that plays out stops with its position back at the start.
                state.playing = false;
                state.position = 0;
            } else {
                state.position = voice.position;
            }
        }
    }
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i) {
        // Voices are summed as floats and limited once at the end: two samples of 30000 make 60000
        // and come out as 32767.
        const float value = std::clamp(accumulator[i], -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(std::lrint(value));
    }
    // The states are released here, outside the lock; a voice destroyed meanwhile is freed by the last of them.
    work.voices.clear();
    work.sources.clear();
}

MixerVoice::MixerVoice(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<const PcmBuffer> buffer)
    : m_mixer(std::move(mixer)), m_buffer(std::move(buffer)), m_state(std::make_shared<MixerVoiceState>())
{
    m_state->buffer = m_buffer;
    // At least 1 even if the format says 0, so that the step in Mix is not zero.
    m_state->frequency = std::clamp<std::uint32_t>(m_buffer->Format().samplesPerSecond, 1, kMaxFrequency);
}

MixerVoice::~MixerVoice()
{
    // A mix under way may still hold the state and finish with it.
    m_mixer->Unregister(m_state);
}

void MixerVoice::Play(bool looping)
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_state->looping = looping;
    // Play does not rewind: after Stop it resumes where the voice was, after playing out it starts
    // at 0. On a playing voice just the looping changes, from the next mix on.
    if (!m_state->playing) {
        m_state->playing = true;
        ++m_state->epoch;
    }
}

void MixerVoice::Stop()
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    if (m_state->playing) {
        m_state->playing = false;
        // Without this, a Stop and Play during one mix would go unnoticed, and a mix that reached
        // the end would stop the voice again.
        ++m_state->epoch;
    }
}

bool MixerVoice::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_state->playing;
}

bool MixerVoice::IsLooping() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_state->looping;
}

void MixerVoice::SetPosition(std::uint32_t byteOffset)
{
    const std::uint32_t align = m_buffer->Format().BlockAlign();
    // Rounded down to a whole frame and held to the end: byte 10 at 4 per frame is frame 2. A
    // position at the end stops a plain voice at the next mix and wraps a looping one.
    const std::uint64_t frame = align ? std::min<std::uint32_t>(byteOffset / align, m_buffer->Frames()) : 0;
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_state->position = frame << 32;
    ++m_state->epoch;
}

std::uint32_t MixerVoice::GetPosition() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    // The fraction is dropped, so frame 2.5 at 4 bytes reads as 8. The value moves on once per
    // mix, not continuously.
    return static_cast<std::uint32_t>((m_state->position >> 32) * m_buffer->Format().BlockAlign());
}

void MixerVoice::SetVolume(std::int32_t hundredthsOfDb)
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    // Stored clamped, so GetVolume may return another value than the one set; SetPan and
    // SetFrequency clamp in the same way.
    m_state->volume = std::clamp(hundredthsOfDb, kSilentAttenuation, 0);
    UpdateGains(*m_state);
}

std::int32_t MixerVoice::GetVolume() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_state->volume;
}

void MixerVoice::SetPan(std::int32_t pan)
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_state->pan = std::clamp(pan, -kFullPan, kFullPan);
    UpdateGains(*m_state);
}

std::int32_t MixerVoice::GetPan() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_state->pan;
}

void MixerVoice::SetFrequency(std::uint32_t hz)
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_state->frequency = std::clamp<std::uint32_t>(hz, 1, kMaxFrequency);
}

std::uint32_t MixerVoice::GetFrequency() const
{
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_state->frequency;
}

} // namespace Nimbo::Platform
