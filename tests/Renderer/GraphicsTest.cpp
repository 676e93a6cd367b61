#include "Renderer/Graphics.h"
#include "DrawingFixture.h"
#include "Renderer/Font.h"
#include "engine/core/Matrix3.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

using Calls = std::vector<std::string>;

// A font of fixed metrics that records what it was asked to draw.
class StubFont : public Font
{
public:
    StubFont() { ascent = 10; }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return 8.0f * float(text.size()); }
    void Draw(Graphics&, float x, float y, const Matrix3& transform, const std::wstring& text, const Color& c) override
    {
        draws.push_back(FormatText("%g %g %g %s %08x", x, y, transform.m[6], WideToUtf8(text).c_str(), c.ToArgb()));
    }
    std::vector<std::string> draws;
};

class GraphicsTest : public DrawingFixture
{
protected:
    Graphics g_;
};

TEST_F(GraphicsTest, DrawModeChoosesBlendFactors)
{
    struct Case
    {
        uint32_t mode;
        int source, destination;
    } cases[] = {
        {0, 4, 5}, {1, 4, 1}, {2, 4, 5}, {0xFF010500u, 1, 5}, {0xFF010501u, 4, 5}, {0xFF020300u, 2, 3},
    };
    for (const Case& c : cases) {
        renderer_->calls.clear();
        g_.SetDrawMode(int(c.mode));
        EXPECT_EQ(g_.blendSource, c.source) << std::hex << c.mode;
        EXPECT_EQ(g_.blendDestination, c.destination) << std::hex << c.mode;
        EXPECT_EQ(renderer_->calls, Calls{FormatText("blend %d %d", c.source, c.destination)});
    }
}

TEST_F(GraphicsTest, DefaultsCoverTheVirtualScreen)
{
    EXPECT_EQ(g_.GetClipRect().width, 1024.0f);
    EXPECT_EQ(g_.GetClipRect().height, 768.0f);
    EXPECT_EQ(g_.color, Color(0, 0, 0, 255));
    EXPECT_EQ(g_.wrapMode, 1);
    EXPECT_TRUE(g_.linearFilter && g_.imageBlending);
    EXPECT_FALSE(g_.pixelSnap || g_.reservedFlag);
}

TEST_F(GraphicsTest, PrimitivesApplyTranslationAndColour)
{
    g_.SetTranslation(10, 20);
    g_.SetColor(Color(1, 2, 3, 4));
    g_.FillRect(0, 0, 30, 40);
    g_.DrawRect(1, 2, 3, 4);
    g_.DrawLine(1, 2, 3, 4);
    g_.SetColor(Color(1, 2, 3, 0));
    g_.FillRect(0, 0, 30, 40); // invisible: nothing
    g_.DrawRect(1, 2, 3, 4);   // nothing
    g_.DrawLine(5, 6, 7, 8);   // lines are drawn whatever the alpha
    EXPECT_EQ(renderer_->calls, (Calls{"fill at 25 40 size 30 40 04010203", "rect 11 22 3 4 04010203",
                                       "line 11 22 13 24 04010203", "line 15 26 17 28 00010203"}));
}

TEST_F(GraphicsTest, ImagesCarryColourBlendAndSourceRectangle)
{
    auto image = renderer_->CreateImage();
    g_.SetTranslation(5, 5);
    g_.SetColor(Color(255, 0, 0, 128));
    g_.SetImageBlending(false);
    g_.DrawImage(image, 1, 2);
    g_.DrawImage(nullptr, 1, 2);
    Matrix3 turn;
    g_.DrawImageTransformed(image, turn, 1, 2);
    g_.DrawImageTransformedSrc(image, turn, TRect(3, 4, 16, 8), 0, 0);
    EXPECT_EQ(renderer_->calls,
              (Calls{"image 6 7 flags 24 80ff0000 blend 0", "image at 6 7 flags 24 80ff0000 src 0 0 0 0",
                     "image at 5 5 flags 2f 80ff0000 src 3 4 16 8"}));
}

