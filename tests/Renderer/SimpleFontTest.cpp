/*
 * Checks how a font is read from a text description plus a glyph image, how it measures text, and
 * which quads it sends to the renderer. The first fixture mounts a temporary folder and writes
 * each description there just before the load; the drawing fixture adds a loaded font and reads
 * the quads and calls that a recording renderer keeps. Because the image and the descriptions are
 * tiny, expected numbers can be worked out by hand from their lists. The last test does the same
 * with a generated font, comparing its measurements with the lists read straight from the file.
 */
#include "Renderer/SimpleFont.h"
#include "DrawingFixture.h"
#include "ImageTestTools.h"
#include "Renderer/Graphics.h"
#include "engine/core/Matrix3.h"
#include "engine/core/PakFileSystem.h"
#include "engine/ui/EditWidget.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace Nimbo;
using ImageTestTools::TempDir;

namespace {

// This closing part makes a description complete; tests with lists of their own append it so that
// a load can succeed. The image name 'Tiny' leads to the file fonts/_Tiny.png, which SetUp writes.
const char* const kLayer = "CreateLayer               Main;\n"
                           "LayerSetImage             Main 'Tiny';\n"
                           "LayerSetAscent            Main 12;\n"
                           "LayerSetAscentPadding     Main 1;\n"
                           "LayerSetLineSpacingOffset Main 3;\n"
                           "LayerSetPointSize         Main 14;\n";

// Five glyphs on a 64 x 32 image: A B _ ' and the double quote mark.
const std::string kTiny = std::string("Define CharList\n"
                                      "('A', 'B', '_', \"'\", '\"');\n"
                                      "\n"
                                      "Define WidthList\n"
                                      "(9, 8, 7, 3, 0x5);\n"
                                      "Define RectList\n"
                                      "((0, 0, 8, 12), (8, 0, 7, 12),\n"
                                      " (16, 0, 7, 2), (24, 0, 2, 4), (28, 0, 4, 4));\n"
                                      "Define OffsetList\n"
                                      "((0, 0), (1, 0), (0, 13), (0, 1), (0, 1));\n"
                                      "Define KerningPairs\n"
                                      "(AB);\n"
                                      "Define KerningValues\n"
                                      "(-1);\n\r\n") +
                          kLayer;

class SimpleFontTest : public DrawingFixture
{
protected:
    void SetUp() override
    {
        // The file system must be started before a folder can be mounted. The image and the
        // descriptions are written after the mount, so the tests count on the mounted folder
        // showing files added later.
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
        ASSERT_TRUE(ImageTestTools::Run({ImageTestTools::kConvert, "-size", "64x32", "xc:white", "-alpha", "set",
                                         "PNG32:" + (dir_ / "fonts/_Tiny.png")}));
    }
    void TearDown() override { PakFileSystemShutdown(); }

    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps CR and LF bytes just as the test wrote them, which the line break test
        // relies on. The stream is a temporary, so the file is flushed and closed at the end of
        // this statement, before a load opens it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    bool LoadText(SimpleFont& font, const std::string& text)
    {
        // The same file is overwritten each time, so one test can load several descriptions in
        // turn, even into one font.
        Write("fonts/Tiny.txt", text);
        return font.Load("FONT_TINY", "fonts/Tiny.txt");
    }

