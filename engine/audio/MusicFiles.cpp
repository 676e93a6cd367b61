/*
 * Opens a music file through the pak layer, picks a decoder by the file's first twelve bytes and
 * returns it as a stream of interleaved 16-bit frames. OpenMusicDecoder finds the file, OpenAs
 * builds the decoder, and the decoder's Open takes over the file, checks the format and fills in
 * channel count, rate and length. Read and Seek depend on those values, so they need an Open that
 * returned true. A refused file is logged through Refuse and closed by the decoder, never by the
 * code that found it.
 */
#include "engine/audio/MusicFiles.h"

#include "engine/audio/OggPak.h"

#include "Renderer/ByteSwap.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "platform/MusicStream.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Nimbo {

namespace {

// The result is false in every case, so an Open can log its reason and fail in a single return
// statement.
bool Refuse(const std::string& fileName, const char* why)
{
    NIMBO_LOG(LogWarning, "music file %s refused: %s", fileName.c_str(), why);
    return false;
}

// What both decoders answer once their stream is open: its format and its length in frames.
class OpenedStreamDecoder : public Platform::StreamDecoder
{
public:
    int Channels() const override { return m_channels; }
    std::uint32_t Rate() const override { return m_rate; }
    std::uint64_t Length() const override { return m_length; }

protected:
    // Starts at 1 rather than 0, because the Read methods derive a frame size from it and then
    // divide by that.
    int m_channels = 1;
    std::uint32_t m_rate = 1;
    // Counted in frames, one sample for each channel: 44100 stereo frames at 44100 Hz are one
    // second, not half of one.
    std::uint64_t m_length = 0;
};

// Decodes Ogg Vorbis through vorbisfile, which reads the pak file by callbacks. One channel count
// and one rate must hold for the whole stream, since Read computes its frame size from them once.
class OggStreamDecoder : public OpenedStreamDecoder
{
public:
    ~OggStreamDecoder() override
    {
        // ov_clear may run only on a file that vorbisfile has accepted. After a failed open the
        // source has already been closed in Open.
        if (m_open)
            ov_clear(&m_file);
    }

    // Takes the file: it is closed with the decoder, or here when vorbisfile refuses it.
    bool Open(PakFile* source, const std::string& fileName)
    {
        // On failure vorbisfile leaves the source with its caller, so it has to be closed by hand
        // here.
        if (ov_open_callbacks(source, &m_file, nullptr, 0, PakOggCallbacks()) < 0) {
            PakFileClose(source);
            return Refuse(fileName, "not an Ogg Vorbis stream");
        }
        // Set before the checks below, so that each later refusal is cleaned up by the destructor.
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, 0);
        // The link number -1 asks for the total over all links. The answer is negative when the
        // stream cannot be seeked.
        const ogg_int64_t frames = ov_pcm_total(&m_file, -1);
        if (!info || !ov_seekable(&m_file) || frames < 0)
            return Refuse(fileName, "the stream's length is unknown");
        // As the other formats: a track without a sample would play out at once, its fade never ending.
        if (frames == 0)
            return Refuse(fileName, "no samples");
        // vorbisfile holds the rate as a long, which can be wider than 32 bits, so the upper bound
        // is checked before the cast below.
        if (info->channels < 1 || info->channels > 255 || info->rate <= 0 || info->rate > INT32_MAX)
            return Refuse(fileName, "unusable channel count or rate");
        // A chained file may change format from link to link. Link 0 is the reference, so the
        // comparison starts at 1.
        for (long link = 1; link < ov_streams(&m_file); ++link) {
            const vorbis_info* other = ov_info(&m_file, static_cast<int>(link));
            if (!other || other->channels != info->channels || other->rate != info->rate)
                return Refuse(fileName, "the channels or the rate change inside the stream");
        }
        // vorbisfile stands at the last link of a linked stream after opening it.
        if (ov_pcm_seek(&m_file, 0) != 0)
            return Refuse(fileName, "the stream cannot be rewound");
        m_channels = info->channels;
        m_rate = static_cast<std::uint32_t>(info->rate);
        m_length = static_cast<std::uint64_t>(frames);
        return true;
    }

