/*
 * Reads bytes and characters from a pak file, either straight from the file or from an image of it
 * in memory. Attach starts on the file; LoadWhole, or LoadOpened in one step, switches to the
 * image, after which m_file is null and m_position is the cursor. A leading byte order mark
 * overrides the caller's default encoding, and m_markPending makes the first ReadByte or ReadChar
 * drop that mark. The skipping and searching methods are loops over these two reads and consume
 * the item they stop at.
 */
#include "engine/core/UTFReader.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Nimbo {
namespace {

// A zero byte or a null set never matches, so SkipToAnyByte with a null set runs to the end of the
// data, while SkipBytesIn stops at the first byte.
bool InByteSet(const char* set, std::uint8_t b)
{
    return b != 0 && set && std::memchr(set, b, std::strlen(set)) != nullptr;
}

bool InWideSet(const wchar_t* set, wchar_t c)
{
    if (!set)
        return false;
    for (const wchar_t* p = set; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

} // namespace

UTFReader::UTFReader(PakFile* file, int defaultEncoding)
{
    Attach(file, defaultEncoding);
}

void UTFReader::Reset()
{
    m_file = nullptr;
    m_size = 0;
    m_image.reset();
    m_loaded = false;
    m_position = 0;
    m_markPending = false;
    m_swap = false;
    m_encoding = kUtf8;
}

void UTFReader::Attach(PakFile* file, int defaultEncoding)
{
    Release();
    m_file = file;
    m_encoding = defaultEncoding;
    // Only a reader that starts at offset 0 drops a mark; when attached further in, U+FEFF is read
    // as an ordinary character.
    m_markPending = file && PakFileTell(file) == 0;
    DetectBom();
    m_position = 0;
}

// Looks at up to three bytes without moving: the image cursor is left alone and the file is put
// back where it was. With fewer than two bytes left there is no mark.
UTFReader::Mark UTFReader::PeekMark()
{
    std::uint8_t head[3] = {};
    std::size_t got = 0;
    if (m_loaded) {
        got = std::min<std::size_t>(3, m_size - m_position);
        std::memcpy(head, m_image.get() + m_position, got);
    } else if (m_file) {
        const std::int64_t at = PakFileTell(m_file);
        got = PakFileRead(head, 1, 3, m_file);
        PakFileSeek(m_file, at, 0);
    }
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return Mark::Utf8;
    if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF)
        return Mark::Utf16Be;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE)
        return Mark::Utf16Le;
    return Mark::None;
}

// Changes m_encoding only when a mark is found, so the default must be set before the call. The
// mark itself is not consumed here; that is left to the first read.
bool UTFReader::DetectBom()
{
    switch (PeekMark()) {
    case Mark::Utf8:
        m_encoding = kUtf8;
        return true;
    case Mark::Utf16Be:
        m_encoding = kUtf16Be;
        return true;
    case Mark::Utf16Le:
        m_encoding = kUtf16Le;
        return true;
    case Mark::None:
        break;
    }
    return false;
}

// Reading starts again from the first byte, whatever was read from the file before. A second call
// does nothing and keeps the current position.
bool UTFReader::LoadWhole()
{
    if (m_loaded)
        return true;
    if (!m_file)
        return false;
    PakFileSeek(m_file, 0, 0);
    return ReadImage();
}

bool UTFReader::LoadOpened(PakFile* file, int defaultEncoding)
{
    // The same state as Attach and LoadWhole leave: a file just opened is at its start, so its mark is pending,
    // and the mark is the one at the start of the image.
    Release();
    m_file = file;
    m_encoding = defaultEncoding;
    m_markPending = file != nullptr;
    if (!file || !ReadImage())
        return false;
    // Must follow ReadImage, because the mark is now looked up in the image at position 0.
    DetectBom();
    return true;
}

