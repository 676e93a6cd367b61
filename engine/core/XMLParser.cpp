#include "engine/core/XMLParser.h"

#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang_analyzer__)
#include <immintrin.h>
#define NIMBO_XML_WIDE_DECODER 1
#define NIMBO_XML_WIDE_TARGET                                                                                          \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#endif

namespace Nimbo {
namespace {

// Byte classes of the markup scanner, looked up in one table.
enum : std::uint8_t
{
    kBlank = 1,
    kAttributeGap = 2,
    kNameEnd = 4,
    kAttributeNameEnd = 8,
    kTagEnd = 16,
    kZero = 128
};

struct ByteClasses
{
    std::uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (unsigned char c : {' ', '\n', '\t', '\r'})
            of[c] |= kBlank;
        for (unsigned char c : {' ', '\r', '\n'})
            of[c] |= kAttributeGap;
        for (unsigned char c : {' ', '\n', '\t', '\r', '/', '>'})
            of[c] |= kNameEnd;
        for (unsigned char c : {'=', ' ', '\r', '\n'})
            of[c] |= kAttributeNameEnd;
        of[static_cast<unsigned char>('>')] |= kTagEnd;
        of[0] |= kZero;
    }
};
constexpr ByteClasses kClasses;

inline bool IsBlank(std::uint8_t b)
{
    return kClasses.of[b] & kBlank;
}
inline bool IsAttributeGap(std::uint8_t b)
{
    return kClasses.of[b] & kAttributeGap;
}

// The first position at or after from, below size, holding a byte of the class; size when there is none. A byte
// loop, for the short runs of markup (names, the blanks before a tag) whose ends repeat from tag to tag, so that
// the processor learns to predict them. It also stops at the zero bytes that follow the image, so it needs no
// bound of its own; zero bytes inside the data are passed over.
template <std::uint8_t Class> inline std::size_t ScanClass(const std::uint8_t* data, std::size_t from, std::size_t size)
{
    for (;;) {
        while (!(kClasses.of[data[from]] & (Class | kZero)))
            ++from;
        if (from >= size)
            return size;
        if (kClasses.of[data[from]] & Class)
            return from;
        ++from;
    }
}

// The first position at or after pos holding no blank, two bytes a step: for the blanks between tags (a line feed
// and an indent of a few to a dozen spaces), where halving the steps of the loop saves more than the second test
// costs. The image ends in zero bytes, which are no blanks.
inline std::size_t SkipBlanksBetweenTags(const std::uint8_t* data, std::size_t pos)
{
    for (;;) {
        if (!IsBlank(data[pos]))
            return pos;
        if (!IsBlank(data[pos + 1]))
            return pos + 1;
        pos += 2;
    }
}

// A text never holds U+0000 or a lone surrogate: those become the replacement character.
inline void AppendUnit(std::wstring& text, std::uint32_t unit)
{
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
        unit = 0xFFFD;
    text += static_cast<wchar_t>(unit);
}

// The first position at or after from, below size, holding one of the stop bytes (or, with highBit, any byte from
// 0x80 up); size when there is none. Sixteen bytes are tested at a time while sixteen remain, never reading past
// size; the tail goes byte by byte.
template <bool HighBit, std::uint8_t... Stops>
std::size_t ScanTo(const std::uint8_t* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const std::size_t blocksEnd = size >= 16 ? size - 15 : 0;
    while (i < blocksEnd) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Stops))))), ...);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (HighBit)
            mask |= static_cast<unsigned>(_mm_movemask_epi8(block));
        if (mask)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 16;
    }
#endif
    for (; i < size; ++i) {
        const std::uint8_t b = data[i];
        if ((HighBit && b >= 0x80) || ((b == Stops) || ...))
            return i;
    }
    return size;
}

// The first position at or after from, below size, holding the byte; size when there is none.
inline std::size_t FindByte(const std::uint8_t* data, std::size_t from, std::size_t size, std::uint8_t byte)
{
    if (from >= size)
        return size;
#if defined(__SSE2__)
    // Most searches end within a few bytes (a short value, the blanks before the next tag): one block test
    // settles them; longer runs go to the library call.
    if (size - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)))));
        if (mask)
            return from + static_cast<std::size_t>(__builtin_ctz(mask));
        from += 16;
    }