    std::size_t Read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t frameBytes = std::size_t(m_channels) * 2;
        std::size_t filled = 0;
        while (filled < frames) {
            int link = 0;
            // ov_read takes its size as an int, hence the cap. For 1000 stereo frames still to
            // fill, this asks for 4000 bytes.
            const long want = static_cast<long>(std::min<std::size_t>((frames - filled) * frameBytes, INT_MAX));
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. One call may
            // deliver far less than was asked for, which is why this stands in a loop.
            const long got = ov_read(&m_file, reinterpret_cast<char*>(out + filled * m_channels),
                                     static_cast<int>(want), 0, 2, 1, &link);
            if (got == OV_HOLE)
                continue; // a gap in the data; vorbisfile goes on after it
            // Zero is the end of the stream and a negative value an error. Both end the loop, and
            // the caller sees a short count.
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got) / frameBytes;
        }
        // Done once, after the loop, over the filled frames alone; reordering inside the loop from
        // the start of the buffer would shuffle earlier frames again.
        VorbisToWaveChannelOrder(out, filled, m_channels);
        return filled;
    }

    bool Seek(std::uint64_t frame) override { return ov_pcm_seek(&m_file, static_cast<ogg_int64_t>(frame)) == 0; }

private:
    OggVorbis_File m_file{};
    bool m_open = false;
};

// The pak layer as libmpg123 reads it (its 64-bit handle interface).
mpg123_ssize_t MpgRead(void* source, void* out, size_t bytes)
{
    // With an element size of 1 the returned count is in bytes, which is what libmpg123 expects.
    return static_cast<mpg123_ssize_t>(PakFileRead(out, 1, bytes, static_cast<PakFile*>(source)));
}

// Translates between two conventions: the pak layer's seek is taken as successful only above 0,
// while libmpg123 wants the new offset, or -1 on failure.
off_t MpgSeek(void* source, off_t offset, int whence)
{
    auto* file = static_cast<PakFile*>(source);
    if (PakFileSeek(file, offset, whence) <= 0)
        return -1;
    return static_cast<off_t>(PakFileTell(file));
}

// Decodes MPEG audio through libmpg123, which reads the pak file by the two functions above. The
// decoder owns both the handle and the file.
class MpgStreamDecoder : public OpenedStreamDecoder
{
public:
    ~MpgStreamDecoder() override
    {
        // The handle goes first because it reads from the file. It was given no cleanup function,
        // so closing it leaves the file open for the step after.
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
        if (m_source)
            PakFileClose(m_source);
    }

    bool Open(PakFile* source, const std::string& fileName)
    {
        // Stored before anything can fail, so the destructor closes the file on every refusal
        // below.
        m_source = source;
        // A static local, so the library is initialised once, on the first open, and a failure is
        // remembered for later ones.
        static const int initialised = mpg123_init();
        if (initialised != MPG123_OK)
            return Refuse(fileName, "the MPEG decoder is unavailable");
        m_handle = mpg123_new(nullptr, nullptr);
        if (!m_handle)
            return Refuse(fileName, "the MPEG decoder is unavailable");
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Signed 16-bit output only, at whatever rate and channel count the stream has.
        mpg123_format_none(m_handle);
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_handle, MpgRead, MpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_handle, m_source) != MPG123_OK)
            return Refuse(fileName, "not an MPEG audio stream");
        long rate = 0;
        int channels = 0, encoding = 0;
        // This makes the library look for the first frame, so a file that holds no MPEG audio is
        // found out here.
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
            encoding != MPG123_ENC_SIGNED_16)
            return Refuse(fileName, "not an MPEG audio stream");
        // Narrows the permitted output to the format just found, so the channel count and rate
        // stored below stay true for the whole stream.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, channels, encoding);
        // Walks through the whole file first; without it mpg123_length may be only an estimate
        // from the file size.
        mpg123_scan(m_handle);
        const off_t length = mpg123_length(m_handle);
        if (length <= 0)
            return Refuse(fileName, "the stream's length is unknown");
        m_channels = channels;
        m_rate = static_cast<std::uint32_t>(rate);
        m_length = static_cast<std::uint64_t>(length);
        return true;
    }

    std::size_t Read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t frameBytes = std::size_t(m_channels) * 2;
        std::size_t filled = 0;
        while (filled < frames) {
            size_t done = 0;
            const int result = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(out + filled * m_channels),
                                           (frames - filled) * frameBytes, &done);
            // Counted before the result is looked at, because the call that reports the end may
            // still deliver samples.
            filled += done / frameBytes;
            // Announces a format, usually before the first samples, and is no error, so reading
            // goes on.
            if (result == MPG123_NEW_FORMAT)
                continue;
            // The test for zero bytes keeps a call that succeeds without output from looping
            // forever.
            if (result != MPG123_OK || done == 0)
                break;
        }
        return filled;
    }

    bool Seek(std::uint64_t frame) override { return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

private:
    PakFile* m_source = nullptr;
    mpg123_handle* m_handle = nullptr;
};

