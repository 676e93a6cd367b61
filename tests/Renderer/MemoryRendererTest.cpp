#include "Renderer/MemoryRenderer.h"
#include "ImageTestTools.h"
#include "Renderer/ImageDecoders.h"
#include "engine/core/PakFileSystem.h"
#include "engine/ui/ImageHitMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

class MemoryRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
        // The rose with its alpha rising from left to right.
        ASSERT_TRUE(ImageTestTools::Run(Concat(Concat({kConvert}, kRoseWithAlpha), {"PNG32:" + (dir_ / "rose.png")})));
    }
    void TearDown() override { PakFileSystemShutdown(); }

    static std::vector<uint32_t> Bits(Image& image)
    {
        std::vector<uint32_t> bits(size_t(image.width) * size_t(image.height));
        if (!image.GetBits(bits.data(), int(bits.size() * 4)))
            bits.clear();
        return bits;
    }
    static std::vector<int> Alpha(const std::vector<uint32_t>& words)
    {
        std::vector<int> alpha;
        for (uint32_t word : words)
            alpha.push_back(int(word >> 24));
        return alpha;
    }

    MemoryRenderer renderer_;
    TempDir dir_;
};

// What a hit map needs of a picture: its size and its alpha, as ImageMagick reads them.
TEST_F(MemoryRendererTest, PicturesKeepTheirSizeAndAlpha)
{
    const auto image = renderer_.CreateImage();
    ASSERT_TRUE(image->LoadFile("rose.png", ""));
    EXPECT_EQ(70, image->GetWidth());
    EXPECT_EQ(46, image->GetHeight());
    int w = 0, h = 0;
    ASSERT_TRUE(image->GetLoadedSize(w, h));
    const auto bits = Bits(*image);
    ASSERT_EQ(size_t(70 * 46), bits.size());
    EXPECT_EQ(Alpha(MagickPixels(dir_ / "rose.png")), Alpha(bits));

    cImageHitMap map;
    ASSERT_TRUE(map.BuildFromImage(image.get()));
    EXPECT_TRUE(map.HitTestAt(66.0f, 20.0f, 128));
    EXPECT_FALSE(map.HitTestAt(3.0f, 20.0f, 128));

    // A file that does not decode stands in with the common pattern, which is opaque.
    const auto broken = renderer_.CreateImage();
    EXPECT_FALSE(broken->LoadFile("missing.png", ""));
    EXPECT_EQ(Image::kFallbackSide, broken->GetWidth());
    EXPECT_EQ(std::vector<int>(size_t(Image::kFallbackSide * Image::kFallbackSide), 255), Alpha(Bits(*broken)));
}

// A picture's alpha is decoded when it is first read: its hit map is the one its decoded pixels give, even once the
// file is gone, and a picture whose header reads but whose pixels do not keeps its size and reads as opaque.
TEST_F(MemoryRendererTest, AlphaIsDecodedWhenFirstRead)
{
    int w = 0, h = 0;
    std::unique_ptr<uint32_t[]> words;
    ASSERT_TRUE(LoadImageBits("rose.png", words, w, h, false));
    const auto decoded = renderer_.CreateImage();
    ASSERT_TRUE(decoded->CreateFromPixels(w, h, words.get()));
    cImageHitMap expected;
    ASSERT_TRUE(expected.BuildFromImage(decoded.get()));

    // The same bytes with a damaged pixel chunk: the header still reads.
    std::ifstream in(dir_ / "rose.png", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string pixelChunk = "IDAT";
    const auto at = std::search(bytes.begin(), bytes.end(), pixelChunk.begin(), pixelChunk.end());
    ASSERT_GT(bytes.end() - at, 64);
    for (auto byte = at + 8; byte != at + 40; ++byte)
        *byte = char(~*byte);
    std::ofstream(dir_ / "broken.png", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    const auto lazy = renderer_.CreateImage();
    ASSERT_TRUE(lazy->LoadFile("rose.png", ""));
    const auto broken = renderer_.CreateImage();
    ASSERT_TRUE(broken->LoadFile("broken.png", ""));
    std::filesystem::remove(dir_ / "rose.png");
    std::filesystem::remove(dir_ / "broken.png");

    cImageHitMap map;
    ASSERT_TRUE(map.BuildFromImage(lazy.get()));
    EXPECT_EQ(expected.GetMapWidth(), map.GetMapWidth());
    EXPECT_EQ(expected.GetPixels(), map.GetPixels());
    EXPECT_EQ(70, broken->GetWidth());
    EXPECT_EQ(std::vector<int>(size_t(70 * 46), 255), Alpha(Bits(*broken)));
}

// A picture placed in an atlas, turned or not, reads back as the picture read on its own.
TEST_F(MemoryRendererTest, AtlasPlacesGiveThePictureBack)
{
    const auto loose = renderer_.CreateImage();
    ASSERT_TRUE(loose->LoadFile("rose.png", ""));
    const auto expected = Alpha(Bits(*loose));
    const auto texture = renderer_.CreateTexture();
    ASSERT_TRUE(texture->Create(128, 160));
    for (const bool turned : {false, true}) {
        const auto placed = renderer_.CreateImage();
        ASSERT_TRUE(placed->SetTexture(texture));
        placed->SetAtlasPlacement(turned ? 60 : 5, turned ? 80 : 7, turned, 70, 46);
        ASSERT_TRUE(placed->LoadFile("rose.png", ""));
        EXPECT_TRUE(placed->inAtlas) << turned;
        EXPECT_EQ(expected, Alpha(Bits(*placed))) << turned;
    }
    // A place that does not fit its texture leaves the atlas: the picture gets a texture of its own.
    const auto outside = renderer_.CreateImage();
    ASSERT_TRUE(outside->SetTexture(texture));
    outside->SetAtlasPlacement(100, 150, false, 70, 46);
    ASSERT_TRUE(outside->LoadFile("rose.png", ""));
    EXPECT_FALSE(outside->inAtlas);
    EXPECT_EQ(expected, Alpha(Bits(*outside)));
}

} // namespace
