// A borderless window with the OpenGL back end, a resource manager and the build folder mounted: the common
// ground of the tests that draw for real and read the frame back. Without a display the test is skipped.
#pragma once

#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TestSystem.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class GlWindowTest : public testing::Test
{
protected:
    GlWindowTest(int width, int height, const wchar_t* title) : W(width), H(height), title_(title) {}

    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(title_, 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<Nimbo::GlWinRenderer>();
        system_.m_renderer = renderer_;
        system_.m_resourceManager = resources_;
        Nimbo::OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(Nimbo::PakFileSystemInit("nimbo_tests"));
        mounted_ = true;
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, false));
    }

    // Tests that hold images, fonts or scenes drop them first and then call this.
    void TearDown() override
    {
        system_.m_resourceManager.reset();
        resources_.reset();
        if (renderer_)
            renderer_->Shutdown();
        system_.m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        if (mounted_)
            Nimbo::PakFileSystemShutdown();
    }

    // The frame's pixel at (x, y), y downwards, as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
    }

    // The RGBA bytes of a rectangle (top-left corner, y downwards), rows bottom-up as OpenGL gives them.
    std::vector<uint8_t> ReadRgba(int x, int y, int w, int h) const
    {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        glReadPixels(x, H - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    const int W;
    const int H;
    TestSystem system_;
    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer_;
    std::shared_ptr<Nimbo::ResourceManager> resources_ = std::make_shared<Nimbo::ResourceManager>();

private:
    const wchar_t* title_;
    bool mounted_ = false;
};