TEST_F(GraphicsTest, QuadListsMoveByTheTranslation)
{
    auto image = renderer_->CreateImage();
    ImageQuad quads[2];
    quads[1].x = 3;
    TransformedImageQuad moved[1];
    g_.DrawImageQuads(image, quads, 2);
    EXPECT_EQ(renderer_->quads[1].x, 3.0f);
    g_.SetTranslation(10, 20);
    g_.DrawImageQuads(image, quads, 2);
    EXPECT_EQ(renderer_->quads[1].x, 13.0f);
    EXPECT_EQ(renderer_->quads[1].y, 20.0f);
    g_.DrawTransformedImageQuads(image, moved, 1);
    EXPECT_EQ(renderer_->transformedQuads[0].transform.m[6], 10.0f);
    EXPECT_EQ(renderer_->transformedQuads[0].transform.m[7], 20.0f);
}

TEST_F(GraphicsTest, PopStateRestoresAndReappliesInOrder)
{
    g_.PopState(); // empty stack: nothing at all
    EXPECT_TRUE(renderer_->calls.empty());

    g_.SetClipBounds(1, 2, 3, 4);
    g_.PushState();
    g_.SetTranslation(7, 8);
    g_.SetColor(Color(9, 9, 9));
    g_.SetDrawMode(1);
    g_.SetWrapMode(0);
    g_.SetLinearFilter(false);
    g_.SetPixelSnap(true);
    g_.SetClipBounds(0, 0, 10, 10);
    renderer_->calls.clear();
    g_.PopState();
    EXPECT_EQ(g_.GetTranslationX(), 0.0f);
    EXPECT_EQ(g_.color, Color());
    EXPECT_EQ(g_.SavedStateCount(), 0u);
    EXPECT_EQ(renderer_->calls,
              (Calls{"clip 1 2 3 4", "blend 4 5", "addressU 1", "addressV 1", "mag 2", "min 2", "snap 0"}));
}

TEST_F(GraphicsTest, ClipRectIntersectsWithTheTranslatedRectangle)
{
    struct Case
    {
        TRect rect;
        TRect expected;
    } cases[] = {
        {{0, 0, 50, 50}, {10, 10, 40, 40}},
        {{20, 20, 500, 500}, {20, 20, 80, 80}},
        {{200, 200, 10, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Graphics g;
        g.SetClipBounds(10, 10, 90, 90);
        g.SetTranslation(0, 0);
        g.ClipRect(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        const TRect got = g.GetClipRect();
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
    Graphics moved;
    moved.SetTranslation(100, 100);
    moved.ClipRect(0, 0, 10, 10);
    EXPECT_EQ(moved.GetClipRect().x, 100.0f);
}

TEST_F(GraphicsTest, StringsAreJustifiedAndClipped)
{
    StubFont font;
    g_.SetFont(&font);
    g_.SetColor(Color(1, 2, 3));
    g_.SetTranslation(100, 0);
    g_.DrawString(L"abcd", 50, 40, 0); // width 32: centred
    g_.DrawString(L"abcd", 50, 40, 1); // right-aligned
    g_.DrawString(L"abcd", 50, 40, -1);
    g_.DrawString(L"abcd", 50, 5000, -1); // far below the clip rectangle
    g_.DrawString(L"abcd", -132, 40, -1); // ends exactly at the clip's left edge: touching is outside
    Matrix3 shift;
    shift.MakeTranslation(0, 4000);
    g_.DrawString(L"abcd", 50, 40, -1, &shift); // the transform moves the box away
    EXPECT_EQ(font.draws,
              (std::vector<std::string>{"34 40 0 abcd ff010203", "18 40 0 abcd ff010203", "50 40 0 abcd ff010203"}));
    g_.SetFont(nullptr);
    g_.DrawString(L"abcd", 50, 40, -1); // no font: nothing
    EXPECT_EQ(font.draws.size(), 3u);
}

TEST_F(GraphicsTest, CopiesTakeTheStateButNotTheStack)
{
    g_.SetTranslation(3, 4);
    g_.PushState();
    auto copy = g_.Clone();
    EXPECT_EQ(copy->GetTranslationX(), 3.0f);
    EXPECT_EQ(copy->SavedStateCount(), 0u);
}

TEST(GraphicsWithoutRenderer, OnlyTheStateChanges)
{
    Graphics g;
    g.SetDrawMode(1);
    g.FillRect(0, 0, 1, 1);
    g.PushState();
    g.SetClipBounds(1, 1, 1, 1);
    g.PopState();
    EXPECT_EQ(g.blendDestination, 1);
    EXPECT_EQ(g.GetClipRect().width, 1024.0f);
}

} // namespace