#endif
    const void* hit = std::memchr(data + from, byte, size - from);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data) : size;
}

#if defined(NIMBO_XML_WIDE_DECODER)
// Whether the processor has the 512-bit instructions the text loop for them uses.
const bool kWideDecoder = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}();

// The byte positions a run of multi-byte characters may begin characters at.
constexpr std::size_t kRunLeads = 32;

// For each 16-bit place j, the byte at j + shift (the odd bytes are zeroed by the permute's mask).
struct PickTables
{
    std::uint8_t at[3][64] = {};
    constexpr PickTables()
    {
        for (int shift = 0; shift < 3; ++shift)
            for (int j = 0; j < 32; ++j)
                at[shift][2 * j] = static_cast<std::uint8_t>(j + shift);
    }
};
alignas(64) constexpr PickTables kPick;

// Decodes the run of characters at the start of the block (sixty-four bytes of a text, with its bytes from 0x80 up
// and its stops, "<", "&" and zero bytes, as a bit each) that are the forms the byte loop of texts decodes itself:
// plain ASCII other than the stops, well-formed two-byte forms, and well-formed three-byte forms of U+0800 to
// U+FFFD other than the surrogates. The run stops at the first byte that begins anything else, so that the byte
// loop goes on from there exactly as it would have, or after the characters that begin within kRunLeads bytes.
// Writes the characters to out, always 32 places, and returns the number of bytes read; the number of characters
// written goes to written. Fewer than kRunLeads bytes read means the run stopped at the byte after it.
NIMBO_XML_WIDE_TARGET inline std::size_t DecodeRun(__m512i block, std::uint64_t high, std::uint64_t stops, wchar_t* out,
                                                   std::size_t& written)
{
    // Byte classes, a bit per byte.
    const std::uint64_t continuation = _mm512_cmpeq_epi8_mask(
        _mm512_and_si512(block, _mm512_set1_epi8(static_cast<char>(0xC0))), _mm512_set1_epi8(static_cast<char>(0x80)));
    const std::uint64_t lead2 = _mm512_cmple_epu8_mask(
        _mm512_sub_epi8(block, _mm512_set1_epi8(static_cast<char>(0xC2))), _mm512_set1_epi8(0xDF - 0xC2));
    const std::uint64_t lead3 = _mm512_cmpeq_epi8_mask(
        _mm512_and_si512(block, _mm512_set1_epi8(static_cast<char>(0xF0))), _mm512_set1_epi8(static_cast<char>(0xE0)));
    // Bytes no form read here begins with (C0, C1, F0 up), continuation bytes no lead claims, and leads whose
    // continuation bytes are missing.
    const std::uint64_t other = high & ~(continuation | lead2 | lead3);
    const std::uint64_t claimed = (lead2 << 1) | (lead3 << 1) | (lead3 << 2);
    const std::uint64_t broken = (continuation & ~claimed) | (lead2 & ~(continuation >> 1)) |
                                 (lead3 & ~((continuation >> 1) & (continuation >> 2)));
    // The values of the first kRunLeads byte positions as a lead of one, two or three bytes, in 16-bit places.
    const __mmask64 evens = 0x5555555555555555ull;
    const __m512i b0 = _mm512_maskz_permutexvar_epi8(evens, _mm512_load_si512(kPick.at[0]), block);
    const __m512i b1 = _mm512_maskz_permutexvar_epi8(evens, _mm512_load_si512(kPick.at[1]), block);
    const __m512i b2 = _mm512_maskz_permutexvar_epi8(evens, _mm512_load_si512(kPick.at[2]), block);
    const __m512i low1 = _mm512_and_si512(b1, _mm512_set1_epi16(0x3F));
    const __m512i two = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), low1);
    const __m512i three = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(low1, 6)),
                                          _mm512_and_si512(b2, _mm512_set1_epi16(0x3F)));
    const __mmask32 leads2 = static_cast<__mmask32>(lead2);
    const __mmask32 leads3 = static_cast<__mmask32>(lead3);
    // Three-byte forms that are overlong, surrogates, U+FFFE or U+FFFF.
    const std::uint32_t damaged =
        leads3 & (_mm512_cmplt_epu16_mask(three, _mm512_set1_epi16(0x800)) |
                  _mm512_cmpge_epu16_mask(three, _mm512_set1_epi16(static_cast<short>(0xFFFE))) |
                  _mm512_cmpeq_epi16_mask(_mm512_and_si512(three, _mm512_set1_epi16(static_cast<short>(0xF800))),
                                          _mm512_set1_epi16(static_cast<short>(0xD800))));
    // Where the run ends: at the first byte that is none of its forms, or at the first character boundary from
    // kRunLeads on (the continuation bytes of a character that began before it are read with it).
    const std::uint64_t ends = stops | other | broken | damaged | (~continuation & (~0ull << kRunLeads));
    const std::size_t end = static_cast<std::size_t>(_tzcnt_u64(ends));
    const __mmask32 keep = static_cast<__mmask32>(~continuation & _bzhi_u64(~0ull, static_cast<unsigned>(end)));
    __m512i values = _mm512_mask_mov_epi16(b0, leads2, two);
    values = _mm512_mask_mov_epi16(values, leads3, three);
    const __m512i packed = _mm512_maskz_compress_epi16(keep, values);
    _mm512_storeu_si512(out, _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(15, packed, 0)));
    _mm512_storeu_si512(out + 16, _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(15, packed, 1)));
    written = static_cast<std::size_t>(_mm_popcnt_u32(keep));
    return end;
}
#endif

} // namespace

