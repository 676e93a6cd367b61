/*
 * Checks the engine's text helpers: conversion between encodings, trimming, splitting, wrapping,
 * number parsing, escaping and reference expansion. Most tests walk a table of inputs and expected
 * results, and where narrow and wide or counted and zero-terminated forms exist, one table often
 * serves both. Outputs are filled with a marker beforehand, to show whether a function clears or
 * leaves them. Latin-2 and float parsing are also compared with the C library's own answers. The
 * installed reference lookup is state shared by the whole process, so the test that sets it
 * removes it again.
 */
#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <string>
#include <vector>

using namespace Nimbo;

TEST(FormatText, FormatsWithoutCuttingLongResults)
{
    EXPECT_EQ(FormatText("%s=%d (%.2f)", "x", -7, 1.5), "x=-7 (1.50)");
    EXPECT_EQ(FormatText("%s", ""), "");
    // The result has 3001 characters, so formatting into a small fixed buffer would cut it and
    // lose the closing bar.
    const std::string big(3000, 'a');
    EXPECT_EQ(FormatText("%s|", big.c_str()), big + "|");
}

TEST(Utf8ToWide, DecodesLenientlyIntoSixteenBitUnits)
{
    // Malformed input is not refused. The bytes C3 29 join the low five bits of the first and the
    // low six of the second: 0xC0 plus 0x29 gives 0xE9. A sequence cut short by the end gives one
    // U+FFFD however many of its bytes are there.
    struct Case
    {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\x00E9"},
        {"\xE2\x82\xAC", L"\x20AC"},
        {"\xF0\x9F\x98\x80", L"\xF600"}, // U+1F600 keeps its low 16 bits
        {"\xA9", L"\x00A9"},             // stray continuation byte
        {"\xFF", L"\x00FF"},
        {"\xC3\x29", L"\x00E9"}, // continuation taken whatever its high bits
        {"a\xC3", L"a\xFFFD"},   // cut short by the end
        {"\xE2\x82", L"\xFFFD"},
        {"\xF0\x9F\x98", L"\xFFFD"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"ab\xC3\xA9" "cd", L"ab\x00E9" L"cd"}, // plain text before and after a decoded character
        {"abc\xE2\x82", L"abc\xFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
        // The C string form stops at the first zero, so it is compared with the same shortened
        // text: for "a\0b" both sides see just "a".
        EXPECT_EQ(Utf8CStrToWide(c.utf8.c_str()), Utf8ToWide(c.utf8.c_str())) << c.utf8;
    }
    EXPECT_EQ(Utf8CStrToWide(nullptr), L"");
}

TEST(WideToUtf8, EncodesEachUnitAndRoundTrips)
{
    // 07FF is the last unit that fits two bytes and 0800 the first that needs three. The lone
    // surrogate D800 is encoded like any other unit, and the lenient decoder brings it back.
    struct Case
    {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"a", "a"},
        {L"\x00E9", "\xC3\xA9"},
        {L"\x07FF", "\xDF\xBF"},
        {L"\x0800", "\xE0\xA0\x80"},
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {std::wstring(1, wchar_t(0xD800)), "\xED\xA0\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
}

// A folder may be named in any bytes: each comes back as it was, and valid UTF-8 widens to whole code points.
TEST(SystemPath, EveryFolderNameComesBackByteForByte)
{
    // A byte that is not part of valid UTF-8 becomes 0xDC00 plus the byte, so FC turns into DCFC.
    // Encoded surrogates must count as invalid too: if ED B3 BC were decoded, it would also give
    // DCFC and come back as the single byte FC. The overlong C0 AF would likewise turn into a
    // plain slash.
    struct Case
    {
        const char* label;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"ascii", "/home/u/.local", L"/home/u/.local"},
        {"two and three bytes", "/home/Zo\xC3\xAB/\xE2\x82\xAC", L"/home/Zo\u00EB/\u20AC"},
        {"beyond 16 bits", "/tmp/g\xF0\x9F\x8E\xAE", L"/tmp/g\U0001F3AE"},
        {"a stray byte", "/tmp/M\xFCrk", std::wstring(L"/tmp/M") + wchar_t(0xDCFC) + L"rk"},
        {"cut short", "/a\xE2\x82", std::wstring(L"/a") + wchar_t(0xDCE2) + wchar_t(0xDC82)},
        {"overlong", "\xC0\xAF", std::wstring() + wchar_t(0xDCC0) + wchar_t(0xDCAF)},
        {"encoded surrogate", "\xED\xA0\x80",
         std::wstring() + wchar_t(0xDCED) + wchar_t(0xDCA0) + wchar_t(0xDC80)},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         std::wstring() + wchar_t(0xDCF4) + wchar_t(0xDC90) + wchar_t(0xDC80) + wchar_t(0xDC80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Nimbo::SystemPathToWide(c.bytes), c.wide);
        // The way back matters most, since a folder whose name changed could not be opened again.
        EXPECT_EQ(Nimbo::WideToSystemPath(Nimbo::SystemPathToWide(c.bytes)), c.bytes);
    }
}

TEST(Latin2, MatchesTheSystemCodecForEveryByte)
{
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-2");
    // iconv_open reports failure with the value -1, not with null.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Starts at 1 because a zero byte would end the C string passed to the functions.
    for (int b = 1; b < 256; ++b) {
        char in[2] = {static_cast<char>(b), 0};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        // One byte of the zeroed buffer is held back, so the output stays terminated. iconv moves
        // the pointers and counts it is given, which is why they are set up afresh for each byte.
        size_t inLeft = 1, outLeft = sizeof(out) - 1;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(Latin2ToUtf8(in), std::string(out)) << b;
        EXPECT_EQ(Latin2ToWide(in), Utf8ToWide(out)) << b;
    }
    iconv_close(cd);
    // Two fixed characters keep the check from resting on the system codec alone.
    EXPECT_EQ(Latin2ToWide("\xB1\xA3"), L"\x0105\x0141");
    EXPECT_EQ(Latin2ToWide(nullptr), L"");
}

// Case is folded by character, not by byte, so two-byte letters change as well. Unlike WideToUtf8,
// which passes a surrogate through, this function replaces it.
TEST(ToLowerUtf8, LowersEveryCharacter)
{
    EXPECT_EQ(ToLowerUtf8("AbC-Z"), "abc-z");
    EXPECT_EQ(ToLowerUtf8("\xC3\x89\xC5\x81"), "\xC3\xA9\xC5\x82"); // É Ł
    EXPECT_EQ(ToLowerUtf8("\xD0\x96"), "\xD0\xB6");                 // Cyrillic Zhe
    EXPECT_EQ(ToLowerUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD");         // a surrogate code becomes U+FFFD
}

// The second argument is a set of single characters, not a word. Blanks inside the text stay, a
// text made up of set characters alone becomes empty, and an empty set removes nothing.
TEST(TrimText, RemovesSetCharactersFromBothEnds)
{
    EXPECT_EQ(TrimText(" \t a b \r\n", " \t\r\n"), "a b");
    EXPECT_EQ(TrimText(" \t\r\n", " \t\r\n"), "");
    EXPECT_EQ(TrimText("xxaxx", "x"), "a");
    EXPECT_EQ(TrimText("abc", ""), "abc");
    EXPECT_EQ(TrimWideText(L"  \x00E9  ", L" "), L"\x00E9");
}

TEST(SplitText, CutsAtEveryDelimiter)
{
    // Each delimiter ends a piece, so "a,b," has an empty third piece and "," gives two empty
    // ones. An empty text gives no piece at all, and with trimming a blank text counts as empty.
    // Several delimiters act as alternatives, not as a sequence.
    struct Case
    {
        std::string text, delimiters;
        bool trim;
        std::vector<std::string> pieces;
    } cases[] = {
        {" a , b ", ",", true, {"a", "b"}},
        {" a , b ", ",", false, {" a ", " b "}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,b,", ",", false, {"a", "b", ""}},
        {"a", ",", true, {"a"}},
        {"", ",", false, {}},
        {" \t ", ",", true, {}},
        {",", ",", false, {"", ""}},
        {"a;b,c", ";,", false, {"a", "b", "c"}},
        {" a ,\t, b\n", ",", true, {"a", "", "b"}},
        {"a  b", " ", true, {"a", "b"}}, // the blanks after a cut are trimmed away before the next cut
        {"a b", "", false, {"a b"}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards: results replace the contents of the vector and
        // are not added to them.
        std::vector<std::string> pieces{"stale"};
        SplitText(c.text, pieces, c.delimiters, c.trim);
        EXPECT_EQ(pieces, c.pieces) << '"' << c.text << "\" trim " << c.trim;

        // The wide form has to agree with the narrow one, so its expected pieces are made from the
        // same row.
        std::vector<std::wstring> widePieces{L"stale"}, expected;
        SplitWideText(Utf8ToWide(c.text), widePieces, Utf8ToWide(c.delimiters), c.trim);
        for (const auto& p : c.pieces)
            expected.push_back(Utf8ToWide(p));
        EXPECT_EQ(widePieces, expected) << '"' << c.text << "\" trim " << c.trim;
    }
}

TEST(WrapTextLines, BreaksAtSpacesLineFeedsAndWidth)
{
    // With characters 10 wide, "aa bb" measures 50 and fits in 55, while the next space would make
    // 60, so "cc" starts a new line. A word too long for a line is cut: six letters b leave five
    // on one line and one on the next. A final line feed adds no empty line, but leading ones do.
    struct Case
    {
        std::wstring text;
        float width;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"aaa bbb", 45, {L"aaa", L"bbb"}},
        {L"aaaa", 40, {L"aaa", L"a"}}, // reaching the width counts as too wide
        {L"aaaa", 41, {L"aaaa"}},
        {L"", 40, {}},
        {L"ab\ncd", 100, {L"ab", L"cd"}},
        {L"ab\n", 100, {L"ab"}},
        {L"\n\nx", 100, {L"", L"", L"x"}},
        {L"aa bb cc", 55, {L"aa bb", L"cc"}},
        {L"aa bbbbbb", 55, {L"aa", L"bbbbb", L"b"}},
        {L"aaaa ", 50, {L"aaaa"}}, // the space at a break belongs to neither line
        // A character alone reaching the width, or no room at all, still ends with one character per line.
        {L"abc", 10, {L"a", L"b", L"c"}},
        {L"abc", 5, {L"a", L"b", L"c"}},
        {L"a b", 0, {L"a", L" ", L"b"}},
        {L"ab", -1, {L"a", L"b"}},
    };
    // One fixed width for every character keeps the sums in the table simple.
    const auto tenWide = [](wchar_t) { return 10.0f; };
    for (const auto& c : cases) {
        std::vector<std::wstring> lines{L"stale"};
        WrapTextLines(lines, tenWide, c.text, c.width);
        EXPECT_EQ(lines, c.lines) << WideToUtf8(c.text) << " / " << c.width;
    }
    std::vector<std::wstring> lines{L"stale"};
    // Without a function to measure with there is nothing to lay out, but the old lines are still
    // removed.
    WrapTextLines(lines, CharWidthFunction(), L"abc", 100);
    EXPECT_TRUE(lines.empty());
}

TEST(UnescapeText, FoldsBackslashesLineFeedsAndDoubleSpaces)
{
    // Backslash pairs are taken from left to right and not looked at again, so two backslashes and
    // an n give a backslash and an n, not a line feed. Spaces fold in pairs: three become two and
    // four become two. A lone backslash or an unknown escape stays as it is.
    struct Case
    {
        std::wstring in, out;
    } cases[] = {
        {L"a\\nb", L"a\nb"}, {L"a\\Nb", L"a\nb"},  {L"a\\\\b", L"a\\b"}, {L"\\\\n", L"\\n"}, {L"a  b", L"a b"},
        {L"a   b", L"a  b"}, {L"a    b", L"a  b"}, {L"\\", L"\\"},       {L"\\x", L"\\x"},   {L"", L""},
        {L"a b c ", L"a b c "}, {L"ends  ", L"ends "},
    };
    for (const auto& c : cases) {
        // The function changes its argument, so it gets a copy and the row keeps its input for the
        // message.
        std::wstring text = c.in;
        UnescapeText(text);
        EXPECT_EQ(text, c.out) << WideToUtf8(c.in);
    }
}

TEST(ParseBool, AcceptsTrueFalseAndTheirBeginnings)
{
    // The given length must be a beginning of the word, in any case. The empty text begins "true"
    // and therefore succeeds with true, whereas "tr" with length 4 fails because the terminating
    // zero matches no letter. The digits 1 and 0 count only when alone.
    struct Case
    {
        const char* text;
        std::size_t length;
        bool ok, value;
    } cases[] = {
        {"TRUE", 4, true, true}, {"true", 4, true, true},   {"t", 1, true, true},    {"Tru", 3, true, true},
        {"1", 1, true, true},    {"False", 5, true, false}, {"f", 1, true, false},   {"0", 1, true, false},
        {"no", 2, false, false}, {"10", 2, false, false},   {"tr", 4, false, false}, {"truex", 5, false, false},
        {"", 0, true, true},     {"yes", 1, false, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite value shows both that success writes the output and that
        // failure does not.
        bool value = !c.value;
        EXPECT_EQ(ParseBool(c.text, c.length, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : !c.value) << c.text; // untouched on failure
    }
    bool value = true;
    EXPECT_FALSE(ParseBool(nullptr, 4, value));
}

// Stricter than ParseBool: the case of letters is ignored, but a shortened word, a leading blank
// or one extra character makes it false. There is no error result, so null is simply false.
TEST(IsWholeTrue, OnlyTheWholeWordOrOne)
{
    for (const char* yes : {"true", "TRUE", "tRuE", "1"})
        EXPECT_TRUE(IsWholeTrue(yes)) << yes;
    for (const char* no : {"", "t", "tru", "truex", " true", "10", "0", "false", "yes", "TRUE\x01"})
        EXPECT_FALSE(IsWholeTrue(no)) << no;
    EXPECT_FALSE(IsWholeTrue(nullptr));
}

TEST(ParseInt, ReadsHexAndBoundedDecimal)
{
    // Hex needs a digit after the prefix and fails on any other character within the length, while
    // decimal stops quietly at the first character that is no digit. That is why "12abc" gives 12
    // and "abc" gives 0, both as successes. Decimal values outside 32 bits fail; hex ones lose
    // their upper bits, so 0xFFFFFFFF reads as -1.
    struct Case
    {
        std::string text;
        std::size_t length;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"0x1A", 4, true, 26},
        {"0X1a", 4, true, 26},
        {"0x1G", 4, false, 0},
        {"0xFFFFFFFF", 10, true, -1},
        {"0x100000000", 11, true, 0}, // hex wraps in 32 bits
        {"0x", 2, true, 0},           // too short for hex: decimal reads the 0
        {"0x12", 6, false, 0},        // the terminating zero is not a hex digit
        {"12abc", 5, true, 12},
        {"  -42", 5, true, -42},
        {"+7", 2, true, 7},
        {"abc", 3, true, 0},
        {"", 0, true, 0},
        {"99999999999", 11, false, 0},
        {"2147483647", 10, true, 2147483647},
        {"-2147483648", 11, true, -2147483647 - 1},
        {"2147483648", 10, false, 0},
        {"12345", 2, true, 12}, // only `length` bytes are read
        {"99999999999", 3, true, 999},
        {"7", 100, true, 7},
    };
    for (const auto& c : cases) {
        // The marker 1234 is in no row's expected value, so a failed call that writes to the
        // output is noticed.
        std::int32_t value = 1234;
        EXPECT_EQ(ParseInt(c.text.c_str(), c.length, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 1234) << c.text;
    }
}

TEST(ParseFloat, ReadsTheLeadingNumber)
{
    // A text without a number succeeds with 0. A failure means the number is out of a float's
    // range, at either end: 1e39 is too large and 1e-50 too close to zero.
    struct Case
    {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f}, {" -2.25x", true, -2.25f}, {"abc", true, 0.0f},
        {"1e3", true, 1000}, {"1e39", false, 0},        {"1e-50", false, 0},
    };
    for (const auto& c : cases) {
        float value = 77.0f;
        EXPECT_EQ(ParseFloat(c.text, value), c.ok) << c.text;
        EXPECT_FLOAT_EQ(value, c.ok ? c.value : 77.0f) << c.text;
    }
}

TEST(ParseFloat, AgreesWithTheCLibraryOnEveryForm)
{
    // Plain decimals take a faster road than the rest; both must give strtof's value and its range verdict.
    const char* texts[] = {"0",
                           "-0",
                           "0.0",
                           "-0.000",
                           "0abc",
                           "000.",
                           "2.75",
                           "-2.75",
                           "12px",
                           ".5",
                           "5.",
                           "1e3",
                           "1.5e",
                           "1e-3",
                           "-1e-3",
                           "3.4e38",
                           "3.5e38",
                           "1e-38",
                           "1e-40",
                           "0x1A",
                           "0X10",
                           "0x1p3",
                           " 7",
                           "+7",
                           "\t-8.5",
                           "inf",
                           "-Infinity",
                           "nan",
                           "nan(12)",
                           "abc",
                           "",
                           "1,5",
                           "0.1",
                           "123456789012",
                           "0.30000000000000004",
                           "1e",
                           "-",
                           "99999999999999999999999999999999999999999"};
    for (const char* text : texts) {
        float ours = 42.0f;
        const bool ok = ParseFloat(text, ours);
        // strtof sets errno on a range error but does not reset it on success, so it is cleared
        // right before the call.
        errno = 0;
        const float theirs = std::strtof(text, nullptr);
        const bool theirsOk = errno != ERANGE;
        EXPECT_EQ(ok, theirsOk) << text;
        // On a range error only the verdict has to agree, not the value.
        if (!theirsOk)
            continue;
        // NaN may carry different bits, so it is only checked for being NaN. The others are
        // compared by bytes, which also tells -0 from 0 where == would not.
        if (std::isnan(theirs))
            EXPECT_TRUE(std::isnan(ours)) << text;
        else
            EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text << ": " << ours << " vs " << theirs;
    }
}

TEST(ParseFloat, ShortDecimalsRoundAsTheCLibraryDoes)
{
    // Short decimals are read by one exact division; every digit count and point position near the edges of that
    // road (seven to nine digits, up to ten after the point) must still give strtof's value to the bit.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 32 bits by design here. The low bits of such a generator repeat
    // after a few steps, so eight of them are dropped.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    char text[32];
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(next() % 9);
        // With three digits the result runs from -1 to 3: 0 gives ".123" and 3 gives "123.".
        const int point = static_cast<int>(next() % (digits + 2)) - 1; // -1: no point
        int length = 0;
        if (next() % 2)
            text[length++] = '-';
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text[length++] = '.';
            text[length++] = static_cast<char>('0' + next() % 10);
        }
        // The loop places a point only in front of a digit, so one after the last digit is added
        // here.
        if (point == digits)
            text[length++] = '.';
        text[length] = 0;
        float ours = 42.0f;
        // Nine digits at most cannot leave a float's range, so every text must parse. ASSERT ends
        // the test at the first mismatch instead of reporting thousands.
        ASSERT_TRUE(ParseFloat(text, ours)) << text;
        const float theirs = std::strtof(text, nullptr);
        ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text << ": " << ours << " vs " << theirs;
    }
}

TEST(ParseBitMask, ReadsBitsFromTheRight)
{
    // Blanks and dashes are skipped, so "1 0-1" reads as 101, which is 5. Any other character
    // among those examined, or no digit at all, fails. In the last row the 32 digits are used up
    // before the x is reached, so it does no harm.
    struct Case
    {
        std::string text;
        bool ok;
        std::uint32_t value;
    } cases[] = {
        {"0011", true, 3},
        {"1 0-1", true, 5},
        {"", false, 0xAB},
        {" - ", false, 0xAB},
        {"10a", false, 0xAB},
        {"a10", false, 0xAB},
        {std::string(32, '1'), true, 0xFFFFFFFFu},
        {"x" + std::string(32, '0') + "1", true, 1}, // only the last 32 digits are examined
    };
    for (const auto& c : cases) {
        std::uint32_t value = 0;
        // The third argument is the value written on failure, unlike ParseInt and ParseBool, which
        // leave the output as it was.
        EXPECT_EQ(ParseBitMask(c.text, value, 0xAB), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(EscapeXml, EscapesMarkupAndNonAsciiAndReplacesInvalidBytes)
{
    // Characters outside ASCII become decimal references to the whole code point: C3 A9 is U+00E9,
    // hence 233, and the four-byte one is 128512. Each broken sequence gives one question mark.
    // The literal with FF is split in two because the b after it would be read as another hex
    // digit.
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"a<b & \xC3\xA9", "a&lt;b &amp; &#233;"},
        {"\"'>", "&quot;&#39;&gt;"},
        {"tab\tnl\n", "tab&#9;nl&#10;"},
        {"\x7F", "\x7F"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        {"a\xFF"
         "b",
         "a?b"},
        {"a\xC3", "a?"}, // cut short by the end
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXmlText(c.in.data(), c.in.size()), c.out) << c.in;
        EXPECT_EQ(EscapeXml(c.in.c_str()), c.out) << c.in;
    }
    EXPECT_EQ(EscapeXml(nullptr), "");
}

TEST(EncodeUrl, PercentEncodesReservedControlAndHighBytes)
{
    // Encoding works byte by byte, so the two bytes of one accented letter give two escapes. A
    // blank becomes %20 and not a plus sign, and the tilde is encoded, while byte 7F passes
    // unchanged.
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"a b/\xC3\xA9", "a%20b%2F%C3%A9"},
        {"AZaz09-_.!*()", "AZaz09-_.!*()"},
        {"$&+,/:;=?@ <>\"'#%{}|\\^~[]`",
         "%24%26%2B%2C%2F%3A%3B%3D%3F%40%20%3C%3E%22%27%23%25%7B%7D%7C%5C%5E%7E%5B%5D%60"},
        {std::string("\0\n\x7F", 3), "%00%0A\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeUrl(c.in), c.out);
        // The length is given because one input starts with a zero byte, which a C string could
        // not carry.
        EXPECT_EQ(EncodeUrlText(c.in.data(), c.in.size()), c.out);
    }
}

TEST(ExpandTextReferences, ReplacesKnownKeysOnly)
{
    // Keys arrive as UTF-8 even when the text being expanded is wide.
    const TextLookup lookup = [](const std::string& key, std::wstring& text) {
        if (key == "NAME")
            text = L"w\x00F6rld";
        else if (key == "A")
            text = L"$(NAME)!";
        else if (key == "SELF")
            text = L"$(SELF)";
        else if (key == "\xC3\xA9")
            text = L"e";
        else
            return false;
        return true;
    };
    // The keys are gathered from the text as it came in and then replaced, so a text that refers
    // to itself is inserted once and does not loop. A key runs from the opening bracket to the
    // first closing one, blanks included, so " NAME" is not NAME. Unknown and unclosed references
    // stay.
    struct Case
    {
        std::wstring in, out;
    } cases[] = {
        {L"Hello $(NAME)", L"Hello w\x00F6rld"},
        {L"$(A) $(NAME)", L"w\x00F6rld! w\x00F6rld"}, // NAME is collected too, so the inserted one is replaced
        {L"$(A)", L"$(NAME)!"},                       // a reference only inside an inserted text stays
        {L"$(UNKNOWN) $(NAME)", L"$(UNKNOWN) w\x00F6rld"},
        {L"$(NAME", L"$(NAME"},
        {L"$($(NAME)", L"$($(NAME)"}, // the reference "$($(NAME)" has the unknown key "$(NAME"
        {L"$(SELF)", L"$(SELF)"},
        {L"$(\x00E9)", L"e"},
        {L"$( NAME)", L"$( NAME)"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandWideTextReferences(c.in, lookup), c.out) << WideToUtf8(c.in);
        EXPECT_EQ(ExpandTextReferences(WideToUtf8(c.in), lookup), WideToUtf8(c.out)) << WideToUtf8(c.in);
    }
}

TEST(ExpandTextReferences, UsesTheInstalledLookup)
{
    // No lookup is installed yet, so the reference stays as it is.
    EXPECT_EQ(ExpandTextReferences("x $(K)"), "x $(K)");
    // The text is filled in even for keys that are refused; $(J) staying in place below shows that
    // the result decides, not the text.
    SetTextReferenceLookup([](const std::string& key, std::wstring& text) {
        text = L"v";
        return key == "K";
    });
    EXPECT_EQ(ExpandTextReferences("x $(K)"), "x v");
    EXPECT_EQ(ExpandWideTextReferences(L"$(K)$(J)"), L"v$(J)");
    // Removed so that later tests in this process start without a lookup.
    SetTextReferenceLookup(nullptr);
    EXPECT_EQ(ExpandTextReferences("x $(K)"), "x $(K)");
}

namespace {
// The wrapping function needs nothing from a font but this one method, so a plain struct will do.
struct FixedFont
{
    float CharWidthOf(wchar_t c) const { return c == L'W' ? 20.0f : 10.0f; }
};
} // namespace

TEST(WrapTextLines, MeasuresWithAFont)
{
    std::vector<std::wstring> lines{L"stale"};
    // "WW" measures 40 and fits in 45, the space would make 50, so the line breaks there.
    WrapTextLines(lines, std::make_shared<FixedFont>(), L"WW aa", 45);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"WW", L"aa"}));
    lines = {L"stale"};
    // A null font clears the old lines and gives none, just like an empty width function.
    WrapTextLines(lines, std::shared_ptr<FixedFont>(), L"WW aa", 45);
    EXPECT_TRUE(lines.empty());
}

