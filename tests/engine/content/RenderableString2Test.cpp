/*
 * Checks how a text gets from a key or a direct string to lines, and from lines to drawn
 * positions. Setting the text or a new wrap width marks the layout dirty, Layout splits and
 * measures the lines, and Draw places them in the box with the font. GridFont has fixed metrics
 * and records each drawn line, so the expected numbers can be worked out by hand.
 */
#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/core/TestSystem.h"

#include "Renderer/Font.h"
#include "engine/content/RenderableString2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Nimbo::TRenderableString2;

namespace {

// Every character is 10 wide; lines are 20 high with 5 between them (advance 25); the baseline is 15 down.
class GridFont : public Nimbo::Font
{
public:
    GridFont()
    {
        ascent = 15;
        height = 20;
        lineSpacingOffset = 5;
    }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return 10.0f * static_cast<float>(text.size()); }
    // The matrix is not applied, so the recorded positions are those in the text's own space.
    void Draw(Nimbo::Graphics&, float x, float y, const Nimbo::Matrix3&, const std::wstring& text,
              const Nimbo::Color& colour) override
    {
        drawn.push_back({text, x, y, colour});
    }
    struct Drawn
    {
        std::wstring text;
        float x, y;
        Nimbo::Color colour;
    };
    std::vector<Drawn> drawn;
};

class RenderableString2Test : public testing::Test
{
protected:
    void SetUp() override
    {
        system_.m_application = app_;
        // The stored text holds a backslash and the letter n, not a line break; the text object
        // has to turn the pair into one.
        app_->AddLocalizedText("TWO_LINES", L"first\\nsecond");
    }
    TestSystem system_;
    std::shared_ptr<TestApplication> app_ = TestApplication::Create();
    GridFont font_;
    RecordingGraphics graphics_;
};

TEST_F(RenderableString2Test, KeysAreLocalisedAndUnescaped)
{
    TRenderableString2 text("TWO_LINES", &font_);
    EXPECT_EQ(text.GetWideText(), L"first\nsecond");
    EXPECT_TRUE(text.IsLayoutDirty());
    text.Layout();
    ASSERT_EQ(text.GetLines().size(), 2u);
    EXPECT_EQ(text.GetLines()[0], TRenderableString2::Line(L"first", 50.0f));
    EXPECT_EQ(text.GetLines()[1], TRenderableString2::Line(L"second", 60.0f));
    EXPECT_EQ(text.GetWidestLine(), 60.0f);
    // Two lines at the full advance of 25 each: the spacing after the last line counts too,
    // otherwise this would be 45.
    EXPECT_EQ(text.GetTextHeight(), 50.0f);

    // A key with no entry serves as its own text.
    text.SetText("NO_SUCH_KEY");
    EXPECT_EQ(text.GetWideText(), L"NO_SUCH_KEY");
    // Setting the text directly clears the key. The escaped backslash becomes one, and the two
    // spaces shrink to one.
    text.SetTextW(L"a\\\\b  c");
    EXPECT_EQ(text.GetTextKey(), "");
    EXPECT_EQ(text.GetWideText(), L"a\\b c");
}

TEST_F(RenderableString2Test, WrapsOnlyWithAPositiveWrapWidth)
{
    TRenderableString2 text("", &font_);
    text.SetTextW(L"one two three");
    text.Layout();
    EXPECT_EQ(text.GetLines().size(), 1u);
    text.SetWrapWidth(75.0f);
    EXPECT_TRUE(text.IsLayoutDirty());
    text.Layout();
    std::vector<std::wstring> lines;
    for (const auto& line : text.GetLines())
        lines.push_back(line.first);
    // Seven characters take 70 of the 75 allowed, while all thirteen would need 130. The space at
    // the break belongs to neither line.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one two", L"three"}));
    text.SetWrapWidth(75.0f);
    EXPECT_FALSE(text.IsLayoutDirty()) << "the same wrap width changes nothing";
}

