#pragma once

#include "engine/core/PakFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

// A byte and character reader over a pak-layer file or its memory image, with byte-order-mark detection and
// UTF-8 and UTF-16 decoding. Characters are 16-bit units: values above U+FFFF keep their low 16 bits.
class UTFReader
{
public:
    // 0 also reads UTF-8; the three UTF-16 codes take their byte order from a mark, else little-endian.
    enum Encoding
    {
        kUtf8Default = 0,
        kSingleByte = 1,
        kUtf8 = 2,
        kUtf16Le = 3,
        kUtf16 = 4,
        kUtf16Be = 5
    };

    UTFReader() = default;
    UTFReader(PakFile* file, int defaultEncoding);
    UTFReader(const UTFReader&) = delete;
    UTFReader& operator=(const UTFReader&) = delete;

    void Reset();
    void Attach(PakFile* file, int defaultEncoding);
    bool DetectBom();
    void SetEncoding(int encoding) { m_encoding = encoding; }
    int GetEncoding() const { return m_encoding; }
    // Reads the whole file into memory; from then on the reader no longer touches the file.
    bool LoadWhole();
    // Attach and LoadWhole for a file just opened, at its start: the file is read once, and the byte-order mark
    // is looked for in the memory image instead of in a read of its first bytes.
    bool LoadOpened(PakFile* file, int defaultEncoding);
    void Release();

    std::size_t ReadBytes(void* buffer, std::size_t elementSize, std::size_t count);
    void Seek(std::int64_t offset, int origin);
    std::int64_t PutByte(std::int64_t position, std::uint8_t byte);
    void SkipBom();
    bool ReadByte(std::uint8_t& out);
    // False at the end (dataLeft false) or for an invalid sequence (dataLeft true).
    bool ReadChar(wchar_t& out, bool& dataLeft);
    bool SkipToByte(std::uint8_t byte);
    bool SkipToChar(wchar_t ch);
    bool SkipToAnyByte(const char* set, std::uint8_t& out);
    bool SkipToAnyChar(const wchar_t* set, wchar_t& out);
    bool SkipBytesIn(const char* set, std::uint8_t& out);
    bool SkipCharsIn(const wchar_t* set, wchar_t& out);
    bool SkipPastBytes(const char* text);
    bool SkipPastWideText(const wchar_t* text);
    bool ReadCharsUntilAny(std::wstring& out, wchar_t& stop, const wchar_t* set);

    bool IsLoaded() const { return m_loaded; }
    std::size_t Size() const { return m_size; }
    std::size_t Position() const { return m_position; }
    // Zero bytes that always follow the last byte of the memory image, so that scanners may read a block of
    // sixty-four bytes from any position up to its end.
    static constexpr std::size_t kImagePadding = 64;
    // The memory image, followed by kImagePadding zero bytes.
    std::uint8_t* Image() { return m_image.get(); }
    const std::uint8_t* Image() const { return m_image.get(); }

    // Decodes one UTF-8 sequence within [0, size) starting at position. An invalid sequence consumes its lead
    // and the continuation bytes that follow it, never the byte that broke it, and returns false.
    static bool DecodeUtf8(const std::uint8_t* data, std::size_t size, std::size_t& position, std::uint32_t& out);

private:
    friend class XMLParser;

    template <typename Stop> bool ReadBytesUntil(Stop stop, std::uint8_t& out);
    template <typename Stop> bool ReadCharsUntil(Stop stop, wchar_t& out);
    enum class Mark
    {
        None,
        Utf8,
        Utf16Le,
        Utf16Be
    };
    // The whole file from its read position into a new memory image.
    bool ReadImage();
    // The byte-order mark at the read position; the position is kept.
    Mark PeekMark();
    // False only at the end; an invalid sequence reads as U+FFFD.
    bool ReadCharOrReplacement(wchar_t& out);
    bool NextByte(std::uint8_t& out);
    void StepBack(std::size_t bytes);
    bool IsUtf16() const { return m_encoding >= kUtf16Le && m_encoding <= kUtf16Be; }

    PakFile* m_file = nullptr;
    std::size_t m_size = 0;
    std::unique_ptr<std::uint8_t[]> m_image;
    bool m_loaded = false;
    std::size_t m_position = 0;
    bool m_markPending = false;
    bool m_swap = false;
    int m_encoding = kUtf8;
};

} // namespace Nimbo
