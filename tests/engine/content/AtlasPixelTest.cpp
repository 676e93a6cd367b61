// The demo data's atlas through the OpenGL back end: every picture placed in the atlas (also the turned one)
// reads back and draws as its own file does.
#include "Renderer/Graphics.h"
#include "Renderer/Image.h"

#include "support/GlWindowTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Nimbo;

namespace {

class AtlasPixelTest : public GlWindowTest
{
protected:
    AtlasPixelTest() : GlWindowTest(256, 128, L"atlas") {}

    static std::vector<uint32_t> Bits(Image& image)
    {
        std::vector<uint32_t> bits(size_t(image.width) * image.height);
        EXPECT_TRUE(image.GetBits(bits.data(), int(bits.size() * 4)));
        return bits;
    }
    std::vector<uint32_t> Frame(int x, int y, int w, int h)
    {
        std::vector<uint32_t> pixels(size_t(w) * h);
        glReadPixels(x, H - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(AtlasPixelTest, EveryAtlasPictureEqualsItsOwnFile)
{
    for (const char* manifest : {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                 "properties/ResourceManifest_platform_images.xml"})
        ASSERT_TRUE(resources_->LoadManifest(manifest));
    resources_->SetAtlasFolder("properties/atlases");
    resources_->SetAtlasImageFolder("properties/atlases/textures");
    ASSERT_TRUE(resources_->LoadAtlases("TitleScreen"));

    std::vector<std::string> placed;
    bool sawTurned = false;
    for (const auto& entry : resources_->GetImageTable()) {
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
        std::shared_ptr<Image> fromAtlas = resources_->GetImage(id);
        ASSERT_NE(fromAtlas, nullptr);
        ASSERT_TRUE(fromAtlas->inAtlas);
        std::shared_ptr<Image> own = renderer_->CreateImage();
        const std::string path = resources_->GetImageTable().at(id)->path;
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
