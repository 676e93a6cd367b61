// The demo data's atlas through the OpenGL back end: every picture placed in the atlas (also the turned one)
// reads back and draws as its own file does.
#include "Renderer/Graphics.h"
#include "Renderer/Image.h"

#include "support/GlWindowTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Nimbo;

namespace {

// A colour none of the demo pictures holds.
constexpr uint32_t kBackground = 0xFF7F00FFu;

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
    // The pixels of a rectangle of a picture (rows of width words), as 0xAARRGGBB.
    static std::vector<uint32_t> Region(const std::vector<uint32_t>& bits, int width, int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        for (int row = y; row < y + h; ++row)
            out.insert(out.end(), bits.begin() + size_t(row) * width + x, bits.begin() + size_t(row) * width + x + w);
        return out;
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

    std::shared_ptr<Image> target = renderer_->CreateImage();
    ASSERT_TRUE(target->CreateRenderTarget(W, H, 0));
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

        // Drawn side by side at whole pixels into a render target over a background that is in neither picture,
        // then read back once the frame has ended, both give the same pixels, and the pictures show.
        ASSERT_LE(own->width * 2, W);
        ASSERT_LE(own->height, H);
        ASSERT_TRUE(renderer_->SetRenderTarget(target.get()));
        ASSERT_TRUE(renderer_->BeginFrame());
        renderer_->FillRect(0, 0, float(W), float(H), kBackground);
        Graphics g;
        g.SetClipBounds(0, 0, W, H);
        g.DrawImage(fromAtlas, 0, 0);
        g.DrawImage(own, float(W / 2), 0);
        ASSERT_TRUE(renderer_->EndFrame());
        ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));
        const std::vector<uint32_t> frame = Bits(*target);
        const std::vector<uint32_t> left = Region(frame, W, 0, 0, own->width, own->height);
        const std::vector<uint32_t> right = Region(frame, W, W / 2, 0, own->width, own->height);
        EXPECT_EQ(left, right);
        size_t shown = 0;
        for (uint32_t pixel : left)
            shown += (pixel | 0xFF000000u) != kBackground;
        EXPECT_GT(shown, left.size() / 4) << "the picture covers little of its rectangle";
    }
}

} // namespace
