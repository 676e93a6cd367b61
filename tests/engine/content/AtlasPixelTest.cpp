// The demo data's atlas through the OpenGL back end: every picture placed in the atlas (also the turned one)
// reads back and draws as its own file does.
#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TestSystem.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Nimbo;

namespace {

constexpr int W = 256;
constexpr int H = 128;

class AtlasPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"atlas", 0, 0, W, H, Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<GlWinRenderer>();
        system_.m_renderer = renderer_;
        system_.m_resourceManager = manager_;
        OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(NIMBO_BINARY_DIR, nullptr, false));
    }
    void TearDown() override
    {
        system_.m_resourceManager.reset();
        manager_.reset();
        if (renderer_)
            renderer_->Shutdown();
        system_.m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        PakFileSystemShutdown();
    }

    static std::vector<uint32_t> Bits(Image& image)
    {
        std::vector<uint32_t> bits(size_t(image.width) * image.height);
        EXPECT_TRUE(image.GetBits(bits.data(), int(bits.size() * 4)));
        return bits;
    }
    static std::vector<uint32_t> Frame(int x, int y, int w, int h)
    {
        std::vector<uint32_t> pixels(size_t(w) * h);
        glReadPixels(x, H - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    TestSystem system_;
    Platform::SdlWindowService windows_;
    Platform::WindowId window_ = 0;
    std::shared_ptr<GlWinRenderer> renderer_;
    std::shared_ptr<ResourceManager> manager_ = std::make_shared<ResourceManager>();
};

TEST_F(AtlasPixelTest, EveryAtlasPictureEqualsItsOwnFile)
{
    for (const char* manifest : {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                 "properties/ResourceManifest_platform_images.xml"})
        ASSERT_TRUE(manager_->LoadManifest(manifest));
    manager_->SetAtlasFolder("properties/atlases");
    manager_->SetAtlasImageFolder("properties/atlases/textures");
    ASSERT_TRUE(manager_->LoadAtlases("TitleScreen"));

    std::vector<std::string> placed;
    bool sawTurned = false;
    for (const auto& entry : manager_->GetImageTable()) {
        const auto& record = static_cast<const ResourceManager::ImageRes&>(*entry.second);
        if (record.atlasInfo) {
            placed.push_back(record.id);
            sawTurned = sawTurned || record.atlasInfo->rotated;
        }
    }
    ASSERT_GE(placed.size(), 3u);
    EXPECT_TRUE(sawTurned);

    for (const std::string& id : placed) {
        SCOPED_TRACE(id);
        std::shared_ptr<Image> fromAtlas = manager_->GetImage(id);
        ASSERT_NE(fromAtlas, nullptr);
        ASSERT_TRUE(fromAtlas->inAtlas);
        std::shared_ptr<Image> own = renderer_->CreateImage();
        const std::string path = manager_->GetImageTable().at(id)->path;
        ASSERT_TRUE(own->LoadFile(path, std::string()));
        ASSERT_EQ(fromAtlas->width, own->width);
        ASSERT_EQ(fromAtlas->height, own->height);
        EXPECT_EQ(Bits(*fromAtlas), Bits(*own));

        // Drawn side by side at whole pixels, both give the same frame pixels.
        ASSERT_LE(own->width * 2, W);
        ASSERT_LE(own->height, H);
        ASSERT_TRUE(renderer_->BeginFrame());
        Graphics g;
        g.SetClipBounds(0, 0, W, H);
        g.DrawImage(fromAtlas, 0, 0);
        g.DrawImage(own, float(W / 2), 0);
        EXPECT_EQ(Frame(0, 0, own->width, own->height), Frame(W / 2, 0, own->width, own->height));
        ASSERT_TRUE(renderer_->EndFrame());
    }
}

} // namespace