bool UTFReader::ReadImage()
{
    const std::int64_t length = PakFileLength(m_file);
    if (length < 0)
        return false;
    if (!PakFileReadWhole(m_file, static_cast<std::uint64_t>(length), kImagePadding, m_image, m_size))
        return false;
    m_loaded = true;
    m_position = 0;
    // From here on the image serves all reads. On the failure paths above, m_file stays set and
    // m_loaded false, so reads still go to the file.
    m_file = nullptr;
    return true;
}

// Forgets the file without closing it and frees the image. Unlike Reset, it leaves m_encoding and
// m_markPending alone, so both loading paths set them afterwards.
void UTFReader::Release()
{
    m_image.reset();
    m_size = 0;
    m_loaded = false;
    m_position = 0;
    m_file = nullptr;
    m_swap = false;
}

// Raw access: a byte order mark is delivered like any other data. From the image the result counts
// bytes, not elements, and the last element may be partial: 3 elements of 4 bytes with 10 bytes
// left give 10.
std::size_t UTFReader::ReadBytes(void* buffer, std::size_t elementSize, std::size_t count)
{
    if (!buffer || elementSize == 0 || count == 0)
        return 0;
    if (!m_loaded)
        return m_file ? PakFileRead(buffer, elementSize, count, m_file) : 0;
    // Guards the product below against wrapping round to a small size.
    if (count > std::numeric_limits<std::size_t>::max() / elementSize)
        return 0;
    const std::size_t n = std::min(elementSize * count, m_size - m_position);
    std::memcpy(buffer, m_image.get() + m_position, n);
    m_position += n;
    return n;
}

void UTFReader::Seek(std::int64_t offset, int origin)
{
    if (!m_loaded) {
        if (m_file)
            PakFileSeek(m_file, offset, origin);
        return;
    }
    const std::int64_t size = static_cast<std::int64_t>(m_size);
    // Offsets beyond the image are clamped first so the sums cannot overflow.
    const std::int64_t step = std::clamp<std::int64_t>(offset, -size, size);
    std::int64_t target = 0;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<std::int64_t>(m_position) + step;
        break;
    case 2:
        // The offset counts back from the end: with 100 bytes, an offset of 10 leads to position
        // 90.
        target = size - step;
        break;
    default:
        return;
    }
    m_position = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, size));
}

// Changes only the image in memory, never the file. Without an image, or outside it, nothing is
// written, yet the position is returned all the same.
std::int64_t UTFReader::PutByte(std::int64_t position, std::uint8_t byte)
{
    if (m_loaded && position >= 0 && static_cast<std::uint64_t>(position) < m_size)
        m_image[static_cast<std::size_t>(position)] = byte;
    return position;
}

void UTFReader::SkipBom()
{
    if (!m_markPending)
        return;
    // Cleared before looking, so the check happens at most once for each attached file.
    m_markPending = false;
    const Mark mark = PeekMark();
    if (mark == Mark::None)
        return;
    m_swap = mark == Mark::Utf16Be;
    const std::size_t skip = mark == Mark::Utf8 ? 3 : 2;
    if (m_loaded)
        m_position += skip;
    else if (m_file)
        PakFileSeek(m_file, static_cast<std::int64_t>(skip), 1);
}

// Leaves the mark alone, unlike ReadByte; ReadChar relies on this to get the mark as a whole unit
// and judge the byte order by it.
bool UTFReader::NextByte(std::uint8_t& out)
{
    if (m_loaded) {
        if (m_position >= m_size)
            return false;
        out = m_image[m_position++];
        return true;
    }
    return m_file && PakFileRead(&out, 1, 1, m_file) == 1;
}

void UTFReader::StepBack(std::size_t bytes)
{
    if (bytes == 0)
        return;
    if (m_loaded)
        m_position -= std::min(bytes, m_position);
    else if (m_file)
        PakFileSeek(m_file, -static_cast<std::int64_t>(bytes), 1);
}

bool UTFReader::ReadByte(std::uint8_t& out)
{
    SkipBom();
    return NextByte(out);
}

