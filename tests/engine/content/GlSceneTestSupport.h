#pragma once
// Scenes drawn through the OpenGL back end in a window of the virtual screen's size, with the demo data's
// manifests (pictures and fonts) loaded; frame pixels are read back as 0xRRGGBB.

#include "Renderer/Graphics.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TestSystem.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class GlSceneTest : public testing::Test
{
protected:
    static constexpr int W = 1024;
    static constexpr int H = 768;

    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"scene", 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<Nimbo::GlWinRenderer>();
        system_.m_renderer = renderer_;
        system_.m_resourceManager = manager_;
        Nimbo::OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(Nimbo::PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, false));
        for (const char* manifest : {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml"})
            ASSERT_TRUE(manager_->LoadManifest(manifest));
    }
    void TearDown() override
    {
        scene_.reset();
        system_.m_resourceManager.reset();
        manager_.reset();
        if (renderer_)
            renderer_->Shutdown();
        system_.m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        Nimbo::PakFileSystemShutdown();
    }

    // The frame's pixel as 0xRRGGBB.
    static uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
    }

    // Begins a frame and draws the scene into it; the caller reads pixels, then ends the frame.
    void DrawScene()
    {
        ASSERT_TRUE(renderer_->BeginFrame());
        Nimbo::Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene_->Draw(g);
    }
    // One whole frame of the scene.
    void DrawFrame()
    {
        DrawScene();
        ASSERT_TRUE(renderer_->EndFrame());
    }

    TestSystem system_;
    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer_;
    std::shared_ptr<Nimbo::ResourceManager> manager_ = std::make_shared<Nimbo::ResourceManager>();
    std::shared_ptr<Nimbo::Scene> scene_ = Nimbo::Scene::Create();
};
