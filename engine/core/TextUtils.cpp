/*
 * Converts, cuts and parses text for the rest of the engine. Conversions run through code points:
 * a lenient or a strict UTF-8 decoder hands them to a callback, and AppendUtf8 writes them back,
 * so the public functions differ mainly in how they treat malformed bytes. Trimming, splitting and
 * reference expansion are templates shared by the narrow and wide versions. The number and flag
 * parsers report success as a bool and, except for ParseBitMask, leave the caller's value alone on
 * failure. The one piece of shared state is the global reference lookup, which is guarded by a
 * mutex and copied out before use.
 */
#include "engine/core/TextUtils.h"

#include "platform/TextCase.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

#include <utf8.h>

namespace Nimbo {

namespace {

// The characters Split trims. IsCBlank, used by ParseInt, also accepts vertical tab and form feed.
const char kBlanks[] = " \t\r\n";
const wchar_t kWideBlanks[] = L" \t\r\n";

// Lenient decoding: a lead byte takes its continuation bytes whatever their high bits are; bytes that cannot
// lead stand for their own value. Reads never pass `size`. With `checked`, a lead byte takes its continuation
// bytes only when they are continuation bytes, and stands for its own value otherwise.
template <bool checked = false, typename Emit> void DecodeUtf8Lenient(const char* text, std::size_t size, Emit emit)
{
    // Read as unsigned, because a plain char may be signed and bytes from 0x80 up would then fail
    // the range tests.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size) {
        const std::uint32_t lead = s[i];
        std::size_t extra;
        std::uint32_t code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // Bytes 0x80 to 0xBF and 0xF8 to 0xFF land here; one byte is consumed, so decoding
            // picks up again at the next one.
            emit(lead);
            ++i;
            continue;
        }
        if constexpr (checked) {
            // The length test comes first and guards the reads of s[i + k]. For the bytes E9 61 62
            // the checked form gives 0xE9, 0x61 and 0x62, while the unchecked one merges all three
            // into 0x9862.
            bool whole = size - i - 1 >= extra;
            for (std::size_t k = 1; whole && k <= extra; ++k)
                whole = (s[i + k] & 0xC0) == 0x80;
            if (!whole) {
                emit(lead);
                ++i;
                continue;
            }
        }
        // A sequence cut off by the end of the text gives a single U+FFFD and ends the decoding.
        // The checked form has already dealt with this case above.
        if (size - i - 1 < extra) {
            emit(0xFFFD);
            return;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and ends as
        // 0x20AC.
        for (std::size_t k = 1; k <= extra; ++k)
            code = (code << 6) | (s[i + k] & 0x3F);
        emit(code);
        i += extra + 1;
    }
}

// Writes one code point in the shortest form, for example 0xE9 as C3 A9. Surrogates are not
// filtered out and take three bytes like their neighbours; a caller that needs valid UTF-8 must
// replace them first, as ToLowerUtf8 does.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Recurses once at most, since 0xFFFD falls in the three-byte range.
        AppendUtf8(out, 0xFFFD);
    }
}