// Where the first two lines land for each alignment, in a 100 x 60 box and in a box of size 0.
TEST_F(RenderableString2Test, LinesAreAlignedInTheBox)
{
    struct Case
    {
        float boxW, boxH;
        int hAlign, vAlign;
        float x0, x1, y0; // first line "ab" (20 wide), second "abcd" (40 wide); text height 50
    };
    // The box is centred on the origin. Horizontally -1, 0 and 1 mean left, centre and right;
    // vertically 1, 0 and 2 mean top, centre and bottom. Right and bottom in 100 x 60 give 50 - 20
    // = 30 and 30 - 50 = -20, plus 15 to the baseline. Unknown values start at the origin, and a
    // negative box counts as size 0.
    const Case cases[] = {
        {100, 60, -1, 1, -50, -50, -30 + 15},
        {100, 60, 0, 0, -10, -20, -25 + 15},
        {100, 60, 1, 2, 30, 10, -20 + 15},
        {100, 60, 7, 9, 0, 0, 15},
        {0, 0, -1, 1, 0, 0, 15},
        {0, 0, 0, 0, -10, -20, -25 + 15},
        {-5, -5, 1, 2, -20, -40, -50 + 15},
    };
    for (const Case& c : cases) {
        TRenderableString2 text("", &font_);
        text.SetTextW(L"ab\\nabcd");
        text.SetBoxSize(c.boxW, c.boxH);
        text.SetHAlign(c.hAlign);
        text.SetVAlign(c.vAlign);
        font_.drawn.clear();
        // Draw lays out a dirty text itself, so no call to Layout is needed first.
        text.Draw(graphics_, Nimbo::Matrix3());
        ASSERT_EQ(font_.drawn.size(), 2u);
        const std::string label = std::to_string(c.hAlign) + "/" + std::to_string(c.vAlign);
        EXPECT_FLOAT_EQ(font_.drawn[0].x, c.x0) << label;
        EXPECT_FLOAT_EQ(font_.drawn[1].x, c.x1) << label;
        EXPECT_FLOAT_EQ(font_.drawn[0].y, c.y0) << label;
        EXPECT_FLOAT_EQ(font_.drawn[1].y, c.y0 + 25) << label;
    }
}

TEST_F(RenderableString2Test, BoxChangesMoveLinesWithoutLayingThemOutAgain)
{
    TRenderableString2 text("", &font_);
    text.SetTextW(L"abc");
    text.Draw(graphics_, Nimbo::Matrix3());
    EXPECT_FALSE(text.IsLayoutDirty());
    text.SetBoxSize(100, 40);
    EXPECT_FALSE(text.IsLayoutDirty());
    font_.drawn.clear();
    text.Draw(graphics_, Nimbo::Matrix3());
    ASSERT_EQ(font_.drawn.size(), 1u);
    // The left edge of a box 100 wide, which shows that a text is aligned left unless told
    // otherwise.
    EXPECT_FLOAT_EQ(font_.drawn[0].x, -50);
}

TEST_F(RenderableString2Test, ColoursCombineAndMissingFontOrTextDrawsNothing)
{
    TRenderableString2 text("", &font_);
    text.SetTextW(L"x");
    text.SetColorRgba(255, 0, 0, 255);
    text.SetInheritedColor(Nimbo::Color(255, 255, 255, 51));
    text.Draw(graphics_, Nimbo::Matrix3());
    ASSERT_EQ(font_.drawn.size(), 1u);
    // Only the alpha is reduced, as 255 * 51 / 255 = 51.
    EXPECT_EQ(font_.drawn[0].colour, Nimbo::Color(255, 0, 0, 51));
    EXPECT_EQ(graphics_.GetFont(), &font_);

    TRenderableString2 empty("", &font_);
    // This one has text but no font to measure it with, so even an explicit Layout leaves it
    // without lines.
    TRenderableString2 fontless("TWO_LINES", nullptr);
    font_.drawn.clear();
    empty.Draw(graphics_, Nimbo::Matrix3());
    fontless.Draw(graphics_, Nimbo::Matrix3());
    fontless.Layout();
    EXPECT_TRUE(font_.drawn.empty());
    EXPECT_TRUE(fontless.GetLines().empty());

    auto copy = std::static_pointer_cast<TRenderableString2>(text.Clone());
    EXPECT_EQ(copy->GetWideText(), L"x");
    // The copy is never laid out here; its line came over from the original, which Draw had laid
    // out.
    EXPECT_EQ(copy->GetLines().size(), 1u);
}

} // namespace
