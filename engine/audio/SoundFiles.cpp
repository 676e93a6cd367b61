/*
 * Turns whole Ogg Vorbis, WAV and Sun AU files from the pak layer into PCM buffers held in memory.
 * Each decoder opens its file by name and returns null without a warning when it does not open. It
 * then checks the header and the sizes before allocating, and leaves through Refuse on bad data or
 * MakeBuffer on success. A WAV can also name the source file it depends on, and a write time that
 * differs from the stored one gives null as well. The small owner types close the file on every
 * early return.
 */
#include "engine/audio/SoundFiles.h"

#include "engine/audio/OggPak.h"

#include "Renderer/ByteSwap.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "platform/AudioMixer.h"
#include "platform/Files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Nimbo {

namespace {

// More sample data than this is not a sound effect; refusing it keeps a damaged length from exhausting memory.
constexpr std::uint64_t kMaxSampleBytes = std::uint64_t(1) << 30;

using Bytes = std::vector<std::uint8_t>;

// A pak file that closes itself.
class PakReader
{
public:
    // A failed open leaves the handle null, so callers test the reader before calling anything
    // else on it.
    explicit PakReader(const std::string& name) : m_file(PakFileOpen(name.c_str(), "rb")) {}
    ~PakReader()
    {
        if (m_file)
            PakFileClose(m_file);
    }
    PakReader(const PakReader&) = delete;
    PakReader& operator=(const PakReader&) = delete;

    explicit operator bool() const { return m_file != nullptr; }
    // Passes ownership to the caller, whose job closing then becomes. The destructor does nothing
    // afterwards, and the reader must not be used for reading again.
    PakFile* Release()
    {
        PakFile* file = m_file;
        m_file = nullptr;
        return file;
    }