XMLParser::~XMLParser()
{
    if (m_file)
        PakFileClose(m_file);
}

bool XMLParser::OpenFile(const char* fileName, int defaultEncoding, bool force)
{
    if (m_file) {
        PakFileClose(m_file);
        m_file = nullptr;
    }
    m_reader.Release();
    m_state = State::ExpectTag;
    m_pendingName = "";
    m_cutLineFeeds = 0;
    m_fileName = fileName ? fileName : "";
    m_file = PakFileOpen(fileName, "rb");
    if (!m_file) {
        m_failed = true;
        return false;
    }
    const bool loaded = m_reader.LoadOpened(m_file, defaultEncoding);
    if (force)
        m_reader.SetEncoding(defaultEncoding);
    if (!loaded) {
        m_failed = true;
        return false;
    }
    // Markup is read as raw bytes, and the first raw read passes over a byte-order mark.
    m_reader.SkipBom();
    m_failed = false;
    return true;
}

int XMLParser::GetCurrentLine() const
{
    const std::uint8_t* data = m_reader.Image();
    const std::size_t end = std::min(m_reader.m_position, m_reader.m_size);
    const std::size_t lines = data ? static_cast<std::size_t>(std::count(data, data + end, '\n')) : 0;
    const std::size_t total = 1 + lines + m_cutLineFeeds;
    return total > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(total);
}

bool XMLParser::Fail()
{
    m_failed = true;
    return false;
}

void XMLParser::Cut(std::size_t position)
{
    std::uint8_t& b = m_reader.m_image[position];
    if (b == '\n')
        ++m_cutLineFeeds;
    b = 0;
}

bool XMLParser::NextToken(XMLToken& token)
{
    // A token whose last element spilled its attributes to the heap is cleared apart, so that the common case
    // needs no call of its own and no frame.
    if (token.m_attributes.Spilled())
        return ClearSpilledAndRead(token);
    token.ClearInline();
    if (m_failed || !m_reader.IsLoaded())
        return false;
    // A thin dispatch, so that each token pays for the set-up of one reading function only.
    if (m_state == State::ExpectText)
        return ReadText(token);
    if (m_state == State::CloseSelfClosed)
        return ReadClose(token, m_reader.m_position);
    std::uint8_t* const data = m_reader.Image();
    return ReadTagAt(token, SkipBlanksBetweenTags(data, m_reader.m_position));
}

