#include "platform/MusicStream.h"

#include <algorithm>
#include <system_error>

namespace Nimbo::Platform {

namespace {

// Decoded ahead of the listener: half a second at most rates, in chunks small enough to keep the lock short. The
// ring is sized by the rate the mixer can play at most, not by whatever rate a file's header claims.
constexpr std::size_t kRingDivisor = 2;
constexpr std::size_t kChunkFrames = 2048;

} // namespace

MusicStream::MusicStream(std::unique_ptr<StreamDecoder> decoder, Reopener reopen)
    : m_decoder(std::move(decoder)), m_reopen(std::move(reopen)), m_channels(std::max(1, m_decoder->Channels())),
      m_rate(std::max<std::uint32_t>(1, m_decoder->Rate())), m_length(m_decoder->Length())
{
    m_capacity = std::max<std::size_t>(kChunkFrames * 2, std::min(m_rate, MixerVoice::kMaxFrequency) / kRingDivisor);
    // The decoder that told the format goes until the first play opens the file again.
    if (m_reopen)
        m_decoder.reset();
}

MusicStream::~MusicStream()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

MusicStream::Start MusicStream::StartDecoding()
{
    if (m_thread.joinable())
        return Start::kRunning;
    if (!m_decoder && m_reopen) {
        m_decoder = m_reopen();
        // A file that no longer opens as it did plays as an empty stream.
        if (m_decoder && (std::max(1, m_decoder->Channels()) != m_channels || m_decoder->Rate() != m_rate))
            m_decoder.reset();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ring.assign(m_capacity * 2, 0);
    }
    try {
        m_thread = std::thread([this] { DecodeLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had (the process's limit reached): the stream stays silent, and a later play tries again.
        return Start::kFailed;
    }
    return Start::kStarted;
}

bool MusicStream::Play()
{
    // The first play fills the ring before the mixer hears the stream, as a stream decoded ahead would be.
    const Start start = StartDecoding();
    if (start == Start::kFailed)
        return false;
    if (start == Start::kStarted)
        WaitFilled();
    std::lock_guard<std::mutex> guard(m_lock);
    m_playing = true;
    return true;
}

void MusicStream::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_playing = false;
}

bool MusicStream::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_playing;
}

void MusicStream::SetVolume(float volume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

float MusicStream::GetVolume() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_volume;
}

void MusicStream::SetRepeat(bool repeat)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_repeat = repeat;
        // A stream decoded to its end goes on decoding from the start once it loops.
        if (repeat && m_decodedToEnd) {
            m_decodedToEnd = false;
            m_seekPending = true;
            m_seekFrame = 0;
            // The frames still in the ring stay; the decoder appends the start after them.
        }
    }
    m_wake.notify_all();
}

void MusicStream::SetPosition(std::uint64_t frame)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        frame = std::min(frame, m_length);
        m_seekPending = true;
        m_seekFrame = frame;
        ++m_generation;
        m_read = m_count = 0;
        m_position = frame;
        m_decodedToEnd = false;
        m_phase = 0.0;
        m_previous[0] = m_previous[1] = 0.0f;
    }
    m_wake.notify_all();
}

std::uint64_t MusicStream::GetPosition() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_position;
}

void MusicStream::WaitFilled()
{
    if (StartDecoding() == Start::kFailed)
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    m_wake.wait(guard, [this] { return m_quit || (!m_seekPending && (m_count == m_capacity || m_decodedToEnd)); });
}

void MusicStream::PopFrame()
{
    m_previous[0] = m_ring[m_read * 2];
    m_previous[1] = m_ring[m_read * 2 + 1];
    m_read = (m_read + 1) % m_capacity;
    --m_count;
    if (++m_position >= m_length && m_repeat)
        m_position = 0;
}

void MusicStream::MixInto(float* accumulator, std::size_t frames, std::uint32_t outputRate)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_playing || m_seekPending)
            return;
        const double step = double(m_rate) / double(outputRate ? outputRate : 44100);
        const float gain = m_volume;
        for (std::size_t i = 0; i < frames; ++i) {
            if (m_count == 0) {
                if (m_decodedToEnd) {
                    // Played out: stopped, and the next Play starts from the beginning.
                    m_playing = false;
                    m_seekPending = true;
                    m_seekFrame = 0;
                    ++m_generation;
                    m_position = 0;
                    m_decodedToEnd = false;
                    m_phase = 0.0;
                    m_previous[0] = m_previous[1] = 0.0f;
                }
                // Otherwise an underrun: silence until the decoder catches up.
                wake = true;
                break;
            }
            const float t = static_cast<float>(m_phase);
            const float left = m_previous[0] + (m_ring[m_read * 2] - m_previous[0]) * t;
            const float right = m_previous[1] + (m_ring[m_read * 2 + 1] - m_previous[1]) * t;
            accumulator[i * 2] += left * gain;
            accumulator[i * 2 + 1] += right * gain;
            m_phase += step;
            while (m_phase >= 1.0 && m_count > 0) {
                m_phase -= 1.0;
                PopFrame();
            }
        }
        wake = wake || m_count < m_capacity;
    }
    if (wake)
        m_wake.notify_all();
}

void MusicStream::DecodeLoop()
{
    std::vector<std::int16_t> chunk(kChunkFrames * std::size_t(m_channels));
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_quit || m_seekPending || (!m_decodedToEnd && m_count < m_capacity); });
        if (m_quit)
            return;
        if (!m_decoder) {
            m_seekPending = false;
            m_decodedToEnd = true;
            m_wake.notify_all();
            continue;
        }
        if (m_seekPending) {
            const std::uint64_t frame = m_seekFrame;
            m_seekPending = false;
            guard.unlock();
            m_decoder->Seek(frame);
            guard.lock();
            m_wake.notify_all();
            continue;
        }
        const std::uint64_t generation = m_generation;
        const std::size_t want = std::min(kChunkFrames, m_capacity - m_count);
        guard.unlock();
        std::size_t got = m_decoder->Read(chunk.data(), want);
        if (got == 0) {
            guard.lock();
            const bool repeat = m_repeat;
            guard.unlock();
            // A looping stream goes on from its start; one that gives nothing even then has ended.
            if (repeat && m_length > 0 && m_decoder->Seek(0)) {
                got = m_decoder->Read(chunk.data(), want);
            }
        }
        guard.lock();
        if (generation != m_generation || m_seekPending)
            continue; // Seeked meanwhile: these frames belong to the old position.
        if (got == 0) {
            m_decodedToEnd = true;
            m_wake.notify_all();
            continue;
        }
        for (std::size_t f = 0; f < got; ++f) {
            const std::size_t at = ((m_read + m_count) % m_capacity) * 2;
            const std::int16_t left = chunk[f * m_channels];
            m_ring[at] = left;
            m_ring[at + 1] = m_channels > 1 ? chunk[f * m_channels + 1] : left;
            ++m_count;
        }
        m_wake.notify_all();
    }
}

} // namespace Nimbo::Platform
