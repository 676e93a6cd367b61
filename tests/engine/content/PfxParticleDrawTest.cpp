// The demo particles, loaded from the generated data like the game loads them, drawn through the OpenGL back end
// and read back from the frame.
#include "Renderer/Graphics.h"
#include "engine/content/PfxParticleSystem.h"

#include "support/GlWindowTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

class PfxParticleDrawTest : public GlWindowTest
{
protected:
    PfxParticleDrawTest() : GlWindowTest(256, 128, L"particles") {}

    // Pixels of the rectangle brighter than the black background.
    int LitPixels(int left, int top, int right, int bottom)
    {
        const std::vector<uint8_t> rgba = ReadRgba(left, top, right - left, bottom - top);
        int lit = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60;
        return lit;
    }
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