template <bool checked = false> std::wstring Utf8BytesToWide(const char* text, std::size_t size)
{
    // Most texts are plain ASCII, which widens byte for byte in one pass; the rest decodes from its first
    // non-ASCII byte on.
    std::size_t ascii = 0;
    while (ascii < size && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    std::wstring out(text, text + ascii);
    if (ascii == size)
        return out;
    // Enough for the whole result, as no sequence gives more units than it has bytes.
    out.reserve(size);
    // One unit per code point, cut to its low 16 bits: 0x1F600 is stored as 0xF600.
    // SystemPathToWide keeps the whole value instead.
    DecodeUtf8Lenient<checked>(text + ascii, size - ascii,
                               [&](std::uint32_t code) { out += static_cast<wchar_t>(code & 0xFFFF); });
    return out;
}

// ISO 8859-2, bytes 0xA0..0xFF; lower bytes map to themselves.
const std::uint16_t kLatin2High[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD,
    0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165,
    0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9,
    0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A,
    0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// The table starts at 0xA0, so byte 0xB1 reads entry 17, which is 0x0105.
std::uint32_t Latin2Code(unsigned char byte)
{
    return byte < 0xA0 ? byte : kLatin2High[byte - 0xA0];
}

template <typename S> S Trim(const S& text, const S& set)
{
    // Looking for the last character first settles the empty and the all-blank text in one test;
    // once it is found, the search for the first one cannot fail.
    const auto last = text.find_last_not_of(set);
    if (last == S::npos)
        return S();
    const auto first = text.find_first_not_of(set);
    return text.substr(first, last - first + 1);
}

// Every character of `delimiters` cuts on its own. Empty text gives no pieces, but empty pieces
// between or after delimiters are kept: "a, b ," cut at commas with trimming gives "a", "b" and an
// empty third piece. The text must not be an element of `pieces`, which is cleared before the text
// is read.
template <typename S> void Split(const S& text, std::vector<S>& pieces, const S& delimiters, bool trim, const S& blanks)
{
    pieces.clear();
    // Trimming the whole text once leaves nothing to trim at the end of the remainder later on.
    const S whole = trim ? Trim(text, blanks) : text;
    if (whole.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const auto cut = whole.find_first_of(delimiters, start);
        if (cut == S::npos)
            break;
        S piece = whole.substr(start, cut - start);
        pieces.push_back(trim ? Trim(piece, blanks) : piece);
        start = cut + 1;
        if (trim) {
            // Skipping blanks here also merges runs of a delimiter that is itself a blank: "a  b"
            // cut at spaces gives "a" and "b" with trimming, but "a", an empty piece and "b"
            // without it.
            const auto next = whole.find_first_not_of(blanks, start);
            start = next == S::npos ? whole.size() : next;
        }
    }
    // start may equal the size when a delimiter comes last; substr allows that and gives an empty
    // piece.
    pieces.push_back(whole.substr(start));
}

// Folds A to Z alone and ignores the locale, so bytes of multi-byte characters pass unchanged.
unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Case-insensitive comparison over at most `length` bytes that also stops at the end of either text.
bool StartsEqualNoCase(const char* text, std::size_t length, const char* word)
{
    // The length may end the comparison inside the word, so "t" with length 1 equals "true". The
    // word is not read past its terminator: there the bytes either differ or both are zero, and
    // both cases return.
    for (std::size_t k = 0; k < length; ++k) {
        const auto a = static_cast<unsigned char>(text[k]);
        const auto b = static_cast<unsigned char>(word[k]);
        if (AsciiLower(a) != AsciiLower(b))
            return false;
        if (a == 0)
            return true;
    }
    return true;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsCBlank(unsigned char c)
{
    // Tab to carriage return is the range 9 to 13, which with the space makes up isspace in the C
    // locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Guards gLookup. It is held only to replace or copy the function, not while the function runs.
std::mutex gLookupMutex;
TextLookup gLookup;

// These overloads let one ExpandReferences serve both string types: a lookup takes a UTF-8 key and
// gives wide text, whatever type the surrounding text has.
std::string KeyToUtf8(const std::string& key)
{
    return key;
}
std::string KeyToUtf8(const std::wstring& key)
{
    return WideToUtf8(key);
}
void AssignLooked(std::string& out, const std::wstring& text)
{
    out = WideToUtf8(text);
}
void AssignLooked(std::wstring& out, const std::wstring& text)
{
    out = text;
}

// Collects the distinct references of the original text first, then asks the lookup once for each
// and replaces all its occurrences. References are handled in sorted order: if $(a) brings in a
// $(b) that the original text also holds, the later pass for $(b) replaces both, while a reference
// new to the text stays as it is.
template <typename S> S ExpandReferences(const S& text, const TextLookup& lookup)
{
    using Ch = typename S::value_type;
    const Ch open[] = {'$', '(', 0};
    std::set<S> references;
    for (std::size_t pos = text.find(open); pos != S::npos; pos = text.find(open, pos)) {
        const auto close = text.find(Ch(')'), pos + 2);
        // With no closing bracket from here on, no later reference can be complete either.
        if (close == S::npos)
            break;
        references.insert(text.substr(pos, close - pos + 1));
        pos = close + 1;
    }
    S result = text;
    if (!lookup)
        return result;
    for (const S& reference : references) {
        std::wstring looked;
        // Drops the leading "$(" and the final ")": "$(name)" has 7 characters, so 4 are taken
        // from position 2. When the lookup fails, the reference stays in the text.
        if (!lookup(KeyToUtf8(reference.substr(2, reference.size() - 3)), looked))
            continue;
        S replacement;
        AssignLooked(replacement, looked);
        for (std::size_t pos = result.find(reference); pos != S::npos; pos = result.find(reference, pos)) {
            result.replace(pos, reference.size(), replacement);
            // Steps over the inserted text; a replacement that contains its own reference would
            // otherwise be expanded forever.
            pos += replacement.size();
        }
    }
    return result;
}

} // namespace

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// Runs the format twice, first to measure and then to write. A null format, a formatting error and
// an empty result all give an empty string.
std::string FormatTextV(const char* format, va_list args)
{
    if (!format)
        return std::string();
    va_list measure;
    // vsnprintf uses up the argument list it is given, so the measuring pass works on a copy and
    // leaves args for the second pass.
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size <= 0)
        return std::string();
    // One extra character makes room for the terminating zero vsnprintf writes; the resize below
    // takes it off again.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

std::wstring Utf8ToWide(const std::string& text)
{
    return Utf8BytesToWide(text.data(), text.size());
}

// Unlike Utf8ToWide, this keeps a byte that does not lead a whole sequence as a character of its
// own, so single-byte accented letters do not swallow the characters after them.
std::wstring Utf8FileTextToWide(const std::string& text)
{
    return Utf8BytesToWide<true>(text.data(), text.size());
}

std::wstring Utf8CStrToWide(const char* text)
{
    return text ? Utf8BytesToWide(text, std::strlen(text)) : std::wstring();
}

// Units are encoded one by one and surrogate pairs are not joined: each half becomes a three-byte
// sequence of its own.
std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t unit : text)
        AppendUtf8(out, static_cast<std::uint32_t>(unit));
    return out;
}

namespace {

// Strict decoding: each well-formed UTF-8 sequence gives its code point (whole, beyond 16 bits too); each byte that
// is not part of one (a stray continuation byte, a sequence cut short, an overlong form, an encoded surrogate, a
// value past U+10FFFF) is given on its own.
template <typename Code, typename Stray>
void DecodeUtf8Strict(const std::string& text, Code code_point, Stray stray_byte)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const std::uint32_t lead = s[i];
        std::size_t extra = 0;
        std::uint32_t code = lead, lowest = 0;
        // C0, C1 and F5 to FF are left out because they can lead only overlong forms or values
        // past U+10FFFF. They keep extra at 0 and fail the test for validity below, as stray
        // continuation bytes do.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07, lowest = 0x10000;
        }
        bool valid = lead < 0x80 || (extra > 0 && size - i - 1 >= extra);
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // `lowest` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The other bounds
        // reject ED A0 80, which is the surrogate 0xD800, and F4 90 80 80, which is 0x110000.
        valid = valid && (extra == 0 || (code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)));
        if (!valid) {
            // Just the lead byte is given up, so the bytes after it are tried again: E2 82 41
            // gives the strays E2 and 82 and then the letter A.
            stray_byte(lead);
            ++i;
            continue;
        }
        code_point(code);
        i += extra + 1;
    }
}

} // namespace