// A tag at pos: an end tag, or a start tag up to the end of its name, is read here, and a start tag whose name
// ends in ">" is read whole, without the set-up of the reading of attributes; the rest goes to ReadTag from the
// read position. The image ends in zero bytes, and a "<" lies inside the data, so the byte after it can be read.
inline bool XMLParser::ReadTagAt(XMLToken& token, std::size_t pos)
{
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    if (data[pos] == '<' && pos + 1 < size) {
        const std::uint8_t kind = data[pos + 1];
        if (kind == '/')
            return ReadClose(token, pos + 2);
        if (kind != '?' && kind != '!') {
            const std::size_t start = pos + 1;
            const std::size_t end = ScanClass<kNameEnd>(data, start, size);
            if (end < size && data[end] == '>') {
                data[end] = 0;
                token.m_kind = XMLToken::kStart;
                token.m_name = reinterpret_cast<const char*>(data + start);
                m_reader.m_position = end + 1;
                m_state = State::ExpectText;
                return true;
            }
            return ReadStartTag(token, start, end);
        }
    }
    return ReadTag(token);
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool XMLParser::ClearSpilledAndRead(XMLToken& token)
{
    token.Clear();
    return NextToken(token);
}

bool XMLParser::SkipElement(const char* name)
{
    XMLToken token;
    while (NextToken(token))
        if (token.m_kind == XMLToken::kEnd && token.NameIs(name))
            return true;
    return false;
}

bool XMLParser::ReadClose(XMLToken& token, std::size_t start)
{
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    // Found without a library call, so that reading an end tag needs no frame of its own.
    const std::size_t close = ScanTo<false, '>'>(data, start, size);
    if (close >= size) {
        m_reader.m_position = size;
        return Fail();
    }
    data[close] = 0; // the ">"
    m_reader.m_position = close + 1;
    // "</a >" closes "a", as XML allows blanks before the ">".
    std::size_t end = close;
    while (end > start && IsBlank(data[end - 1]))
        Cut(--end);
    token.m_kind = XMLToken::kEnd;
    token.m_name = end == start ? m_pendingName : reinterpret_cast<const char*>(data + start);
    m_state = State::ExpectTag;
    return true;
}

bool XMLParser::ReadTag(XMLToken& token)
{
    // The cursor lives in locals until the token is read: the zero bytes stored into the image could alias any
    // member, so members would be read again after every cut.
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t pos = m_reader.m_position;
    std::size_t start = 0;
    for (;;) {
        // Mostly the blanks of a new line come first; the image ends in zero bytes, which are no blanks.
        std::size_t open = pos;
        while (IsBlank(data[open]))
            ++open;
        if (data[open] != '<')
            open = FindByte(data, open, size, '<');
        if (open >= size) {
            m_reader.m_position = size;
            return false;
        }
        pos = open + 1;
        if (pos >= size) {
            m_reader.m_position = pos;
            return Fail();
        }
        const std::uint8_t kind = data[pos++];
        if (kind == '/')
            return ReadClose(token, pos);
        if (kind == '?') {
            const std::size_t close = FindByte(data, pos, size, '>');
            if (close >= size) {
                m_reader.m_position = size;
                return false;
            }
            pos = close + 1;
        } else if (kind == '!') {
            // Anything that begins "<!" runs to the next "-->", declarations included.
            const std::uint8_t* end = data + size;
            static const char kCommentEnd[] = "-->";
            const std::uint8_t* hit =
                std::search(static_cast<const std::uint8_t*>(data + pos), end, kCommentEnd, kCommentEnd + 3);
            if (hit == end) {
                m_reader.m_position = size;
                return Fail();
            }
            pos = static_cast<std::size_t>(hit - data) + 3;
        } else {
            start = pos - 1;
            break;
        }
    }

    // A start tag: its name runs to a blank, "/" or ">".
    return ReadStartTag(token, start, ScanClass<kNameEnd>(data, start, size));
}

bool XMLParser::ReadStartTag(XMLToken& token, std::size_t start, std::size_t end)
{
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t pos = start;
    std::size_t cutLineFeeds = 0;
    auto leave = [&](bool read) {
        m_reader.m_position = pos;
        m_cutLineFeeds += cutLineFeeds;
        if (!read)
            m_failed = true;
        return read;
    };
    if (end >= size) {
        pos = size;
        return leave(false);
    }
    const std::uint8_t ender = data[end];
    cutLineFeeds += ender == '\n';
    data[end] = 0;
    pos = end + 1;
    token.m_kind = XMLToken::kStart;
    token.m_name = reinterpret_cast<const char*>(data + start);

    auto open = [&]() {
        m_state = State::ExpectText;
        return leave(true);
    };
    auto selfClosed = [&]() {
        m_pendingName = token.m_name;
        m_state = State::CloseSelfClosed;
        return leave(true);
    };
    if (ender == '>')
        return open();
    if (ender == '/')
        return selfClosed();

    if (m_skipAttributes) {
        // Quotes are not respected here: the first ">" ends the tag.
        for (;;) {
            const std::size_t i = ScanTo<false, '/', '>'>(data, pos, size);
            if (i >= size) {
                pos = size;
                return leave(false);
            }
            if (data[i] == '>') {
                pos = i + 1;
                return open();
            }
            pos = i + 1;
            if (pos < size && data[pos] == '>')
                return selfClosed();
        }
    }

    for (;;) {
        // The image ends in zero bytes, which are no blanks.
        while (IsBlank(data[pos]))
            ++pos;
        if (pos >= size)
            return leave(false);
        if (data[pos] == '>') {
            ++pos;
            return open();
        }
        if (data[pos] == '/') {
            ++pos;
            return selfClosed();
        }
        // An attribute: the name, "=" with gaps around it, and a quoted value, each end cut with a zero byte.
        // A tab does not end an attribute name, as in the files this reader was made for.
        const std::size_t nameStart = pos;
        pos = ScanClass<kAttributeNameEnd>(data, pos, size);
        if (pos >= size)
            return leave(false);
        const std::uint8_t nameEnder = data[pos];
        cutLineFeeds += nameEnder == '\n';
        data[pos++] = 0;
        if (nameEnder != '=') {
            while (IsAttributeGap(data[pos]))
                ++pos;
            if (pos >= size || data[pos] != '=')
                return leave(false);
            ++pos;
        }
        while (IsAttributeGap(data[pos]))
            ++pos;
        if (pos >= size || (data[pos] != '"' && data[pos] != '\''))
            return leave(false);
        const std::uint8_t quote = data[pos++];
        const std::size_t valueStart = pos;
        // Values vary in length, so they are found sixteen bytes at a time.
        const std::size_t close = FindByte(data, pos, size, quote);
        if (close >= size) {
            pos = size;
            return leave(false);
        }
        data[close] = 0; // the quote
        pos = close + 1;
        token.m_attributes.Insert(reinterpret_cast<const char*>(data + nameStart),
                                  reinterpret_cast<const char*>(data + valueStart));
    }
}

bool XMLParser::ReadText(XMLToken& token)
{
    const int encoding = m_reader.GetEncoding();
    if (encoding < UTFReader::kUtf8Default || encoding > UTFReader::kUtf8)
        return ReadTextUtf16(token);

    const std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t pos = m_reader.m_position;
    // The image ends in zero bytes, which are no blanks.
    while (IsBlank(data[pos]))
        ++pos;
    if (pos >= size) {
        m_reader.m_position = size;
        return false;
    }
    m_reader.m_position = pos;
    if (data[pos] == '<') {
        m_state = State::ExpectTag;
        return ReadTagAt(token, pos);
    }
    return ReadTextBytes(token, pos);
}

// The byte at pos that no block of a text took, and in UTF-8 the multi-byte characters after it: says whether
// the text goes on, ends there (at a "<") or is dropped (the data ends first). Shared by the text loops, inlined
// into each of them.
inline __attribute__((always_inline)) XMLParser::TextStep
XMLParser::ReadTextByte(std::uint8_t* data, std::size_t size, std::size_t& pos, wchar_t*& out, bool utf8)
{
    const std::uint8_t b = data[pos];
    if (b == '<')
        return TextStep::kEnd;
    if (b < 0x80 && b != '&' && b != 0) {
        *out++ = static_cast<wchar_t>(b);
        ++pos;
        return TextStep::kGoOn;
    }
    if (b == '&') {
        // The name runs to ";", which is cut; a "<" first ends the text and drops the entity.
        std::size_t semicolon = pos + 1;
        while (data[semicolon] != ';' && data[semicolon] != '<' && semicolon < size)
            ++semicolon;
        if (semicolon >= size)
            return TextStep::kDropped;
        if (data[semicolon] == '<') {
            pos = semicolon;
            return TextStep::kEnd;
        }
        data[semicolon] = 0;
        if (const wchar_t c = EntityCharacter(reinterpret_cast<const char*>(data + pos + 1), semicolon - pos - 1))
            *out++ = c;
        pos = semicolon + 1;
        return TextStep::kGoOn;
    }
    if (b == 0) {
        if (pos >= size)
            return TextStep::kDropped;
        *out++ = static_cast<wchar_t>(0xFFFD);
        ++pos;
        return TextStep::kGoOn;
    }
    if (!utf8) {
        *out++ = static_cast<wchar_t>(b);
        ++pos;
        return TextStep::kGoOn;
    }
    // A run of multi-byte characters, at most kTextStep of them. Well-formed two- and three-byte forms are
    // decoded here; everything else (four-byte forms, damaged or overlong sequences, surrogates, U+FFFE and
    // U+FFFF) goes through the reader's decoder. The blanks and punctuation between words of such a text are
    // taken here too, a few at a time; longer plain runs go back to the blocks. A sequence never runs into the
    // "<" that ends the text, which is no continuation byte, nor past the data, whose padding is zero bytes.
    const wchar_t* const runLimit = out + kTextStep;
    int plainRun = 0;
    do {
        const std::uint8_t lead = data[pos];
        if (lead < 0x80) {
            if (lead == '&' || lead == '<' || lead == 0 || ++plainRun > 4)
                break;
            *out++ = static_cast<wchar_t>(lead);
            ++pos;
            continue;
        }
        plainRun = 0;
        const std::uint8_t second = data[pos + 1];
        if (lead >= 0xC2 && lead <= 0xDF && (second & 0xC0) == 0x80) {
            *out++ = static_cast<wchar_t>(((lead & 0x1Fu) << 6) | (second & 0x3Fu));
            pos += 2;
            continue;
        }
        if ((lead & 0xF0) == 0xE0 && (second & 0xC0) == 0x80 && (data[pos + 2] & 0xC0) == 0x80) {
            const std::uint32_t value = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (data[pos + 2] & 0x3Fu);
            if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF) && value < 0xFFFE) {
                *out++ = static_cast<wchar_t>(value);
                pos += 3;
                continue;
            }
        }
        // The decoder moves a copy of the position, so that the position itself can stay in a register.
        std::uint32_t value = 0;
        std::size_t at = pos;
        const bool decoded = UTFReader::DecodeUtf8(data, size, at, value);
        pos = at;
        if (decoded) {
            const std::uint32_t unit = value & 0xFFFF;
            *out++ = static_cast<wchar_t>((unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) ? 0xFFFD : unit);
        } else {
            *out++ = static_cast<wchar_t>(0xFFFD);
        }
    } while (out < runLimit);
    return TextStep::kGoOn;
}