    // All or nothing: the request goes out as one item of the full size, so a short read counts as
    // failure. Zero bytes succeed without touching the file, which an empty dependency name relies
    // on.
    bool Read(void* out, std::size_t bytes) { return bytes == 0 || PakFileRead(out, bytes, 1, m_file) == 1; }
    std::size_t ReadSome(void* out, std::size_t bytes) { return PakFileRead(out, 1, bytes, m_file); }
    bool Seek(std::int64_t offset) { return PakFileSeek(m_file, offset, 0) != 0; }
    std::int64_t Tell() { return PakFileTell(m_file); }
    std::int64_t Length() { return PakFileLength(m_file); }
    bool AtEnd() { return PakFileEof(m_file) != 0; }

private:
    PakFile* m_file;
};

// AU headers are big-endian: the bytes 00 00 1F 40 give 0x1F40, a rate of 8000.
std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// Logs the reason and returns null, so a decoder can reject a file in a single return statement.
std::shared_ptr<const Platform::PcmBuffer> Refuse(const std::string& fileName, const char* reason)
{
    NIMBO_LOG(LogWarning, "sound file %s refused: %s", fileName.c_str(), reason);
    return {};
}

// The size stays 64-bit until it has passed the limit, so narrowing to size_t cannot hide an
// oversized value. Exactly 1 GiB is still accepted, and running out of memory is reported as false
// rather than thrown.
bool Allocate(Bytes& bytes, std::uint64_t size)
{
    if (size > kMaxSampleBytes)
        return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A decoded sound; the log names the first sound of each format.
std::shared_ptr<const Platform::PcmBuffer> MakeBuffer(const char* kind, const std::string& fileName,
                                                      const Platform::PcmFormat& format, Bytes bytes)
{
    PakNoteFirstRead(kind, fileName);
    return std::make_shared<const Platform::PcmBuffer>(format, std::move(bytes));
}

// Clears the stream only once it has been opened. ov_clear also closes the pak file through the
// close callback, so no other owner may still hold that file.
struct OggDecoder
{
    OggVorbis_File file{};
    bool open = false;
    ~OggDecoder()
    {
        if (open)
            ov_clear(&file);
    }
};

} // namespace

std::int16_t ExpandMuLaw(std::uint8_t byte)
{
    // Mu-law bytes are stored inverted. After the complement, the upper three of the seven bits
    // are the segment, which sets the shift, and the lower four are the step within it.
    const int u = ~byte & 0x7F;
    const int segment = u / 16;
    const int step = u % 16;
    const int magnitude = ((8 * step + 128) << segment) - 128;
    return static_cast<std::int16_t>(byte >= 128 ? magnitude : -magnitude);
}

bool GetSourceFileTime(const std::string& fileName, std::uint64_t& fileTime)
{
    std::string path = fileName;
    // Works on a copy with forward slashes, so names stored with backslashes can be looked up too.
    std::replace(path.begin(), path.end(), '\\', '/');
    return Platform::GetFileWriteTime(path, fileTime);
}

std::shared_ptr<const Platform::PcmBuffer> DecodeOggFile(const std::string& fileName)
{
    PakReader reader(fileName);
    if (!reader)
        return {};
    OggDecoder decoder;
    // From here vorbisfile closes the file through the callbacks. If the reader kept its handle,
    // the file would be closed twice.
    PakFile* source = reader.Release();
    if (ov_open_callbacks(source, &decoder.file, nullptr, 0, PakOggCallbacks()) < 0) {
        // vorbisfile leaves the source open when it cannot open the stream.
        PakFileClose(source);
        return Refuse(fileName, "not an Ogg Vorbis stream");
    }
    decoder.open = true;
    const vorbis_info* info = ov_info(&decoder.file, 0);
    // Link -1 asks for the total over all links of a chained stream; a negative result means the
    // total could not be determined.
    const ogg_int64_t frames = ov_pcm_total(&decoder.file, -1);
    if (!info || !ov_seekable(&decoder.file) || frames < 0)
        return Refuse(fileName, "the stream's length is unknown");
    // One format describes the whole buffer, so every later link must match the first in channels
    // and rate.
    for (long link = 1; link < ov_streams(&decoder.file); ++link) {
        const vorbis_info* other = ov_info(&decoder.file, static_cast<int>(link));
        if (!other || other->channels != info->channels || other->rate != info->rate)
            return Refuse(fileName, "the channels or the rate change inside the stream");
    }
    // After opening a linked stream vorbisfile stands at the last link; decoding starts from the first.
    if (ov_streams(&decoder.file) > 1 && ov_pcm_seek(&decoder.file, 0) != 0)
        return Refuse(fileName, "the stream cannot be rewound");
    if (info->channels < 1 || info->channels > 255 || info->rate <= 0 || info->rate > INT32_MAX)
        return Refuse(fileName, "unusable channel count or rate");
    Platform::PcmFormat format;
    format.channels = static_cast<std::uint16_t>(info->channels);
    format.samplesPerSecond = static_cast<std::uint32_t>(info->rate);
    format.bitsPerSample = 16;
    const std::uint64_t size = static_cast<std::uint64_t>(frames) * format.BlockAlign();
    Bytes bytes;
    if (size == 0 || !Allocate(bytes, size))
        return Refuse(fileName, "no samples, or more than a sound effect may hold");
    std::size_t filled = 0;
    int link = 0;
    // ov_read hands out only a small block per call, so the buffer fills piece by piece. The
    // arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. Both the end of the stream
    // (0) and an error (negative) stop the loop, and the size check after it then refuses the
    // file.
    while (filled < bytes.size()) {
        const int want = static_cast<int>(std::min<std::size_t>(bytes.size() - filled, INT_MAX));
        const long got = ov_read(&decoder.file, reinterpret_cast<char*>(bytes.data() + filled), want, 0, 2, 1, &link);
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled != bytes.size())
        return Refuse(fileName, "the stream ends before its announced length");
    // The announced length comes from the last page alone: links that share a serial number read as one stream
    // whose length is the last link's, and decoding only that much would keep a piece of the sound as if whole.
    char beyond[256];
    if (ov_read(&decoder.file, beyond, sizeof beyond, 0, 2, 1, &link) > 0)
        return Refuse(fileName, "the stream holds more than its announced length");
    VorbisToWaveChannelOrder(bytes.data(), static_cast<std::size_t>(frames), info->channels);
    return MakeBuffer("Ogg sound", fileName, format, std::move(bytes));
}

// Walks the chunks in file order and returns at the first "data" chunk. Format, dependency and
// scramble chunks therefore only take effect when they come before the samples, and anything after
// the samples is never looked at. Unknown chunks are skipped.
std::shared_ptr<const Platform::PcmBuffer> DecodeWavFile(const std::string& fileName)
{
    PakReader file(fileName);
    if (!file)
        return {};
    std::uint8_t header[12];
    if (!file.Read(header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return Refuse(fileName, "not a RIFF WAVE file");
    const std::int64_t length = file.Length();
    Platform::PcmFormat format; // 16-bit mono at 22050 until a "fmt " chunk says otherwise
    // Zero means the samples are stored plain.
    std::uint8_t scramble = 0;
    while (!file.AtEnd()) {
        std::uint8_t chunk[8];
        if (!file.Read(chunk, sizeof chunk))
            return Refuse(fileName, "a chunk header is cut short");
        const std::uint32_t size = ReadLe32(chunk + 4);
        const std::int64_t body = file.Tell();
        // The position is checked first. Subtracting it from the length, instead of adding the
        // size to it, compares the claimed size with what is really left.
        if (body < 0 || size > length - body)
            return Refuse(fileName, "a chunk is larger than the bytes left in the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Only the first 16 bytes matter. A longer format chunk is fine, because the seek at
            // the end of the loop skips its remainder.
            std::uint8_t fields[16];
            if (size < sizeof fields || !file.Read(fields, sizeof fields))
                return Refuse(fileName, "the format chunk is too short");
            const unsigned tag = ReadLe16(fields);
            if (tag != 1) {
                // Extensible headers (more than two channels or 16 bits), floats and compressed forms alike.
                char why[96];
                std::snprintf(why, sizeof why, "format tag %#06x%s: only plain PCM (tag 1) is read", tag,
                              tag == 0xFFFE ? " (extensible)" : "");
                return Refuse(fileName, why);
            }
            format.channels = ReadLe16(fields + 2);
            format.samplesPerSecond = ReadLe32(fields + 4);
            format.bitsPerSample = ReadLe16(fields + 14);
            if (!format.IsValid())
                return Refuse(fileName, "unusable channel count, rate or sample size");
        } else if (std::memcmp(chunk, "dep ", 4) == 0) {
            std::uint8_t lengthField[2];
            if (size < sizeof lengthField || !file.Read(lengthField, sizeof lengthField))
                return Refuse(fileName, "the dependency chunk is too short");
            // The chunk holds a 2-byte name length, the name, then an 8-byte write time. A
            // 20-character name thus needs at least 2 + 20 + 8 = 30 bytes.
            const std::size_t nameLength = std::min<std::size_t>(ReadLe16(lengthField), 255);
            if (2 + nameLength + 8 > size)
                return Refuse(fileName, "the dependency chunk is too short");
            std::string name(nameLength, '\0');
            std::uint8_t stored[8];
            if (!file.Read(name.data(), nameLength) || !file.Read(stored, sizeof stored))
                return Refuse(fileName, "the dependency chunk is cut short");
            // Cuts the name at its first zero byte, so a stored terminator or padding does not end
            // up in the path.
            name.resize(std::strlen(name.c_str()));
            std::uint64_t current = 0;
            GetSourceFileTime(name, current);
            // The time is stored low half first. Any difference counts, not just a newer source,
            // and the result is null with an info message instead of a refusal.
            if (ReadLe32(stored) != static_cast<std::uint32_t>(current) ||
                ReadLe32(stored + 4) != static_cast<std::uint32_t>(current >> 32)) {
                NIMBO_LOG(LogInfo, "sound file %s is older than %s", fileName.c_str(), name.c_str());
                return {};
            }
        } else if (std::memcmp(chunk, "xor ", 4) == 0) {
            if (size < 1 || !file.Read(&scramble, 1))
                return Refuse(fileName, "the scramble chunk is empty");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            Bytes bytes;
            if (size == 0 || !Allocate(bytes, size))
                return Refuse(fileName, "no samples, or more than a sound effect may hold");
            if (!file.Read(bytes.data(), bytes.size()))
                return Refuse(fileName, "the samples are cut short");
            // The same byte is XORed over every sample byte, whatever the sample size, so the data
            // is restored in place.
            if (scramble != 0) {
                for (auto& byte : bytes)
                    byte ^= scramble;
            }
            return MakeBuffer("WAV sound", fileName, format, std::move(bytes));
        }
        // Chunks are not padded to an even size here: the next one starts right after the body.
        if (!file.Seek(body + size))
            return Refuse(fileName, "a chunk is larger than the bytes left in the file");
    }
    return Refuse(fileName, "no data chunk");
}

// Reads the fixed 24-byte header, then the samples at the offset it gives. Mu-law data is widened
// to 16 bits and linear data stays at 8, so both leave in a form the mixer takes.
std::shared_ptr<const Platform::PcmBuffer> DecodeAuFile(const std::string& fileName)
{
    PakReader file(fileName);
    if (!file)
        return {};
    std::uint8_t header[24];
    if (!file.Read(header, sizeof header) || std::memcmp(header, ".snd", 4) != 0)
        return Refuse(fileName, "not a Sun audio file");
    const std::uint32_t offset = Be32(header + 4);
    const std::uint32_t size = Be32(header + 8);
    const std::uint32_t encoding = Be32(header + 12);
    const std::uint32_t rate = Be32(header + 16);
    const std::uint32_t channels = Be32(header + 20);
    const std::int64_t length = file.Length();
    // The offset may exceed 24, since an annotation can sit between header and samples. Checking
    // it first also keeps the subtraction in the size check from going negative.
    if (offset < sizeof header || offset > length)
        return Refuse(fileName, "the data offset lies outside the file");
    if (size > length - offset || size == 0)
        return Refuse(fileName, "the data size does not fit the file");
    // Encoding 1 is 8-bit mu-law and 2 is 8-bit linear PCM.
    if (encoding != 1 && encoding != 2)
        return Refuse(fileName, "unsupported encoding");
    // The channel count must fit the 16-bit field of the format.
    if (channels < 1 || channels > 0xFFFF || rate == 0)
        return Refuse(fileName, "unusable channel count or rate");
    Platform::PcmFormat format;
    format.channels = static_cast<std::uint16_t>(channels);
    format.samplesPerSecond = rate;
    format.bitsPerSample = encoding == 1 ? 16 : 8;
    Bytes data;
    if (!Allocate(data, size) || !file.Seek(offset) || !file.Read(data.data(), data.size()))
        return Refuse(fileName, "the samples are cut short");
    Bytes bytes;
    if (encoding == 1) {
        // Each mu-law byte becomes two, so the limit is applied again to the doubled size: more
        // than 512 MiB of input is refused here although it passed the first check.
        if (!Allocate(bytes, std::uint64_t(size) * 2))
            return Refuse(fileName, "more than a sound effect may hold");
        for (std::size_t i = 0; i < data.size(); ++i) {
            const auto sample = static_cast<std::uint16_t>(ExpandMuLaw(data[i]));
            // Written low byte first whatever the host's byte order. The unsigned cast keeps the
            // shift well defined for negative samples: -2 is 0xFFFE and is stored as FE FF.
            bytes[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
    } else {
        // Sun's 8-bit linear samples are signed; the mixer's 8-bit samples are unsigned, as in WAVE files.
        bytes = std::move(data);
        // Flipping the top bit moves the range up by 128: -128 (0x80) becomes 0, 0 becomes 128 and
        // 127 (0x7F) becomes 255.
        for (auto& byte : bytes)
            byte ^= 0x80;
    }
    return MakeBuffer("AU sound", fileName, format, std::move(bytes));
}

} // namespace Nimbo