// Carries bytes that are not UTF-8 through wide text: a stray 0xE9 becomes the unit 0xDCE9, which
// WideToSystemPath turns back into 0xE9. Strict decoding yields no surrogates of its own, so these
// units cannot be mistaken for characters of the path.
std::wstring SystemPathToWide(const std::string& path)
{
    std::wstring out;
    out.reserve(path.size());
    DecodeUtf8Strict(
        path, [&out](std::uint32_t code) { out += static_cast<wchar_t>(code); },
        [&out](std::uint32_t byte) { out += static_cast<wchar_t>(0xDC00 + byte); });
    return out;
}

// Well-formed sequences come out as they went in. A stray byte is taken as the code point of the
// same value, so a lone 0xE9 grows into C3 A9; the 8 spare bytes in the reservation cover eight
// such cases.
std::string Utf8WithStrayBytesAsLatin1(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    DecodeUtf8Strict(
        text, [&out](std::uint32_t code) { AppendUtf8(out, code); },
        [&out](std::uint32_t byte) { AppendUtf8(out, byte); });
    return out;
}

std::string WideToSystemPath(const std::wstring& path)
{
    std::string out;
    out.reserve(path.size());
    for (const wchar_t unit : path) {
        const auto code = static_cast<std::uint32_t>(unit);
        // Must stay the exact range SystemPathToWide produces: stray bytes are 0x80 to 0xFF, hence
        // 0xDC80 to 0xDCFF.
        if (code >= 0xDC80 && code <= 0xDCFF)
            out += static_cast<char>(code - 0xDC00);
        else
            AppendUtf8(out, code);
    }
    return out;
}

