#pragma once
// Our software mixer in place of DirectSound: static PCM buffers filled once, voices that play them (duplicates
// sharing the buffer's bytes), each with its own position, loop, volume in hundredths of a decibel, pan and
// frequency. The output is interleaved signed 16-bit stereo. Mix runs on the audio thread; every other call
// comes from the game's threads and only takes the mixer's lock for a few instructions.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Nimbo::Platform {

struct PcmFormat
{
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 22050;
    std::uint16_t bitsPerSample = 16;

    std::uint32_t BlockAlign() const { return std::uint32_t(channels) * bitsPerSample / 8; }
    std::uint32_t AvgBytesPerSecond() const { return BlockAlign() * samplesPerSecond; }
    // At least one channel, a rate above 0, 8-bit (unsigned) or 16-bit (signed) samples.
    bool IsValid() const
    {
        return channels >= 1 && samplesPerSecond > 0 && (bitsPerSample == 8 || bitsPerSample == 16);
    }
};

// Sample bytes as a file delivered them (8-bit unsigned or 16-bit signed little-endian, channels interleaved).
// Never changed once a voice reads them; voices share them.
class PcmBuffer
{
public:
    PcmBuffer(const PcmFormat& format, std::vector<std::uint8_t> bytes);

    const PcmFormat& Format() const { return m_format; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Whole frames; a partial frame at the end is never played.
    std::uint32_t Frames() const { return m_frames; }

private:
    PcmFormat m_format;
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_frames = 0;
};

class AudioMixer;
struct MixerVoiceState;

// Sound that is not a buffer (a streamed track): the mixer asks it to add `frames` stereo frames at the output
// rate into the accumulator. Called on the audio thread outside the mixer's lock; it must not block for long.
class MixerSource
{
public:
    virtual ~MixerSource() = default;
    virtual void MixInto(float* accumulator, std::size_t frames, std::uint32_t outputRate) = 0;
};

// Hundredths of a decibel as DirectSound counts them: 0 is full, -10000 (or lower) silence.
constexpr std::int32_t kSilentAttenuation = -10000;
constexpr std::int32_t kFullPan = 10000;
float AttenuationToGain(std::int32_t hundredthsOfDb);

// One playing copy of a buffer. It stays registered with its mixer until destroyed; the mixer outlives it.
class MixerVoice
{
public:
    ~MixerVoice();
    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;

    // Starts from the current position; a voice that ran to its end without looping starts again from 0.
    void Play(bool looping);
    // Stops without moving the position.
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    // In bytes of the buffer, as DirectSound counts positions; rounded down to a whole frame.
    void SetPosition(std::uint32_t byteOffset);
    std::uint32_t GetPosition() const;
    // Values outside -10000..0 and -10000..10000 are brought into range.
    void SetVolume(std::int32_t hundredthsOfDb);
    std::int32_t GetVolume() const;
    // Pan: above 0 lowers the left side by that many hundredths of a decibel, below 0 the right side.
    void SetPan(std::int32_t pan);
    std::int32_t GetPan() const;
    // Samples per second the buffer is played at; kept within 1..kMaxFrequency.
    void SetFrequency(std::uint32_t hz);
    std::uint32_t GetFrequency() const;

    const std::shared_ptr<const PcmBuffer>& Buffer() const { return m_buffer; }

    static constexpr std::uint32_t kMaxFrequency = 384000;

private:
    friend class AudioMixer;
    MixerVoice(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<const PcmBuffer> buffer);

    std::shared_ptr<AudioMixer> m_mixer;
    std::shared_ptr<const PcmBuffer> m_buffer;
    std::shared_ptr<MixerVoiceState> m_state;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer>
{
public:
    static constexpr int kOutputChannels = 2;

    static std::shared_ptr<AudioMixer> Create(std::uint32_t outputRate);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    std::uint32_t OutputRate() const { return m_outputRate; }

    // A new, stopped voice over the buffer; empty without a buffer.
    std::unique_ptr<MixerVoice> CreateVoice(std::shared_ptr<const PcmBuffer> buffer);

    // Sources are mixed after the voices until removed; the mixer keeps them alive while it mixes them.
    void AddSource(std::shared_ptr<MixerSource> source);
    void RemoveSource(const std::shared_ptr<MixerSource>& source);

    // Writes `frames` stereo frames; silence where nothing plays. Called by the device's audio thread.
    void Mix(std::int16_t* out, std::size_t frames);
    // The number of voices that are playing (for tests and logs).
    std::size_t PlayingVoices() const;

private:
    friend class MixerVoice;
    explicit AudioMixer(std::uint32_t outputRate);
    void Unregister(const std::shared_ptr<MixerVoiceState>& state);

    const std::uint32_t m_outputRate;
    mutable std::mutex m_lock;
    // Guarded by m_lock.
    std::vector<std::shared_ptr<MixerVoiceState>> m_voices;
    std::vector<std::shared_ptr<MixerSource>> m_sources;
    // Used only by Mix, which the device runs on one thread at a time.
    struct Work;
    std::unique_ptr<Work> m_work;
    std::mutex m_mixLock;
};

} // namespace Nimbo::Platform
