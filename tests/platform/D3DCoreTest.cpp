// The translation core on a real OpenGL context in a window: render targets made before the first present get
// their storage on a helper thread that borrows the context, and the device takes the context back at its next
// call that needs it.
#include "platform/D3DCore.h"
#include "platform/GlContext.h"
#include "platform/SdlWindowService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Nimbo::Platform;

namespace {

constexpr unsigned kSide = 64;

class D3DCoreWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_windows.VideoAvailable())
            GTEST_SKIP() << "no display";
        m_window = m_windows.Create(L"core", 0, 0, int(kSide), int(kSide), WindowStyle::Borderless);
        ASSERT_NE(m_window, 0u);
        m_core = std::make_unique<D3DCore>(std::make_unique<SdlGlContext>());
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = params.BackBufferHeight = kSide;
        params.BackBufferFormat = D3D::FMT_X8R8G8B8;
        params.hDeviceWindow = m_window;
        params.Windowed = true;
        params.PresentationInterval = D3D::PRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(m_core->Create(params), D3D::OK);
    }
    void TearDown() override
    {
        m_core.reset();
        if (m_window)
            m_windows.Destroy(m_window);
    }

    std::shared_ptr<CoreTexture> NewTarget(unsigned width, unsigned height)
    {
        return m_core->NewTexture(width, height, D3D::USAGE_RENDERTARGET, D3D::FMT_A8R8G8B8, D3D::POOL_DEFAULT);
    }
    static std::shared_ptr<CoreSurface> LevelOf(const std::shared_ptr<CoreTexture>& texture)
    {
        auto surface = std::make_shared<CoreSurface>();
        surface->kind = CoreSurface::TextureLevel;
        surface->width = texture->width;
        surface->height = texture->height;
        surface->format = texture->format;
        surface->texture = texture;
        return surface;
    }
    // The target's pixels as 0xAARRGGBB words, rows downwards.
    std::vector<std::uint32_t> Read(const std::shared_ptr<CoreSurface>& target)
    {
        auto copy = D3DCore::NewSurface(CoreSurface::Offscreen, target->width, target->height, D3D::FMT_A8R8G8B8,
                                        D3D::POOL_DEFAULT);
        EXPECT_EQ(m_core->ReadRenderTarget(*target, *copy), D3D::OK);
        std::vector<std::uint32_t> pixels(copy->bytes.size() / 4);
        std::memcpy(pixels.data(), copy->bytes.data(), copy->bytes.size());
        return pixels;
    }

    SdlWindowService m_windows;
    WindowId m_window = 0;
    std::unique_ptr<D3DCore> m_core;
};

// Before the first present a new target is made on the helper while this thread goes on; the next call that
// needs OpenGL (here a viewport) finds it made, and the target is transparent black outside what is cleared.
TEST_F(D3DCoreWindow, ATargetMadeBeforeTheFirstPresentIsReadyAtTheNextCall)
{
    auto texture = NewTarget(kSide, kSide);
    ASSERT_TRUE(texture);
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    EXPECT_NE(texture->glName, 0u) << "made ahead, before any draw used it";
    EXPECT_NE(texture->framebuffer, 0u);

    const auto level = LevelOf(texture);
    ASSERT_EQ(m_core->SetRenderTarget(level), D3D::OK);
    viewport.Width = 40;
    viewport.Height = 24;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    ASSERT_EQ(m_core->Clear(D3D::CLEAR_TARGET, 0xFF336699u, 1.0f), D3D::OK);
    const auto pixels = Read(level);
    EXPECT_EQ(pixels[0], 0xFF336699u);
    EXPECT_EQ(pixels[23 * kSide + 39], 0xFF336699u);
    EXPECT_EQ(pixels[23 * kSide + 40], 0u) << "the rest stays transparent black";
    EXPECT_EQ(pixels[24 * kSide], 0u);
    EXPECT_EQ(pixels[kSide * kSide - 1], 0u);
}

// Once a frame was presented, the game draws at once: a new target is made by the draw that first needs it.
TEST_F(D3DCoreWindow, ATargetMadeAfterAPresentWaitsForItsFirstUse)
{
    ASSERT_EQ(m_core->Present(), D3D::OK);
    auto texture = NewTarget(32, 16);
    ASSERT_TRUE(texture);
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    EXPECT_EQ(texture->glName, 0u);
    const auto level = LevelOf(texture);
    ASSERT_EQ(m_core->SetRenderTarget(level), D3D::OK);
    EXPECT_NE(texture->framebuffer, 0u);
    for (std::uint32_t pixel : Read(level))
        ASSERT_EQ(pixel, 0u);
}

// Targets made one after the other, and a device that goes while its helper may still hold the context.
TEST_F(D3DCoreWindow, SeveralTargetsAndAnEarlyEndAreSafe)
{
    auto first = NewTarget(128, 128);
    auto second = NewTarget(16, 16);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(m_core->SetRenderTarget(LevelOf(second)), D3D::OK);
    for (std::uint32_t pixel : Read(LevelOf(first)))
        ASSERT_EQ(pixel, 0u);
    auto last = NewTarget(256, 256);
    ASSERT_TRUE(last);
    m_core.reset(); // joins the helper before the context goes
}

} // namespace