std::wstring Latin2ToWide(const char* text)
{
    std::wstring out;
    for (const char* p = text; p && *p; ++p)
        out += static_cast<wchar_t>(Latin2Code(static_cast<unsigned char>(*p)));
    return out;
}

std::string Latin2ToUtf8(const char* text)
{
    std::string out;
    for (const char* p = text; p && *p; ++p)
        AppendUtf8(out, Latin2Code(static_cast<unsigned char>(*p)));
    return out;
}

// Lowers whole characters rather than bytes, so letters outside ASCII are folded too; the result
// may differ from the input in byte length.
std::string ToLowerUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    DecodeUtf8Lenient(text.data(), text.size(), [&](std::uint32_t code) {
        auto lower = static_cast<std::uint32_t>(Platform::ToLowerChar(static_cast<wchar_t>(code & 0xFFFF)));
        // A lone surrogate cannot be written as UTF-8; keep the output valid.
        if (lower >= 0xD800 && lower <= 0xDFFF)
            lower = 0xFFFD;
        AppendUtf8(out, lower);
    });
    return out;
}

std::string TrimText(const std::string& text, const std::string& set)
{
    return Trim(text, set);
}

std::wstring TrimWideText(const std::wstring& text, const std::wstring& set)
{
    return Trim(text, set);
}

void SplitText(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiters, bool trim)
{
    Split(text, pieces, delimiters, trim, std::string(kBlanks));
}

void SplitWideText(const std::wstring& text, std::vector<std::wstring>& pieces, const std::wstring& delimiters,
                   bool trim)
{
    Split(text, pieces, delimiters, trim, std::wstring(kWideBlanks));
}