wchar_t* XMLParser::TextBuffer()
{
    if (m_wideRoom < 256) {
        m_wideRoom = 256;
        m_wide.reset(new wchar_t[m_wideRoom]);
    }
    return m_wide.get();
}

wchar_t* XMLParser::GrowTextBuffer(wchar_t* out)
{
    const std::size_t used = static_cast<std::size_t>(out - m_wide.get());
    const std::size_t room = m_wideRoom * 2;
    std::unique_ptr<wchar_t[]> grown(new wchar_t[room]);
    std::copy(m_wide.get(), out, grown.get());
    m_wide = std::move(grown);
    m_wideRoom = room;
    return m_wide.get() + used;
}

bool XMLParser::EndText(XMLToken& token, std::size_t pos, const wchar_t* out)
{
    token.m_text.append(m_wide.get(), static_cast<std::size_t>(out - m_wide.get()));
    m_reader.m_position = pos;
    token.m_kind = XMLToken::kText;
    m_state = State::ExpectTag;
    return true;
}

bool XMLParser::DropText()
{
    m_reader.m_position = m_reader.m_size;
    return false;
}

// The text runs to the next "<"; when the data ends first, the text is dropped. It is decoded in one pass into
// the parser's buffer, kept from text to text, and the token's string (kept from token to token by readers) takes
// a copy. The buffer keeps room for kTextSlack characters past the step in hand: blocks are widened whole into it,
// and they may reach past the data into the zero bytes that pad the image.
bool XMLParser::ReadTextBytes(XMLToken& token, std::size_t pos)
{
#if defined(NIMBO_XML_WIDE_DECODER)
    if (sizeof(wchar_t) == 4 && kWideDecoder && m_reader.GetEncoding() != UTFReader::kSingleByte)
        return ReadTextWide(token, pos);
#endif
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    const bool utf8 = m_reader.GetEncoding() != UTFReader::kSingleByte;
    wchar_t* out = TextBuffer();
    for (;;) {
        if (out > m_wide.get() + m_wideRoom - kTextSlack)
            out = GrowTextBuffer(out);
#if defined(__SSE2__)
        // Plain ASCII, sixteen bytes at a time, widened up to the first "<", entity, zero byte or byte from 0x80
        // up; only the plain part of a block is kept.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')), _mm_cmpeq_epi8(block, _mm_set1_epi8('<'))),
            _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(special, block)));
        static_assert(sizeof(wchar_t) == 4 || sizeof(wchar_t) == 2, "wide characters of 16 or 32 bits");
        const __m128i low = _mm_unpacklo_epi8(block, _mm_setzero_si128());
        const __m128i high = _mm_unpackhi_epi8(block, _mm_setzero_si128());
        if (sizeof(wchar_t) == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(high, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(high, _mm_setzero_si128()));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
        }
        if (!mask) {
            out += 16;
            pos += 16;
            continue;
        }
        const std::size_t plain = static_cast<std::size_t>(__builtin_ctz(mask));
        out += plain;
        pos += plain;
