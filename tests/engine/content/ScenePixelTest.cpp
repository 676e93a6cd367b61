// The demo scene drawn through the OpenGL back end: pixels at positions worked out from the scene file's own
// numbers (clip positions, alignment, sizes, colours, variant masks, imports, merges).
#include "Renderer/Graphics.h"
#include "engine/content/Scene.h"

#include "support/GlWindowTest.h"
#include "tests/support/DemoManifestsTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Nimbo;

namespace {

class ScenePixelTest : public GlWindowTest
{
protected:
    ScenePixelTest() : GlWindowTest(1024, 768, L"scene") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources_));
    }
    void TearDown() override
    {
        scene_.reset();
        GlWindowTest::TearDown();
    }

    void DrawScene()
    {
        ASSERT_TRUE(renderer_->BeginFrame());
        Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene_->Draw(g);
    }

    std::shared_ptr<Scene> scene_ = Scene::Create();
};

TEST_F(ScenePixelTest, TheDemoSceneDrawsWhereItsNumbersSay)
{
    ASSERT_TRUE(scene_->Load("properties/scenes/demo.xml")) << scene_->GetLoadMessage();
    DrawScene();
    struct Case
    {
        const char* what;
        int x, y;
        uint32_t rgb;
    } cases[] = {
        // Backdrop: 1024 x 768 from the top-left corner; the mac-only white cover is not built.
        {"backdrop", 5, 5, 0x102030},
        // Panel at (100, 100); Red left/top aligned, 200 x 100.
        {"red inside", 101, 101, 0xFF0000},
        {"red far corner", 298, 198, 0xFF0000},
        {"red ends", 302, 150, 0x102030},
        // Blue centred at (100 + 300, 100 + 50), 60 x 40.
        {"blue", 400, 150, 0x0000FF},
        {"blue edge", 428, 168, 0x0000FF},
        {"past blue", 433, 150, 0x102030},
        // Button picture left/top at (500, 100), 96 x 32, filled (40, 90, 160).
        {"button", 580, 125, 0x285AA0},
        // White in a green-coloured clip at (700, 100) multiplies to green.
        {"tinted", 700, 100, 0x00FF00},
        // Imported badge plate (gold, 40 x 20) at (600, 300).
        {"badge", 600, 300, 0xFFD700},
        {"badge scaled twice", 735, 300, 0xFFD700},
        // Right/bottom screen alignment: (1024 - 40, 768 - 40), 20 x 20.
        {"corner", 984, 728, 0x00FF00},
        // Centre of the screen, x scale 2: 20 wide and 10 high.
        {"centre", 512, 384, 0xFF00FF},
        {"centre scaled in x", 520, 384, 0xFF00FF},
        {"centre not in y", 512, 391, 0x102030},
        // desktop without mac: built for pc, at (500, 600).
        {"desktop only", 500, 600, 0x00FFFF},
        // Stage 1 (group 10) at (300, 600), drawn while the scene shows every variant.
        {"stage 1", 300, 600, 0xFF8000},
        // Merged strips below the clip at (0, 400): Yellow left aligned from x 50, Purple from x 200.
        {"merged yellow", 100, 400, 0xFFFF00},
        {"merged purple", 250, 400, 0x8000FF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y), c.rgb) << c.what;
    ASSERT_TRUE(renderer_->EndFrame());

    // Variant mask 1: stage 1 (group 10, mask 2) goes; the yellow strip (group 1) and the purple one stay.
    scene_->SetVariantMask(1u);
    DrawScene();
    EXPECT_EQ(Pixel(300, 600), 0x102030u) << "stage 1 hidden";
    EXPECT_EQ(Pixel(100, 400), 0xFFFF00u) << "merged strip of group 1";
    EXPECT_EQ(Pixel(250, 400), 0x8000FFu);
    ASSERT_TRUE(renderer_->EndFrame());
    scene_->SetVariantMask(2u);
    DrawScene();
    EXPECT_EQ(Pixel(300, 600), 0xFF8000u) << "stage 1 shown";
    EXPECT_EQ(Pixel(100, 400), 0x102030u) << "the merged clip follows this scene's mask";
    ASSERT_TRUE(renderer_->EndFrame());
}

} // namespace