// Fills each line greedily, breaking at the last space if there is one and inside the word if not.
// The space or newline at a break is dropped. Text that ends in a newline gets no empty line after
// it, while two newlines in a row give an empty line between them. An empty text or width function
// gives no lines.
void WrapTextLines(std::vector<std::wstring>& lines, const CharWidthFunction& charWidth, const std::wstring& text,
                   float maxWidth)
{
    lines.clear();
    if (!charWidth || text.empty())
        return;
    const std::size_t count = text.size();
    const std::size_t none = std::wstring::npos;
    float width = 0.0f;
    std::size_t lineStart = 0;
    std::size_t lastSpace = none;
    std::size_t i = 0;
    while (i < count) {
        const wchar_t c = text[i];
        width += charWidth(c);
        if (c == L'\n') {
            lines.push_back(text.substr(lineStart, i - lineStart));
            lineStart = ++i;
            width = 0.0f;
            continue;
        }
        if (c == L' ')
            lastSpace = i;
        // The width already includes this character and must stay strictly below the limit: with
        // characters 1 wide and a limit of 4, a line holds three.
        if (width < maxWidth) {
            if (i + 1 == count) {
                lines.push_back(text.substr(lineStart));
                return;
            }
            ++i;
            continue;
        }
        if (i == lineStart) {
            // A character at least as wide as the limit goes on a line of its own.
            lines.push_back(text.substr(i, 1));
            // The step forward guarantees progress; without it the same character would overflow
            // again and again.
            lineStart = ++i;
        } else if (c == L' ') {
            lines.push_back(text.substr(lineStart, i - lineStart));
            lineStart = ++i;
        } else if (lastSpace != none && lastSpace > lineStart) {
            // The test above ignores spaces of earlier lines and one at the line's start. With
            // characters 1 wide and a limit of 4, "ab cd" overflows at c, stores "ab" and goes
            // back to measure c again for the next line.
            lines.push_back(text.substr(lineStart, lastSpace - lineStart));
            lineStart = i = lastSpace + 1;
        } else {
            lines.push_back(text.substr(lineStart, i - lineStart));
            // i stays on the overflowing character, which has to be measured again as the first of
            // the new line.
            lineStart = i;
        }
        width = 0.0f;
    }
}

// Turns a double backslash into one, a backslash with n or N into a newline, and two spaces into
// one, in a single pass whose output is not read again. Three spaces therefore become two, and a
// double backslash followed by n becomes a backslash and an n. Other escapes keep their backslash.
void UnescapeText(std::wstring& text)
{
    // Most texts hold nothing to undo and are left as they are, without a copy.
    std::size_t first = 0;
    while (first < text.size() && text[first] != L'\\' && !(text[first] == L' ' && first + 1 < text.size() &&
                                                             text[first + 1] == L' '))
        ++first;
    if (first == text.size())
        return;
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        // The zero stands in for the character after the last, so a backslash or space at the end
        // is copied as it is.
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        if (c == L'\\' && next == L'\\') {
            out += L'\\';
            i += 2;
        } else if (c == L'\\' && (next == L'n' || next == L'N')) {
            out += L'\n';
            i += 2;
        } else if (c == L' ' && next == L' ') {
            out += L' ';
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    text.swap(out);
}

bool ParseBool(const char* text, std::size_t length, bool& value)
{
    if (!text)
        return false;
    if (StartsEqualNoCase(text, length, "true") || StartsEqualNoCase(text, length, "1")) {
        value = true;
        return true;
    }
    if (StartsEqualNoCase(text, length, "false") || StartsEqualNoCase(text, length, "0")) {
        value = false;
        return true;
    }
    return false;
}

// Needs the complete zero-terminated text to match, in contrast to ParseBool, which compares at
// most a given length.
bool IsWholeTrue(const char* text)
{
    if (!text)
        return false;
    if (std::strcmp(text, "1") == 0)
        return true;
    // Setting bit 5 folds exactly the capitals of these letters; a terminating zero never matches.
    const char* const word = "true";
    for (int i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != word[i])
            return false;
    return text[4] == '\0';
}

bool ParseInt(const char* text, std::size_t length, std::int32_t& value)
{
    if (!text)
        return false;
    // Hexadecimal needs at least one character after the prefix, no blanks or sign before it, and
    // nothing but digits up to `length`. The value wraps to 32 bits, so 0xFFFFFFFF gives -1.
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t result = 0;
        for (std::size_t k = 2; k < length; ++k) {
            const int digit = HexDigit(static_cast<unsigned char>(text[k]));
            if (digit < 0)
                return false;
            result = result * 16 + static_cast<std::uint32_t>(digit);
        }
        value = static_cast<std::int32_t>(result);
        return true;
    }
    // Decimal in the manner of strtol, but never past `length` bytes or a terminating zero.
    std::size_t k = 0;
    while (k < length && text[k] && IsCBlank(static_cast<unsigned char>(text[k])))
        ++k;
    bool negative = false;
    if (k < length && (text[k] == '+' || text[k] == '-')) {
        negative = text[k] == '-';
        ++k;
    }
    std::int64_t magnitude = 0;
    // The negative range reaches one further, so -2147483648 is accepted and 2147483648 is not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; k < length && text[k] >= '0' && text[k] <= '9'; ++k) {
        magnitude = magnitude * 10 + (text[k] - '0');
        // Tested after each digit, which keeps the 64-bit magnitude far from overflowing however
        // long the number is.
        if (magnitude > limit)
            return false;
    }
    // Reading stops at the first other character: "12px" gives 12, and a text without digits gives
    // 0, both with true. The negation is done in 64 bits because 2147483648 does not fit the
    // result type.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