#endif
        const TextStep step = ReadTextByte(data, size, pos, out, utf8);
        if (step == TextStep::kEnd)
            break;
        if (step == TextStep::kDropped)
            return DropText();
    }
    return EndText(token, pos, out);
}

#if defined(NIMBO_XML_WIDE_DECODER)
// ReadTextBytes for UTF-8 where the processor has the 512-bit instructions: plain and multi-byte characters alike
// go sixty-four bytes at a time, without a branch per character.
NIMBO_XML_WIDE_TARGET bool XMLParser::ReadTextWide(XMLToken& token, std::size_t pos)
{
    static_assert(UTFReader::kImagePadding >= 64, "a block of sixty-four bytes may start at the end of the data");
    static_assert(kTextSlack >= 64, "a block writes up to sixty-four characters");
    std::uint8_t* const data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    wchar_t* out = TextBuffer();
    for (;;) {
        if (out > m_wide.get() + m_wideRoom - kTextSlack)
            out = GrowTextBuffer(out);
        const __m512i block = _mm512_loadu_si512(data + pos);
        const std::uint64_t high = _mm512_movepi8_mask(block);
        const std::uint64_t stops = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('<')) |
                                    _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('&')) |
                                    _mm512_testn_epi8_mask(block, block);
        const std::uint64_t special = high | stops;
        if (!(high & special & (0 - special))) {
            // Plain ASCII up to a stop, or all sixty-four bytes: widened as they are. (The zeroing forms of the
            // widening and the extracts, which leave no lane undefined.)
            const __mmask16 all = 0xFFFF;
            const std::size_t plain = special ? static_cast<std::size_t>(_tzcnt_u64(special)) : 64;
            if (out == m_wide.get() && data[pos + plain] == '<') {
                // The whole text in this block: widened straight into the token's string, without the buffer.
                std::wstring& text = token.m_text;
                text.resize(plain);
                wchar_t* const to = &text[0];
                const std::uint64_t places = _bzhi_u64(~0ull, static_cast<unsigned>(plain));
                _mm512_mask_storeu_epi32(
                    to, static_cast<__mmask16>(places),
                    _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 0)));
                if (plain > 16) {
                    _mm512_mask_storeu_epi32(
                        to + 16, static_cast<__mmask16>(places >> 16),
                        _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 1)));
                    if (plain > 32) {
                        _mm512_mask_storeu_epi32(
                            to + 32, static_cast<__mmask16>(places >> 32),
                            _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 2)));
                        _mm512_mask_storeu_epi32(
                            to + 48, static_cast<__mmask16>(places >> 48),
                            _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 3)));
                    }
                }
                m_reader.m_position = pos + plain;
                token.m_kind = XMLToken::kText;
                m_state = State::ExpectTag;
                return true;
            }
            _mm512_storeu_si512(out, _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 0)));
            _mm512_storeu_si512(out + 16,
                                _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 1)));
            if (plain > 32) {
                _mm512_storeu_si512(out + 32,
                                    _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 2)));
                _mm512_storeu_si512(out + 48,
                                    _mm512_maskz_cvtepu8_epi32(all, _mm512_maskz_extracti32x4_epi32(15, block, 3)));
            }
            out += plain;
            pos += plain;
            if (plain == 64)
                continue;
        } else {
            std::size_t written = 0;
            const std::size_t read = DecodeRun(block, high, stops, out, written);
            out += written;
            pos += read;
            if (read >= kRunLeads)
                continue;
        }
        const TextStep step = ReadTextByte(data, size, pos, out, true);
        if (step == TextStep::kEnd)
            break;
        if (step == TextStep::kDropped)
            return DropText();
    }
    return EndText(token, pos, out);
}
#endif

