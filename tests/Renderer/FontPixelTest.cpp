// Text drawn by the generated demo font through the OpenGL back end, read back from the frame.
#include "Renderer/Graphics.h"
#include "Renderer/GuiGraphics.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/SimpleFont.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TestSystem.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

constexpr int W = 256;
constexpr int H = 64;

class FontPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"text", 0, 0, W, H, Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<GlWinRenderer>();
        system_.m_renderer = renderer_;
        system_.m_resourceManager = std::make_shared<ResourceManager>();
        OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(NIMBO_BINARY_DIR, nullptr, false));
    }
    void TearDown() override
    {
        font_.reset();
        system_.m_resourceManager.reset();
        if (renderer_)
            renderer_->Shutdown();
        system_.m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        PakFileSystemShutdown();
    }

    // The red channel of the pixel at (x, y), y downwards.
    int Level(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0];
    }
    int LitPixels(int left, int top, int right, int bottom)
    {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                lit += Level(x, y) > 128;
        return lit;
    }

    TestSystem system_;
    Platform::SdlWindowService windows_;
    Platform::WindowId window_ = 0;
    std::shared_ptr<GlWinRenderer> renderer_;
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
