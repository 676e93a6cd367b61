#pragma once
// A streamed track: a decoder thread fills a ring of 16-bit frames ahead of the mixer, and the audio thread only
// reads the ring, so it never waits on a file. The thread and the ring come with the first play: a track that is
// only held (the music sets open every track of every set) costs nothing but its format. Plays, stops, loops, seeks
// and sets its linear volume.

#include "platform/AudioMixer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Nimbo::Platform {

// Sequential PCM from a file; used only by the stream's decoder thread once the stream owns it.
class StreamDecoder
{
public:
    virtual ~StreamDecoder() = default;
    // At least 1; channels beyond the second are not heard.
    virtual int Channels() const = 0;
    // Frames per second, above 0.
    virtual std::uint32_t Rate() const = 0;
    // Frames in the whole stream.
    virtual std::uint64_t Length() const = 0;
    // Up to `frames` interleaved frames of Channels() samples; 0 at the end or on a decoding error.
    virtual std::size_t Read(std::int16_t* out, std::size_t frames) = 0;
    virtual bool Seek(std::uint64_t frame) = 0;
};

class MusicStream : public MixerSource
{
public:
    using Reopener = std::function<std::unique_ptr<StreamDecoder>()>;
    // With a reopener the stream keeps only the decoder's format and length and lets the decoder go; the first
    // play opens the file again through it.
    explicit MusicStream(std::unique_ptr<StreamDecoder> decoder, Reopener reopen = nullptr);
    ~MusicStream() override;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // From the current position; a stream that played out starts again from the beginning. False when the
    // stream's decoder thread could not be started: it stays silent and not playing.
    bool Play();
    // Stops and keeps the position.
    void Stop();
    bool IsPlaying() const;
    // Linear gain, kept within 0..1.
    void SetVolume(float volume);
    float GetVolume() const;
    void SetRepeat(bool repeat);
    // A frame index, kept within the length.
    void SetPosition(std::uint64_t frame);
    // The frame the listener is at.
    std::uint64_t GetPosition() const;
    std::uint64_t GetLength() const { return m_length; }
    std::uint32_t GetRate() const { return m_rate; }

    // Waits until the ring is full or the stream has been decoded to its end (tests drive the mixer by hand); at
    // once when the decoder thread could not be started.
    void WaitFilled();

    void MixInto(float* accumulator, std::size_t frames, std::uint32_t outputRate) override;

private:
    // Starts the decoder thread on a stream that has none yet. Main thread only.
    enum class Start
    {
        kStarted,
        kRunning, // it ran already
        kFailed   // no thread could be made
    };
    Start StartDecoding();
    void DecodeLoop();
    void PopFrame();

    std::unique_ptr<StreamDecoder> m_decoder;
    Reopener m_reopen;
    const int m_channels;
    const std::uint32_t m_rate;
    const std::uint64_t m_length;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    // Guarded by m_lock: a ring of stereo frames.
    std::vector<std::int16_t> m_ring;
    std::size_t m_capacity = 0, m_read = 0, m_count = 0;
    bool m_playing = false, m_repeat = false, m_decodedToEnd = false, m_quit = false;
    bool m_seekPending = true;
    std::uint64_t m_seekFrame = 0;
    std::uint64_t m_generation = 0;
    std::uint64_t m_position = 0;
    float m_volume = 1.0f;
    // Interpolation between the last frame taken and the ring's head.
    float m_previous[2] = {0.0f, 0.0f};
    double m_phase = 0.0;

    std::thread m_thread;
};

} // namespace Nimbo::Platform