    TempDir dir_{};
    // Kept for its initializer, which makes the subfolder before SetUp writes into it. It must
    // stay declared after dir_, since members are initialized in the order of their declaration.
    bool made_ = std::filesystem::create_directories(dir_ / "fonts");
};

TEST_F(SimpleFontTest, ReadsEverySectionOfTheDescription)
{
    SimpleFont font;
    ASSERT_TRUE(LoadText(font, kTiny));
    EXPECT_EQ(font.GetAscent(), 12.0f);
    EXPECT_EQ(font.GetAscentPadding(), 1.0f);
    EXPECT_EQ(font.GetLineSpacingOffset(), 3.0f);
    EXPECT_EQ(font.GetPointSize(), 14);
    // Height is the lowest reach of the glyphs, offset plus height: "A" reaches 0 + 12 = 12 and
    // "_" reaches 13 + 2 = 15. The descent is then 15 - 12 = 3, and the line spacing 15 + 3 = 18.
    EXPECT_EQ(font.GetHeight(), 15.0f); // "_": offset 13 + height 2
    EXPECT_EQ(font.GetDescent(), 3.0f);
    EXPECT_EQ(font.GetLineSpacing(), 18.0f);
    EXPECT_EQ(font.GetLayerImageName(), "Tiny");
    ASSERT_TRUE(font.GetGlyphImage());
    EXPECT_EQ(font.GetGlyphImage()->GetWidth(), 64);
    const SimpleFont::Glyph* b = font.FindGlyph(L'B');
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 8);
    EXPECT_EQ(b->width, 7);
    EXPECT_EQ(b->offsetX, 1);
    EXPECT_EQ(font.CharWidthOf(L'\''), 3.0f);
    EXPECT_EQ(font.CharWidthOf(L'"'), 5.0f);
    // The sum is 9 + 8 + 7 + 7 = 31: the kerning value -1 for the pair AB does not enter the
    // width.
    EXPECT_EQ(font.StringWidth(L"AB_x"), 31.0f); // a character the font lacks measures as "_", its stand-in
    EXPECT_FALSE(font.HasChar(L'x'));
}

// Descriptions written on Windows end their lines in CR LF, some tools in CR alone, and some are UTF-16 with a
// byte-order mark: each reads as the same font (the kerning pairs end at a ';' before any of those line breaks,
// blanks after it aside).
TEST_F(SimpleFontTest, AnyLineBreakAndEncodingReadsTheSame)
{
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char c : kTiny)
            text += c == '\n' ? std::string(lineBreak) : std::string(1, c);
        // The kerning list becomes "(A;AB); \t" and a line break. The first ';' has a letter after
        // it and must not end the list; the second is followed by blanks and a break, and must.
        text.insert(text.find("(AB)") + 1, "A;");
        text.insert(text.find("AB);") + 4, " \t");
        std::string utf16 = "\xFF\xFE";
        // The text is plain ASCII, so a zero byte after each character makes little-endian UTF-16,
        // matching the mark FF FE. The braces matter: they build a string of two characters, where
        // parentheses would take c as a repeat count.
        for (char c : text)
            utf16 += std::string{c, '\0'};
        for (const std::string& bytes : {text, utf16}) {
            SCOPED_TRACE(testing::Message() << "line break " << testing::PrintToString(std::string(lineBreak))
                                            << (bytes.size() > text.size() ? ", UTF-16" : ", UTF-8"));
            SimpleFont font;
            ASSERT_TRUE(LoadText(font, bytes));
            EXPECT_EQ(font.GetAscent(), 12.0f);
            EXPECT_EQ(font.GetPointSize(), 14);
            EXPECT_EQ(font.StringWidth(L"AB_x"), 31.0f);
        }
    }
}

TEST_F(SimpleFontTest, BadDescriptionsFailAndLeaveTheFontEmpty)
{
    // A valid start for most cases, so that "A" has already been read when a later part fails. The
    // check for HasChar(L'A') then shows that a failed load drops what it had read, not merely
    // that nothing was read.
    const std::string list = "Define CharList\n('A');\n";
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"blank after a header", "Define CharList \n('A');\n" + std::string(kLayer)},
        {"unknown line", "Define Something\n" + std::string(kLayer)},
        {"list without bracket", "Define CharList\n'A';\n" + std::string(kLayer)},
        {"unterminated char list", "Define CharList\n('A', 'B'"},
        {"bad hexadecimal width", list + "Define WidthList\n(0xZZ);\n" + kLayer},
        {"empty width", list + "Define WidthList\n(9,,3);\n" + kLayer},
        {"width out of range", list + "Define WidthList\n(99999999999);\n" + kLayer},
        {"short rectangle", list + "Define RectList\n((0, 0, 8));\n" + kLayer},
        {"long offset", list + "Define OffsetList\n((0, 0, 8));\n" + kLayer},
        {"kerning never ends", list + "Define KerningPairs\n(AB)"},
        {"layer without ascent", list + "CreateLayer               Main;\nLayerSetImage Main 'Tiny';\n"},
        {"layer without image name", list + "CreateLayer               Main;\n"},
        {"glyph image missing", list + "CreateLayer               Main;\nLayerSetImage Main 'Nothing';\n"
                                       "LayerSetAscent Main 1;\nLayerSetAscentPadding Main 0;\n"
                                       "LineSpacingOffset Main 0;\nLayerSetPointSize Main 1;\n"},
    };
    for (const Case& c : cases) {
        SimpleFont font;
        EXPECT_FALSE(LoadText(font, c.text)) << c.what;
        EXPECT_FALSE(font.HasChar(L'A')) << c.what;
        EXPECT_FALSE(font.GetGlyphImage()) << c.what;
    }
    SimpleFont font;
    EXPECT_FALSE(font.Load("FONT_NONE", "fonts/missing.txt"));
}