// On failure the position stays after the bytes accepted so far, and the byte that broke the
// sequence is not consumed. E2 82 41 therefore fails with the position on 41, which the next call
// reads as "A". At least one byte is used unless the input is at its end, so callers always move
// on.
bool UTFReader::DecodeUtf8(const std::uint8_t* data, std::size_t size, std::size_t& position, std::uint32_t& out)
{
    if (position >= size)
        return false;
    const std::uint8_t lead = data[position++];
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    int length = 0;
    std::uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        length = 5;
        value = lead & 0x03;
    } else {
        return false; // a stray continuation byte or a form longer than five bytes
    }
    std::uint8_t second = 0;
    for (int i = 1; i < length; ++i) {
        if (position >= size || (data[position] & 0xC0) != 0x80)
            return false;
        if (i == 1)
            second = data[position];
        value = (value << 6) | (data[position++] & 0x3F);
    }
    // Rejects overlong forms, where a shorter sequence could hold the same value: E0 80 80 would
    // be another spelling of zero. Leads C0 and C1 can only be overlong.
    if ((length == 2 && lead < 0xC2) || (length == 3 && lead == 0xE0 && second < 0xA0) ||
        (length == 4 && lead == 0xF0 && second < 0x90) || (length == 5 && lead == 0xF8 && second < 0x88))
        return false;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return false;
    out = value;
    return true;
}

// When this returns false, dataLeft tells a bad character (true, reading can go on) from the end
// of the data (false). The loop runs again only after dropping a mark.
bool UTFReader::ReadChar(wchar_t& out, bool& dataLeft)
{
    for (;;) {
        if (m_encoding < 0 || m_encoding > kUtf16Be) {
            // Every read fails, but still moves on so that loops over the data end.
            std::uint8_t b = 0;
            dataLeft = NextByte(b);
            return false;
        }
        if (m_encoding == kSingleByte) {
            std::uint8_t b = 0;
            dataLeft = false;
            if (!ReadByte(b))
                return false;
            out = b;
            return true;
        }
        if (IsUtf16()) {
            std::uint8_t lo = 0, hi = 0;
            dataLeft = false;
            // An odd last byte cannot form a unit and counts as the end of the data.
            if (!NextByte(lo) || !NextByte(hi))
                return false;
            // Put together as little-endian, so the mark FF FE gives 0xFEFF and needs no swap,
            // while FE FF gives 0xFFFE and turns swapping on. After that, 00 41 is read as 0x4100
            // and swapped to 0x0041.
            std::uint16_t unit = static_cast<std::uint16_t>(lo | (hi << 8));
            if (m_markPending) {
                m_markPending = false;
                if (unit == 0xFEFF || unit == 0xFFFE) {
                    m_swap = unit == 0xFFFE;
                    continue;
                }
            }
            if (m_swap)
                unit = static_cast<std::uint16_t>((unit >> 8) | (unit << 8));
            out = unit;
            return true;
        }

        std::uint32_t value = 0;
        bool ok = false;
        if (m_loaded) {
            dataLeft = m_position < m_size;
            if (!dataLeft)
                return false;
            ok = DecodeUtf8(m_image.get(), m_size, m_position, value);
        } else {
            // Before loading, decode from a small window and give back what the sequence did not use.
            std::uint8_t window[6] = {};
            const std::size_t got = m_file ? PakFileRead(window, 1, sizeof window, m_file) : 0;
            dataLeft = got > 0;
            if (!dataLeft)
                return false;
            std::size_t used = 0;
            ok = DecodeUtf8(window, got, used, value);
            StepBack(got - used);
        }
        // A character beyond U+FFFF keeps its low 16 bits, but never as a zero or a lone surrogate.
        const std::uint32_t unit = value & 0xFFFF;
        // U+1F600 passes and becomes 0xF600, but U+10000 would become zero and U+1D800 a lone
        // surrogate, so those two fail.
        if (ok && value > 0xFFFF && (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)))
            ok = false;
        if (!ok)
            return false;
        if (m_markPending) {
            m_markPending = false;
            if (unit == 0xFEFF)
                continue;
        }
        out = static_cast<wchar_t>(unit);
        return true;
    }
}