// A RIFF WAVE file of integer PCM samples (8-bit unsigned, or 16, 24 or 32-bit signed) or 32-bit floats, plain
// or in the extensible format, read straight from its data chunk and turned into 16-bit samples.
class WavStreamDecoder : public OpenedStreamDecoder
{
public:
    ~WavStreamDecoder() override
    {
        if (m_source)
            PakFileClose(m_source);
    }

    // Takes the file: it is closed with the decoder.
    bool Open(PakFile* source, const std::string& fileName)
    {
        m_source = source;
        std::uint8_t header[12];
        if (PakFileRead(header, 1, sizeof header, source) != sizeof header || std::memcmp(header, "RIFF", 4) != 0 ||
            std::memcmp(header + 8, "WAVE", 4) != 0)
            return Refuse(fileName, "not a RIFF WAVE file");
        const std::int64_t length = PakFileLength(source);
        bool haveFormat = false;
        // Walks the chunks by their sizes. A 16-byte format chunk at 12 has its body at 20, so the
        // next chunk is at 36. Each round moves on by at least 8 bytes, so the walk ends.
        for (std::int64_t at = sizeof header; at + 8 <= length;) {
            std::uint8_t chunk[8];
            if (PakFileSeek(source, at, 0) <= 0 || PakFileRead(chunk, 1, sizeof chunk, source) != sizeof chunk)
                return Refuse(fileName, "a chunk header is cut short");
            const std::int64_t body = at + 8;
            // Kept in 64 bits so that adding a large chunk size to the offset does not wrap.
            const std::int64_t size = ReadLe32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                std::uint8_t fields[40] = {};
                const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, sizeof fields));
                if (size < 16 || PakFileRead(fields, 1, wanted, source) != wanted)
                    return Refuse(fileName, "the format chunk is too short");
                if (!ReadFormat(fields, wanted, fileName))
                    return false;
                haveFormat = true;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!haveFormat)
                    return Refuse(fileName, "the data chunk comes before the format");
                // A data chunk cut short by the end of the file plays what there is.
                const std::int64_t bytes = std::min(size, length - body);
                m_dataStart = body;
                // The division drops an incomplete last frame: 10 bytes with 4-byte frames give 2
                // frames.
                m_length = static_cast<std::uint64_t>(bytes) / m_blockAlign;
                if (m_length == 0)
                    return Refuse(fileName, "no samples");
                return Seek(0);
            }
            // Chunks are padded to an even size.
            at = body + size + (size & 1);
        }
        return Refuse(fileName, "no data chunk");
    }

    std::size_t Read(std::int16_t* out, std::size_t frames) override
    {
        // The inner minimum keeps the unsigned subtraction from wrapping below zero.
        const std::size_t left = static_cast<std::size_t>(m_length - std::min(m_position, m_length));
        frames = std::min(frames, left);
        const std::size_t bytesPerSample = m_blockAlign / std::size_t(m_channels);
        std::size_t filled = 0;
        while (filled < frames) {
            const std::size_t batch = std::min<std::size_t>(frames - filled, kBatchFrames);
            m_bytes.resize(batch * m_blockAlign);
            // The element size is one frame, so the count returned is in frames, like the
            // position.
            const std::size_t got = PakFileRead(m_bytes.data(), m_blockAlign, batch, m_source);
            const std::uint8_t* sample = m_bytes.data();
            std::int16_t* into = out + filled * std::size_t(m_channels);
            for (std::size_t k = 0; k < got * std::size_t(m_channels); ++k, sample += bytesPerSample)
                into[k] = SampleAt(sample);
            filled += got;
            m_position += got;
            if (got < batch)
                break;
        }
        return filled;
    }

    bool Seek(std::uint64_t frame) override
    {
        // Seeking exactly to the end is allowed, and the next Read then returns 0.
        if (frame > m_length ||
            PakFileSeek(m_source, m_dataStart + static_cast<std::int64_t>(frame * m_blockAlign), 0) <= 0)
            return false;
        m_position = frame;
        return true;
    }