bool XMLParser::ReadTextUtf16(XMLToken& token)
{
    std::size_t& pos = m_reader.m_position;
    std::wstring& text = token.m_text;
    wchar_t c = 0;
    bool dataLeft = false;
    std::size_t before = pos;

    auto next = [&]() {
        before = pos;
        if (m_reader.ReadChar(c, dataLeft))
            return true;
        if (!dataLeft)
            return false;
        c = 0xFFFD;
        return true;
    };
    auto dropped = [&]() {
        text.clear();
        return false;
    };
    do {
        if (!next())
            return false;
    } while (c == L' ' || c == L'\n' || c == L'\t' || c == L'\r');
    if (c == L'<') {
        pos = before;
        m_state = State::ExpectTag;
        return ReadTag(token);
    }
    for (;;) {
        if (c == L'<') {
            pos = before;
            token.m_kind = XMLToken::kText;
            m_state = State::ExpectTag;
            return true;
        }
        if (c == L'&') {
            std::string name;
            for (;;) {
                if (!next())
                    return dropped();
                if (c == L';' || c == L'<')
                    break;
                name += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
            }
            if (c == L'<')
                continue;
            if (const wchar_t entity = EntityCharacter(name.data(), name.size()))
                text += entity;
        } else {
            AppendUnit(text, static_cast<std::uint32_t>(c));
        }
        if (!next())
            return dropped();
    }
}