// The stopping byte is consumed and handed back in out. At the end of the data the result is false
// and out is untouched.
template <typename Stop> bool UTFReader::ReadBytesUntil(Stop stop, std::uint8_t& out)
{
    std::uint8_t b = 0;
    while (ReadByte(b)) {
        if (stop(b)) {
            out = b;
            return true;
        }
    }
    return false;
}

// Turns each undecodable piece into U+FFFD, so one bad sequence does not end a search. False means
// the data has run out, though out has been set to U+FFFD by then.
bool UTFReader::ReadCharOrReplacement(wchar_t& out)
{
    bool left = false;
    if (ReadChar(out, left))
        return true;
    out = 0xFFFD;
    return left;
}

template <typename Stop> bool UTFReader::ReadCharsUntil(Stop stop, wchar_t& out)
{
    wchar_t c = 0;
    while (ReadCharOrReplacement(c)) {
        if (stop(c)) {
            out = c;
            return true;
        }
    }
    return false;
}

bool UTFReader::SkipToByte(std::uint8_t byte)
{
    std::uint8_t b = 0;
    return ReadBytesUntil([byte](std::uint8_t c) { return c == byte; }, b);
}

bool UTFReader::SkipToChar(wchar_t ch)
{
    wchar_t c = 0;
    return ReadCharsUntil([ch](wchar_t x) { return x == ch; }, c);
}

bool UTFReader::SkipToAnyByte(const char* set, std::uint8_t& out)
{
    return ReadBytesUntil([set](std::uint8_t b) { return InByteSet(set, b); }, out);
}

bool UTFReader::SkipToAnyChar(const wchar_t* set, wchar_t& out)
{
    return ReadCharsUntil([set](wchar_t c) { return InWideSet(set, c); }, out);
}

bool UTFReader::SkipBytesIn(const char* set, std::uint8_t& out)
{
    return ReadBytesUntil([set](std::uint8_t b) { return !InByteSet(set, b); }, out);
}

bool UTFReader::SkipCharsIn(const wchar_t* set, wchar_t& out)
{
    return ReadCharsUntil([set](wchar_t c) { return !InWideSet(set, c); }, out);
}

// Leaves the reader just after the first match. An empty or null text matches at once, with
// nothing read.
bool UTFReader::SkipPastBytes(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return true;
    std::string recent;
    std::uint8_t b = 0;
    while (ReadByte(b)) {
        recent += static_cast<char>(b);
        // Keeps only the last bytes, as many as the text has, so overlapping starts are not
        // missed: looking for "aab" in "aaab", the window goes from "aaa" to "aab" and matches.
        if (recent.size() > length)
            recent.erase(0, 1);
        if (recent.size() == length && std::memcmp(recent.data(), text, length) == 0)
            return true;
    }
    return false;
}

bool UTFReader::SkipPastWideText(const wchar_t* text)
{
    const std::wstring target = text ? text : L"";
    if (target.empty())
        return true;
    std::wstring recent;
    wchar_t c = 0;
    // A bad sequence enters the window as U+FFFD, so the text on either side of it is not joined
    // into a false match.
    while (ReadCharOrReplacement(c)) {
        recent += c;
        if (recent.size() > target.size())
            recent.erase(0, 1);
        if (recent == target)
            return true;
    }
    return false;
}

// Appends to out without clearing it first. The stop character is consumed but not appended; if
// none turns up, the result is false and out still holds everything read.
bool UTFReader::ReadCharsUntilAny(std::wstring& out, wchar_t& stop, const wchar_t* set)
{
    return ReadCharsUntil(
        [&out, set](wchar_t c) {
            if (InWideSet(set, c))
                return true;
            out += c;
            return false;
        },
        stop);
}

} // namespace Nimbo