TEST(BoundedReaders, StayInsideUnterminatedInput)
{
    // Heap copies without a terminating zero: the sanitizer build reports any read past them.
    const auto bytes = [](const std::string& s) { return std::make_unique<char[]>(s.size()); };
    struct Case
    {
        // Each text tempts a reader to go on: digits and words that could continue, a bare sign,
        // and characters whose remaining bytes are not there.
        std::string text;
    } cases[] = {{"123"}, {"0x1F"}, {"true"}, {"\xC3"}, {"a\xE2\x82"}, {"-"}};
    for (const auto& c : cases) {
        auto buffer = bytes(c.text);
        std::copy(c.text.begin(), c.text.end(), buffer.get());
        std::int32_t number = 0;
        bool flag = false;
        // The results do not matter here, only that the calls stay within the given length.
        ParseInt(buffer.get(), c.text.size(), number);
        ParseBool(buffer.get(), c.text.size(), flag);
        EXPECT_FALSE(EscapeXmlText(buffer.get(), c.text.size()).empty()) << c.text;
        EXPECT_FALSE(EncodeUrlText(buffer.get(), c.text.size()).empty()) << c.text;
    }
    std::int32_t number = 0;
    auto digits = bytes("4242");
    std::copy_n("4242", 4, digits.get());
    // The value is checked as well, so stopping at the length must not cost the last digit.
    EXPECT_TRUE(ParseInt(digits.get(), 4, number));
    EXPECT_EQ(number, 4242);
}