namespace {

// A short plain decimal ("-12.75", "0.5", "300") read exactly: when its digits make an integer below 2^24 and at
// most ten of them follow the point, that integer and the power of ten are both exact floats, so one division
// gives the correctly rounded value, as from_chars would; digits that are all zero give a zero of the value's
// sign, as strtof does. False for everything else.
bool ParseShortDecimal(const char* text, float& value)
{
    static const float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const char* p = text;
    const bool negative = *p == '-';
    p += negative;
    std::uint32_t digits = 0;
    int count = 0;
    int fraction = 0;
    // Nine digits in all, before and after the point, are at most 999999999 and fit 32 bits.
    for (; *p >= '0' && *p <= '9' && count < 9; ++p, ++count)
        digits = digits * 10 + static_cast<std::uint32_t>(*p - '0');
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9' && count < 9; ++p, ++count, ++fraction)
            digits = digits * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    // More digits, an exponent or a hexadecimal form are left to the full readers.
    const char next = *p;
    if ((next >= '0' && next <= '9') || next == 'e' || next == 'E' || next == 'x' || next == 'X' || next == '.')
        return false;
    if (digits == 0 && count > 0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    // No digits at all, as with a leading blank or plus sign, also goes to the full reader.
    // "-12.75" arrives here as 1275 with two fraction digits and becomes 1275 / 100, negated
    // below.
    if (digits == 0 || digits >= (1u << 24) || fraction > 10)
        return false;
    // A whole number (most positions and angles are written so) is its digits: a division by one would give the
    // same float, but the division is the slowest step of the read.
    const float magnitude =
        fraction == 0 ? static_cast<float>(digits) : static_cast<float>(digits) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

// ParseFloat for what ParseShortDecimal leaves, apart so that the short case stays a leaf with no registers to save.
[[gnu::noinline]] bool ParseLongFloat(const char* text, float& value)
{
    // Plain decimals, nearly all that data files hold, go through from_chars: several times faster than strtof
    // and rounded alike. Everything else (blanks or "+" in front, hex, values that are 0, subnormal, out of range
    // or not finite) keeps strtof, with its own rules for those.
    float quick = 0.0f;
    const char* last = text + std::strlen(text);
    const std::from_chars_result read = std::from_chars(text, last, quick, std::chars_format::general);
    if (read.ec == std::errc() && std::isnormal(quick) && *read.ptr != 'x' && *read.ptr != 'X') {
        value = quick;
        return true;
    }
    // strtof sets errno on a range error but does not clear it on success, so an old value has to
    // be removed first.
    errno = 0;
    const float result = std::strtof(text, nullptr);
    if (errno == ERANGE)
        return false;
    // Text that holds no number makes strtof return 0, which is stored and reported as true.
    value = result;
    return true;
}

} // namespace

bool ParseFloat(const char* text, float& value)
{
    if (!text)
        return false;
    if (ParseShortDecimal(text, value))
        return true;
    return ParseLongFloat(text, value);
}

// Reads from the right, so the last digit is bit 0: "0110" gives 6. Spaces and dashes just group
// digits. Reading stops after 32 digits, and whatever stands before them is not looked at. Another
// character, or no digit at all, gives defaultMask and false.
bool ParseBitMask(const std::string& text, std::uint32_t& value, std::uint32_t defaultMask)
{
    std::uint32_t mask = 0;
    int bits = 0;
    for (std::size_t k = text.size(); k-- > 0 && bits < 32;) {
        const char c = text[k];
        if (c == '1') {
            mask |= 1u << bits;
            ++bits;
        } else if (c == '0') {
            ++bits;
        } else if (c != ' ' && c != '-') {
            value = defaultMask;
            return false;
        }
    }
    if (bits == 0) {
        value = defaultMask;
        return false;
    }
    value = mask;
    return true;
}

std::string EscapeXmlText(const char* bytes, std::size_t count)
{
    std::string out;
    if (!bytes)
        return out;
    std::string valid;
    valid.reserve(count);
    // Malformed sequences must be replaced before the loop, because utf8::unchecked::next does no
    // checks of its own.
    utf8::replace_invalid(bytes, bytes + count, std::back_inserter(valid), '?');
    out.reserve(valid.size());
    for (auto it = valid.begin(); it != valid.end();) {
        const std::uint32_t code = utf8::unchecked::next(it);
        switch (code) {
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // Control characters and all beyond 127 become decimal references, so the output is
            // pure ASCII: a newline gives &#10; and U+00E9 gives &#233;.
            if (code < 32 || code > 127)
                out += "&#" + std::to_string(code) + ";";
            else
                out += static_cast<char>(code);
        }
    }
    return out;
}

std::string EscapeXml(const char* text)
{
    return text ? EscapeXmlText(text, std::strlen(text)) : std::string();
}

// Encodes byte by byte, so a UTF-8 character takes one escape per byte: C3 A9 becomes %C3%A9 and a
// space %20. The percent sign is escaped as well, so encoding a text twice turns %20 into %2520.
std::string EncodeUrlText(const char* bytes, std::size_t count)
{
    static const std::string reserved = "$&+,/:;=?@ <>\"'#%{}|\\^~[]`";
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    if (!bytes)
        return out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (c >= 32 && c <= 127 && reserved.find(static_cast<char>(c)) == std::string::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string EncodeUrl(const std::string& text)
{
    return EncodeUrlText(text.data(), text.size());
}

// An empty function switches expansion off, and the functions without a lookup argument then
// return their text unchanged. Expansions already under way go on with the copy they took.
void SetTextReferenceLookup(TextLookup lookup)
{
    std::lock_guard<std::mutex> lock(gLookupMutex);
    gLookup = std::move(lookup);
}

namespace {
TextLookup CurrentLookup()
{
    // Returning a copy releases the lock before the lookup runs, so a lookup may itself expand
    // references or install another function without a deadlock.
    std::lock_guard<std::mutex> lock(gLookupMutex);
    return gLookup;
}
} // namespace

std::string ExpandTextReferences(const std::string& text)
{
    return ExpandReferences(text, CurrentLookup());
}

std::wstring ExpandWideTextReferences(const std::wstring& text)
{
    return ExpandReferences(text, CurrentLookup());
}

std::string ExpandTextReferences(const std::string& text, const TextLookup& lookup)
{
    return ExpandReferences(text, lookup);
}

// Uses the caller's lookup and touches neither the global one nor its mutex; TextStore passes its
// own lookup here to expand nested texts.
std::wstring ExpandWideTextReferences(const std::wstring& text, const TextLookup& lookup)
{
    return ExpandReferences(text, lookup);
}

} // namespace Nimbo
