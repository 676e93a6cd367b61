// Text drawn by the generated demo font through the OpenGL back end, read back from the frame.
#include "Renderer/Graphics.h"
#include "Renderer/GuiGraphics.h"
#include "Renderer/SimpleFont.h"

#include "support/GlWindowTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

class FontPixelTest : public GlWindowTest
{
protected:
    FontPixelTest() : GlWindowTest(256, 64, L"text") {}
    void TearDown() override
    {
        font_.reset();
        GlWindowTest::TearDown();
    }

    // The red channel of the pixel at (x, y), y downwards.
    int Level(int x, int y) const { return int(Pixel(x, y) >> 16); }
    int LitPixels(int left, int top, int right, int bottom)
    {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                lit += Level(x, y) > 128;
        return lit;
    }

    std::unique_ptr<SimpleFont> font_ = std::make_unique<SimpleFont>();
};

TEST_F(FontPixelTest, ImmediateAndRecordedTextShowTheSamePixels)
{
    ASSERT_TRUE(font_->Load("FONT_DEFAULT", "fonts/Sans18.txt"));
    const std::wstring text = L"Hał!";
    const int width = int(font_->StringWidth(text));
    const int ascent = int(font_->GetAscent());
    const int baseline = 30;

    ASSERT_TRUE(renderer_->BeginFrame());
    Graphics g;
    g.SetClipBounds(0, 0, W, H);
    g.SetFont(font_.get());
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 10, float(baseline), -1);

    GuiGraphics* gui = GetGuiGraphics(g);
    gui->DrawString(text, 130, float(baseline), -1);
    EXPECT_EQ(LitPixels(120, 0, W, H), 0) << "recorded text must not reach the frame before the replay";
    gui->Replay();

    const int lit = LitPixels(10, baseline - ascent, 10 + width, baseline + 6);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(LitPixels(0, 0, W, baseline - ascent - 1), 0) << "nothing above the line";
    EXPECT_EQ(LitPixels(10 + width + 2, 0, 120, H), 0) << "nothing past the text";
    for (int y = baseline - ascent; y < baseline + 6; ++y)
        for (int x = 10; x < 10 + width; ++x)
            ASSERT_EQ(Level(x, y), Level(x + 120, y)) << x << "," << y;
    ASSERT_TRUE(renderer_->EndFrame());
}

} // namespace
