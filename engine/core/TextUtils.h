#pragma once
// Text helpers used throughout the engine: formatting, UTF-8 / wide / Latin-2 conversion, trimming, splitting,
// word wrapping, parsing, XML and URL escaping, and "$(key)" expansion.
//
// Narrow text is UTF-8. Wide text holds one 16-bit unit per character (no surrogate pairs); it is stored in
// std::wstring, whose wchar_t is wider here, so the conversions cut code points to 16 bits explicitly.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Nimbo {

// printf-style formatting; the result is never truncated.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Lenient UTF-8 decoding: never fails; stray bytes stand for their own value, a sequence cut short by the end
// of the input becomes U+FFFD, and each character keeps only its low 16 bits.
std::wstring Utf8ToWide(const std::string& text);
// As Utf8ToWide, for a whole file of markup: a byte that leads a sequence whose following bytes are not all
// continuation bytes stands for its own value (its Latin-1 character), so that a stray byte in a hand-edited value
// never takes the markup after it along.
std::wstring Utf8FileTextToWide(const std::string& text);
std::wstring Utf8CStrToWide(const char* text);
// Each 16-bit unit is encoded by itself (surrogate units included), so Utf8ToWide(WideToUtf8(w)) == w. A wider
// value (only a literal in our own code can hold one) is written as a four-byte sequence.
std::string WideToUtf8(const std::wstring& text);
// The system's paths (the folders the environment names, the executable's, the current one) are bytes, as a
// rule UTF-8. They are read whole: valid UTF-8 gives whole code points, beyond 16 bits too, and each byte that is
// not part of valid UTF-8 gives U+DC00 + that byte (a lone low surrogate, which no text holds). WideToSystemPath
// gives back the same bytes, so a folder named in any way is found again.
std::wstring SystemPathToWide(const std::string& path);
std::string WideToSystemPath(const std::wstring& path);
// Valid UTF-8 as it is; each byte that is not part of valid UTF-8 becomes the Latin-1 character of its value, as a
// byte stood for itself in the narrow texts of the Windows C locale. Valid UTF-8 comes out of every text.
std::string Utf8WithStrayBytesAsLatin1(const std::string& text);
std::wstring Latin2ToWide(const char* text);
std::string Latin2ToUtf8(const char* text);
std::string ToLowerUtf8(const std::string& text);

std::string TrimText(const std::string& text, const std::string& set);
std::wstring TrimWideText(const std::wstring& text, const std::wstring& set);
// Cuts the text at every character of the delimiter set. With trim, the whole text and every piece lose their
// leading and trailing " \t\r\n". An empty (trimmed) text gives no pieces; a trailing delimiter gives an empty
// last piece.
void SplitText(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiters, bool trim);
void SplitWideText(const std::wstring& text, std::vector<std::wstring>& pieces, const std::wstring& delimiters,
                   bool trim);

// Breaks text into lines narrower than maxWidth, after the last space before the limit and at line feeds.
// A line broken for width holds at least one character, so the wrap ends for any width.
using CharWidthFunction = std::function<float(wchar_t)>;
void WrapTextLines(std::vector<std::wstring>& lines, const CharWidthFunction& charWidth, const std::wstring& text,
                   float maxWidth);
// The same with a font (any pointer to a type with CharWidthOf, such as std::shared_ptr<Font>); an empty
// pointer gives no lines.
template <typename FontPointer, typename = decltype(std::declval<FontPointer>()->CharWidthOf(wchar_t()))>
void WrapTextLines(std::vector<std::wstring>& lines, const FontPointer& font, const std::wstring& text, float maxWidth)
{
    if (!font) {
        lines.clear();
        return;
    }
    WrapTextLines(
        lines, [&font](wchar_t c) { return static_cast<float>(font->CharWidthOf(c)); }, text, maxWidth);
}
// "\\" becomes "\", "\n" / "\N" a line feed, and each pair of spaces loses one space.
void UnescapeText(std::wstring& text);

// The parsers read at most `length` bytes (and stop at a terminating zero); the output is written only on
// success.
bool ParseBool(const char* text, std::size_t length, bool& value);
bool ParseInt(const char* text, std::size_t length, std::int32_t& value);
// True for the whole text "true" or "1" in any case; false for anything else, null included.
bool IsWholeTrue(const char* text);
bool ParseFloat(const char* text, float& value);
// A string of "0" and "1" (blanks and "-" skipped), last character = bit 0. On failure value = defaultMask.
bool ParseBitMask(const std::string& text, std::uint32_t& value, std::uint32_t defaultMask);

std::string EscapeXmlText(const char* bytes, std::size_t count);
std::string EscapeXml(const char* text);
std::string EncodeUrlText(const char* bytes, std::size_t count);
std::string EncodeUrl(const std::string& text);

// Looks up a localised text by key; false when the key is unknown.
using TextLookup = std::function<bool(const std::string& key, std::wstring& text)>;
// The application installs its localised-text lookup here; without one every key counts as unknown.
void SetTextReferenceLookup(TextLookup lookup);
std::string ExpandTextReferences(const std::string& text);
std::wstring ExpandWideTextReferences(const std::wstring& text);
std::string ExpandTextReferences(const std::string& text, const TextLookup& lookup);
std::wstring ExpandWideTextReferences(const std::wstring& text, const TextLookup& lookup);

} // namespace Nimbo