private:
    static constexpr std::size_t kBatchFrames = 4096;
    static constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

    bool ReadFormat(const std::uint8_t* fields, std::size_t size, const std::string& fileName)
    {
        // The extensible form needs 26 bytes, as its sub-format starts at 24, and an extension
        // size of at least 22. Otherwise the tag becomes 0, which is refused below.
        std::uint16_t tag = ReadLe16(fields);
        // The extensible form names the kind of its samples in the first two bytes of its sub-format.
        if (tag == kExtensible)
            tag = size >= 26 && ReadLe16(fields + 16) >= 22 ? ReadLe16(fields + 24) : 0;
        const std::uint32_t channels = ReadLe16(fields + 2);
        const std::uint32_t rate = ReadLe32(fields + 4);
        const std::uint32_t blockAlign = ReadLe16(fields + 12);
        m_bits = ReadLe16(fields + 14);
        const bool integer = tag == kPcm && (m_bits == 8 || m_bits == 16 || m_bits == 24 || m_bits == 32);
        m_float = tag == kFloat && m_bits == 32;
        if (!integer && !m_float)
            return Refuse(fileName, "the samples are neither integer PCM nor 32-bit floats");
        // The block size must be exactly the packed samples, 6 bytes for 24-bit stereo, because
        // Read steps from sample to sample by it.
        if (channels < 1 || channels > 255 || rate == 0 || rate > INT32_MAX || blockAlign != channels * (m_bits / 8))
            return Refuse(fileName, "unusable channel count, rate or block size");
        m_channels = static_cast<int>(channels);
        m_rate = rate;
        m_blockAlign = blockAlign;
        return true;
    }

    // Reduces one sample to 16 bits. Wider integers keep their top two bytes, which come last in
    // little-endian order.
    std::int16_t SampleAt(const std::uint8_t* sample) const
    {
        if (m_float) {
            float value;
            std::memcpy(&value, sample, sizeof value);
            // NaN is caught first, since clamp would let it through and lround has no defined
            // result for it.
            value = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
            return static_cast<std::int16_t>(std::lround(value * 32767.0f));
        }
        switch (m_bits) {
        case 8:
            // Unsigned samples have their centre at 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            return static_cast<std::int16_t>((int(sample[0]) - 128) * 256);
        case 16:
            return static_cast<std::int16_t>(ReadLe16(sample));
        case 24:
            return static_cast<std::int16_t>(ReadLe16(sample + 1));
        default:
            return static_cast<std::int16_t>(ReadLe16(sample + 2));
        }
    }

    PakFile* m_source = nullptr;
    std::int64_t m_dataStart = 0;
    std::uint64_t m_position = 0;
    std::uint32_t m_blockAlign = 1;
    std::uint32_t m_bits = 16;
    bool m_float = false;
    std::vector<std::uint8_t> m_bytes;
};

// Opens the file (which the decoder takes) as one form; the log names the first file of each form read.
template <class Decoder>
std::unique_ptr<Platform::StreamDecoder> OpenAs(PakFile* file, const std::string& fileName, const char* form)
{
    // When Open fails, the file is already closed or closes with the decoder, so the caller must
    // not touch it after this call.
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Open(file, fileName))
        return {};
    PakNoteFirstRead(form, fileName);
    return decoder;
}

} // namespace

std::unique_ptr<Platform::StreamDecoder> OpenMusicDecoder(const std::string& fileName)
{
    PakFile* file = nullptr;
    std::string opened;
    // The first name that opens is used, even if its content is then refused; later suffixes are
    // not tried after that.
    for (const char* suffix : {"", ".ogg", ".mp3"}) {
        opened = fileName + suffix;
        if ((file = PakFileOpen(opened.c_str(), "rb")) != nullptr)
            break;
    }
    if (!file)
        return {};
    char magic[12] = {};
    const std::size_t got = PakFileRead(magic, 1, sizeof magic, file);
    const bool isOgg = got >= 4 && std::memcmp(magic, "OggS", 4) == 0;
    const bool isWav = got == 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0;
    // The decoders read from the start of the file, so the probe is undone. None of them owns the
    // file yet, so a failure closes it here.
    if (PakFileSeek(file, 0, 0) <= 0) {
        PakFileClose(file);
        Refuse(opened, "the file cannot be rewound");
        return {};
    }
    if (isWav)
        return OpenAs<WavStreamDecoder>(file, opened, "WAV music");
    if (isOgg)
        return OpenAs<OggStreamDecoder>(file, opened, "Ogg music");
    // MPEG audio has no single signature at its start, so whatever is neither WAV nor Ogg goes to
    // libmpg123, which accepts or refuses it.
    return OpenAs<MpgStreamDecoder>(file, opened, "MP3 music");
}

} // namespace Nimbo