TEST_F(SimpleFontTest, ListsLongerThanTheCharacterListAreCutOff)
{
    SimpleFont font;
    ASSERT_TRUE(LoadText(font, "Define CharList\n('A');\nDefine WidthList\n(4, 5, 6);\n"
                               "Define RectList\n((0, 0, 1, 1), (1, 1, 1, 1));\n"
                               "Define OffsetList\n((0, 0), (0, 0), (0, 0), (0, 0));\n" +
                                   std::string(kLayer)));
    // The first width, 4, belongs to "A"; 5 and 6 have no character to go to. The next check makes
    // sure that such surplus entries do not turn into a glyph with code 0.
    EXPECT_EQ(font.StringWidth(L"A"), 4.0f);
    EXPECT_FALSE(font.HasChar(0));
}

// A list that ends early leaves the last characters without width or place; the log says which list and how short.
TEST_F(SimpleFontTest, ListsShorterThanTheCharacterListAreNamedInTheLog)
{
    SimpleFont font;
    testing::internal::CaptureStderr();
    const bool loaded = LoadText(font, "Define CharList\n('A', 'B', 'C');\nDefine WidthList\n(4);\n"
                                       "Define RectList\n((0, 0, 1, 1), (1, 1, 1, 1));\n"
                                       "Define OffsetList\n((0, 0), (0, 0), (0, 0));\n" +
                                           std::string(kLayer));
    // The capture is ended before the load is asserted, because a failing ASSERT returns from the
    // test at once and would leave stderr redirected for the tests after it.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(font.StringWidth(L"A"), 4.0f);
    // The one width went to "A", so "B" measures 0. OffsetList has its three entries and so must
    // not be named in the log.
    EXPECT_EQ(font.CharWidthOf(L'B'), 0.0f);
    EXPECT_NE(log.find("WidthList has 1 entries for 3 characters"), std::string::npos) << log;
    EXPECT_NE(log.find("RectList has 2 entries for 3 characters"), std::string::npos) << log;
    EXPECT_EQ(log.find("OffsetList has"), std::string::npos) << log;
}

TEST_F(SimpleFontTest, UpperCaseMeasuresAsCapitals)
{
    SimpleFont font;
    font.SetUpperCase(true);
    ASSERT_TRUE(LoadText(font, kTiny));
    EXPECT_EQ(font.StringWidth(L"ab"), font.StringWidth(L"AB"));
    EXPECT_FALSE(font.HasChar(L'a'));
}

TEST_F(SimpleFontTest, CorrectedWidthsCoverTheGlyph)
{
    struct Case
    {
        // The glyph is 10 wide. Offset 2 reaches 2 + 10 = 12, past the width 9, so the width
        // becomes 12 + 1 = 13; offset 10 likewise gives 21. Offset 11 is too large to be corrected
        // and 9 stays, and a width of 14 already covers the reach of 12.
        int offsetX, width, expected;
    } cases[] = {{2, 9, 13}, {11, 9, 9}, {10, 9, 21}, {2, 14, 14}};
    for (const Case& c : cases) {
        SimpleFont font;
        font.SetCorrectCharWidths(true);
        font.SetCorrectionScale(2.0f, 1.0f);
        ASSERT_TRUE(LoadText(font, "Define CharList\n('A');\nDefine WidthList\n(" + std::to_string(c.width) +
                                       ");\nDefine RectList\n((0, 0, 10, 4));\nDefine OffsetList\n((" +
                                       std::to_string(c.offsetX) + ", 0));\n" + kLayer));
        // The horizontal scale of 2 is applied after the correction, so the first case measures 2
        // * 13 = 26.
        EXPECT_EQ(font.CharWidthOf(L'A'), 2.0f * float(c.expected)) << c.offsetX << " " << c.width;
    }
}