wchar_t XMLParser::EntityCharacter(const char* name, std::size_t length)
{
    static const struct
    {
        const char* name;
        std::size_t length;
        wchar_t ch;
    } kNamed[] = {{"quot", 4, L'"'}, {"apos", 4, L'\''}, {"amp", 3, L'&'}, {"lt", 2, L'<'},
                  {"gt", 2, L'>'},   {"nbsp", 4, L' '},  {"cr", 2, L'\n'}};
    if (length > 0 && name[0] == '#') {
        // "&#x41;" is hexadecimal as in XML; "&#0x41;" and decimal numbers are read as numbers always were.
        std::int32_t code = 0;
        bool read = false;
        if (length > 2 && (name[1] == 'x' || name[1] == 'X')) {
            // "#x41" reads as the number "0x41"; short names are put together on the stack.
            char buffer[32];
            if (length < sizeof buffer) {
                buffer[0] = '0';
                std::memcpy(buffer + 1, name + 1, length - 1);
                read = ParseInt(buffer, length, code);
            } else {
                const std::string hex = "0" + std::string(name + 1, length - 1);
                read = ParseInt(hex.c_str(), hex.size(), code);
            }
        } else {
            read = ParseInt(name + 1, length - 1, code);
        }
        const std::uint32_t unit = static_cast<std::uint32_t>(code) & 0xFFFF;
        if (!read || unit == 0)
            return 0;
        // A text never holds a lone surrogate: it becomes the replacement character.
        return static_cast<wchar_t>(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    for (const auto& entity : kNamed)
        if (entity.length == length && std::memcmp(entity.name, name, length) == 0)
            return entity.ch;
    return 0;
}

} // namespace Nimbo
