#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

using namespace Nimbo;

TEST(FormatText, FormatsWithoutCuttingLongResults)
{
    EXPECT_EQ(FormatText("%s=%d (%.2f)", "x", -7, 1.5), "x=-7 (1.50)");
    EXPECT_EQ(FormatText("%s", ""), "");
    const std::string big(3000, 'a');
    EXPECT_EQ(FormatText("%s|", big.c_str()), big + "|");
}

TEST(Utf8ToWide, DecodesLenientlyIntoSixteenBitUnits)
{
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8CStrToWide(c.utf8.c_str()), Utf8ToWide(c.utf8.c_str())) << c.utf8;
    }
    EXPECT_EQ(Utf8CStrToWide(nullptr), L"");
}

TEST(WideToUtf8, EncodesEachUnitAndRoundTrips)
{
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

TEST(Latin2, MatchesTheSystemCodecForEveryByte)
{
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-2");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 1; b < 256; ++b) {
        char in[2] = {static_cast<char>(b), 0};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof(out) - 1;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(Latin2ToUtf8(in), std::string(out)) << b;
        EXPECT_EQ(Latin2ToWide(in), Utf8ToWide(out)) << b;
    }
    iconv_close(cd);
    EXPECT_EQ(Latin2ToWide("\xB1\xA3"), L"\x0105\x0141");
    EXPECT_EQ(Latin2ToWide(nullptr), L"");
}

TEST(ToLowerUtf8, LowersEveryCharacter)
{
    EXPECT_EQ(ToLowerUtf8("AbC-Z"), "abc-z");
    EXPECT_EQ(ToLowerUtf8("\xC3\x89\xC5\x81"), "\xC3\xA9\xC5\x82"); // É Ł
    EXPECT_EQ(ToLowerUtf8("\xD0\x96"), "\xD0\xB6");                 // Cyrillic Zhe
    EXPECT_EQ(ToLowerUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD");         // a surrogate code becomes U+FFFD
}
