// The demo particles, loaded from the generated data like the game loads them, drawn through the OpenGL back end
// and read back from the frame.
#include "Renderer/Graphics.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/PfxParticleSystem.h"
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
constexpr int H = 128;

class PfxParticleDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"particles", 0, 0, W, H, Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<GlWinRenderer>();
        system_.m_renderer = renderer_;
        resources_ = std::make_shared<ResourceManager>();
        system_.m_resourceManager = resources_;
        OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(NIMBO_BINARY_DIR, nullptr, false));
    }
    void TearDown() override
    {
        resources_.reset();
        system_.m_resourceManager.reset();
        if (renderer_)
            renderer_->Shutdown();
        system_.m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        PakFileSystemShutdown();
    }

    // Pixels of the rectangle brighter than the black background.
    int LitPixels(int left, int top, int right, int bottom)
    {
        std::vector<uint8_t> rgba(static_cast<std::size_t>((right - left) * (bottom - top) * 4));
        glReadPixels(left, H - bottom, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60;
        return lit;
    }

    TestSystem system_;
    Platform::SdlWindowService windows_;
    Platform::WindowId window_ = 0;
    std::shared_ptr<GlWinRenderer> renderer_;
    std::shared_ptr<ResourceManager> resources_;
};

TEST_F(PfxParticleDrawTest, FiredDemoParticlesShowOnTheFrame)
{
    // The tap burst is an XML archive, the sparkle a binary one in the 32-bit layout.
    ASSERT_TRUE(resources_->AddParticleSystem("PARTICLE_COMMON_GUI_TAP", "particles\\tap.xml"));
    ASSERT_TRUE(resources_->AddParticleSystem("PARTICLE_SPARKLE", "particles\\sparkle.xml"));
    auto tap = resources_->CreateParticleSystem("PARTICLE_COMMON_GUI_TAP");
    auto sparkle = resources_->CreateParticleSystem("PARTICLE_SPARKLE");
    ASSERT_TRUE(tap && sparkle);
    ASSERT_TRUE(tap->HasTexture()) << "the texture beside the description";
    EXPECT_EQ(tap->GetName(), "PARTICLE_COMMON_GUI_TAP");

    tap->FireAt(64.0f, 64.0f, 0.0f);
    sparkle->FireAt(192.0f, 64.0f, 0.0f);
    tap->Update(0.1f);
    sparkle->Update(0.5f);
    ASSERT_GT(tap->GetLiveCount(), 10);
    ASSERT_GT(sparkle->GetLiveCount(), 10);

    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->ClearColorBuffer();
    Graphics g;
    g.SetClipBounds(0, 0, W, H);
    tap->Render(g);
    sparkle->Render(g);
    EXPECT_GT(LitPixels(0, 0, W / 2, H), 100) << "the burst around its point";
    EXPECT_GT(LitPixels(W / 2, 0, W, H), 50) << "the sparkle around its point";
    EXPECT_EQ(LitPixels(120, 0, 136, 16), 0) << "nothing in the corner between them";
    ASSERT_TRUE(renderer_->EndFrame());

    // The burst ends and its particles die; the template itself never ran.
    tap->Update(2.0f);
    EXPECT_EQ(tap->GetLiveCount(), 0);
    EXPECT_EQ(tap->GetAge(), -2.0f);
    EXPECT_EQ(resources_->CreateParticleSystem("PARTICLE_COMMON_GUI_TAP")->GetLiveCount(), 0);
}

} // namespace