class SimpleFontDrawTest : public SimpleFontTest
{
protected:
    void SetUp() override
    {
        SimpleFontTest::SetUp();
        ASSERT_TRUE(LoadText(font_, kTiny));
        // Drops whatever the set-up recorded, so that the calls a test reads come from its own
        // draws.
        renderer_->calls.clear();
    }

    SimpleFont font_;
    Graphics g_;
};

TEST_F(SimpleFontDrawTest, PixelPathPlacesGlyphsOnWholePixels)
{
    renderer_->scale = NimboVector2(0.5f, 0.5f);
    renderer_->clip.Set(10, 20, 100, 200);
    g_.SetTranslation(40, 60);
    Matrix3 shift;
    shift.MakeTranslation(1, 2);
    font_.Draw(g_, 20, 30, shift, L"AB", Color(1, 2, 3, 3));
    ASSERT_EQ(renderer_->quads.size(), 2u);
    const ImageQuad& a = renderer_->quads[0];
    const ImageQuad& b = renderer_->quads[1];
    EXPECT_EQ(a.x, 31.0f); // (40 + 20 + 1) * 0.5 + 0.5, truncated
    EXPECT_EQ(a.y, 34.0f); // (60 + 30 + 2) * 0.5 + 0.5 = 46, minus the ascent 12
    // The glyph keeps its own size of 8 x 12 although the device scale is 0.5: only the position
    // is scaled. That is why the draw sets the scale to 1 and halves the clip to match, from 10 20
    // 100 200 to 5 10 50 100.
    EXPECT_EQ(a.width, 8.0f);
    EXPECT_EQ(a.height, 12.0f);
    // The advance of "A" is 9 and the offset of "B" is 1; the kerning value -1 is not applied here
    // either.
    EXPECT_EQ(b.x, 31.0f + 9.0f + 1.0f);
    EXPECT_FLOAT_EQ(b.u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(b.vHeight, 12.0f / 32.0f);
    // Alpha sits in the top byte, followed by red, green and blue.
    EXPECT_EQ(a.colour, 0x03010203u);
    // The device scale and clip are changed around the draw only; the context keeps its translation.
    EXPECT_EQ(
        renderer_->Only({"scale", "clip", "quads"}),
        (std::vector<std::string>{"scale 1 1", "clip 5 10 50 100", "quads 2", "scale 0.5 0.5", "clip 10 20 100 200"}));
    EXPECT_EQ(g_.GetTranslationX(), 40.0f);
    EXPECT_FALSE(g_.linearFilter);
    EXPECT_TRUE(g_.reservedFlag);
}

TEST_F(SimpleFontDrawTest, ScaledPathTransformsEachGlyph)
{
    font_.SetFiltering(true);
    font_.SetCorrectionScale(2.0f, 0.5f);
    g_.SetTranslation(100, 0);
    font_.Draw(g_, 10, 50, Matrix3(), L"AB", Color(255, 255, 255));
    ASSERT_EQ(renderer_->transformedQuads.size(), 2u);
    const TransformedImageQuad& a = renderer_->transformedQuads[0];
    const TransformedImageQuad& b = renderer_->transformedQuads[1];
    EXPECT_EQ(a.width, 16.0f);
    EXPECT_EQ(a.height, 6.0f);
    // The transform places the centre of the glyph: 100 from the context, 10 from the draw, and 8
    // as half of the scaled width 16.
    EXPECT_EQ(a.transform.m[6], 100.0f + 10.0f + 8.0f);
    // The ascent 12 is scaled to 6 and taken off the baseline 50, then half of the scaled height 6
    // is added to reach the centre.
    EXPECT_EQ(a.transform.m[7], 50.0f - 6.0f + 3.0f);
    // For "B" everything measured in glyph units is doubled: offset 1 gives 2, the advance 9 of
    // "A" gives 18, and half of the width 14 is 7.
    EXPECT_EQ(b.transform.m[6], 100.0f + 2.0f + 10.0f + 18.0f + 7.0f);
    EXPECT_TRUE(g_.linearFilter);
}

TEST_F(SimpleFontDrawTest, NearlyInvisibleTextIsNotDrawn)
{
    font_.Draw(g_, 0, 20, Matrix3(), L"A", Color(0, 0, 0, 2));
    EXPECT_TRUE(renderer_->Only({"quads"}).empty());
    font_.Draw(g_, 0, 20, Matrix3(), L"A", Color(0, 0, 0, 3));
    // The calls were still empty after the draw with alpha 2, so this single one comes from alpha
    // 3, the lowest alpha drawn here.
    EXPECT_EQ(renderer_->Only({"quads"}).size(), 1u);
}

TEST_F(SimpleFontDrawTest, MissingCharactersDrawAsUnderscoreFromACopy)
{
    const std::wstring text = L"AxB";
    // Measured before its first draw as it is drawn, so that a text laid out then keeps its lines and its centre.
    EXPECT_EQ(font_.StringWidth(text), 9.0f + 7.0f + 8.0f);
    font_.Draw(g_, 0, 20, Matrix3(), text, Color());
    EXPECT_EQ(text, L"AxB");
    ASSERT_EQ(renderer_->quads.size(), 3u);
    EXPECT_FLOAT_EQ(renderer_->quads[1].u, 16.0f / 64.0f);                        // the "_" glyph
    EXPECT_EQ(renderer_->quads[2].x - renderer_->quads[0].x, 9.0f + 7.0f + 1.0f); // B's own offset is 1
    // The draw has entered "_" under the code of "x", so HasChar now says yes while the width
    // stays the same. Code that must know whether a character is really in the font has to ask
    // HasOwnGlyph.
    EXPECT_TRUE(font_.HasChar(L'x'));
    EXPECT_EQ(font_.StringWidth(text), 9.0f + 7.0f + 8.0f);

    // The stand-in is no glyph of the character's own: a text field does not take it in.
    EXPECT_FALSE(font_.HasOwnGlyph(L'x'));
    EXPECT_TRUE(font_.HasOwnGlyph(L'A'));
    EditWidget field{1, nullptr};
    field.SetFont(&font_, nullptr);
    for (wchar_t c : std::wstring(L"AxB"))
        field.OnChar(static_cast<char16_t>(c));
    EXPECT_EQ(field.GetText(), L"AB");
}

TEST_F(SimpleFontDrawTest, WithoutUnderscoreTheSmallestCharacterStandsInAtOnce)
{
    SimpleFont font;
    ASSERT_TRUE(LoadText(font, "Define CharList\n('B', 'A');\nDefine WidthList\n(8, 9);\n"
                               "Define RectList\n((8, 0, 7, 12), (0, 0, 8, 12));\n" +
                                   std::string(kLayer)));
    // The length 3 is given because a string made from the bare literal would end at the zero and
    // lose the "B".
    font.Draw(g_, 0, 20, Matrix3(), std::wstring(L"x\0B", 3), Color());
    ASSERT_EQ(renderer_->quads.size(), 2u); // the zero is skipped
    EXPECT_EQ(renderer_->quads[0].u, 0.0f); // "A", the smallest code
    // "B" starts after the advance 9 of "A", which stands in for "x". This description has no
    // OffsetList, so nothing is added as it was with the tiny font.
    EXPECT_EQ(renderer_->quads[1].x, 9.0f);
}

// Advances as large as a description can write, or a text placed far off the screen, move the pen on without
// wrapping round to the other side.
TEST_F(SimpleFontDrawTest, HugeAdvancesAndPositionsKeepThePenGoingOneWay)
{
    SimpleFont font;
    ASSERT_TRUE(LoadText(font, "Define CharList\n('A');\nDefine WidthList\n(2147483647);\n"
                               "Define RectList\n((0, 0, 8, 12));\nDefine OffsetList\n((2147483647, 0));\n" +
                                   std::string(kLayer)));
    struct Case
    {
        float x;
        // The glyph offset adds 2147483647 to the start. From -3e9 that would give about -0.85e9,
        // but the bound asks for about 1.15e9, so a far start has to be limited to -1e9 or higher.
        // At 3e9 the bound also leaves room for a limit at 1e9.
        float firstAtLeast;
    } cases[] = {{0.0f, 2147483647.0f}, {3e9f, 1e9f}, {-3e9f, -1e9f + 2147483647.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The renderer collects quads over all draws; without this, the indices below would still
        // point at the first case.
        renderer_->quads.clear();
        font.Draw(g_, c.x, 20, Matrix3(), L"AAA", Color());
        ASSERT_EQ(renderer_->quads.size(), 3u);
        EXPECT_GE(renderer_->quads[0].x, c.firstAtLeast);
        EXPECT_GT(renderer_->quads[1].x, renderer_->quads[0].x);
        EXPECT_GT(renderer_->quads[2].x, renderer_->quads[1].x);
    }
}

// Glyphs looked up by an earlier draw (a stand-in among them) must not outlive a load of another description.
TEST_F(SimpleFontDrawTest, ALoadAfterDrawingDrawsTheNewGlyphs)
{
    // This draw looks up "A" at u = 0 and lets "_" stand in for "x". The description loaded next
    // swaps the places of the glyphs and has no "_", so a lookup kept from here would show up in
    // both quads.
    font_.Draw(g_, 0, 20, Matrix3(), L"Ax", Color());
    ASSERT_TRUE(LoadText(font_, "Define CharList\n('A', 'B');\nDefine WidthList\n(9, 8);\n"
                                "Define RectList\n((8, 0, 7, 12), (0, 0, 8, 12));\n" +
                                    std::string(kLayer)));
    renderer_->quads.clear();
    font_.Draw(g_, 0, 20, Matrix3(), L"Ax", Color());
    ASSERT_EQ(renderer_->quads.size(), 2u);
    EXPECT_FLOAT_EQ(renderer_->quads[0].u, 8.0f / 64.0f); // "A" where the new description puts it
    EXPECT_FLOAT_EQ(renderer_->quads[1].u, 8.0f / 64.0f); // "x" now stands in with "A", the smallest code
    EXPECT_EQ(renderer_->quads[0].width, 7.0f);
}

// The font the demo data ships, as the build generated it.
TEST(GeneratedFont, LoadsAndMeasuresAsItsDescriptionSays)
{
    TestSystem system;
    system.m_renderer = std::make_shared<RecordingRenderer>();
    system.m_resourceManager = std::make_shared<ResourceManager>();
    ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
    ASSERT_TRUE(PakMount(NIMBO_BINARY_DIR, nullptr, false));
    SimpleFont font;
    const bool loaded = font.Load("FONT_DEFAULT", "fonts/Sans18.txt");
    // Shut down before the load is asserted, so that a failed load does not leave the file system
    // running for later tests.
    PakFileSystemShutdown();
    ASSERT_TRUE(loaded);

    // The character and width lists read here on their own, as two plain lines of the file.
    std::ifstream in(std::string(NIMBO_BINARY_DIR) + "/fonts/Sans18.txt");
    std::string header, chars, widths, line;
    // The header variable holds the line before the current one, so a list is picked up when its
    // "Define" line has just gone by. This needs each of the two lists to stand on a single line.
    while (std::getline(in, line)) {
        if (header == "Define CharList")
            chars = line;
        if (header == "Define WidthList")
            widths = line;
        header = line;
    }
    std::map<wchar_t, int> expected;
    // Converted first because the loop below steps by characters, and a letter such as "Ż" takes
    // more than one byte in UTF-8.
    std::wstring wideChars = Utf8ToWide(chars);
    std::istringstream numbers(widths.substr(1));
    // Each entry, quote, character, quote, comma and blank, takes five places, and index 0 is the
    // opening bracket. The first character is thus at index 2 and the next at 7. The bound stops
    // the loop at the closing ");".
    for (size_t i = 1; i + 2 < wideChars.size(); i += 5) {
        int width = 0;
        char comma = 0;
        numbers >> width >> comma;
        expected[wideChars[i + 1]] = width;
    }
    // Guards the parsing above: with few or no entries read, the comparison below would prove
    // little.
    ASSERT_GT(expected.size(), 150u);
    const std::wstring sample = L"Żółć, \"Hello\" 42!_'";
    float sum = 0.0f;
    for (wchar_t c : sample) {
        ASSERT_TRUE(font.HasChar(c)) << int(c);
        sum += float(expected[c]);
    }
    EXPECT_EQ(font.StringWidth(sample), sum);
    EXPECT_GT(sum, 100.0f);
    EXPECT_GE(font.GetHeight(), font.GetAscent());
    EXPECT_EQ(font.GetPointSize(), 18);
}

} // namespace
