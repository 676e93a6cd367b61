/*
 * Checks the rules an image keeps whatever draws it: tiling, mask file names, the fallback
 * pattern, atlas coordinates, logical sizes, reading pixels back and hit masks. FakeImage and
 * FakeTexture hold their state in plain memory, so the tests set fields directly and BlitPixels
 * can fill a texture that GetBits then reads. Atlas placements are given in the picture's
 * unrotated size throughout. The hit mask test alone needs real files, which its fixture creates
 * and mounts.
 */
#include "FakeImage.h"
#include "ImageTestTools.h"
#include "Renderer/BlitPixels.h"
#include "Renderer/ImageResInfo.h"
#include "engine/core/PakFileSystem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Nimbo;

namespace {

TEST(Image, TileableOnlyOutsideAtlasesWithPowerOfTwoSides)
{
    // 48 is not a power of two, while 1 is (two to the power 0). A picture in an atlas cannot
    // repeat even with fitting sides, as its neighbours would show.
    struct Case
    {
        int width, height;
        bool inAtlas;
        bool tileable;
    } cases[] = {{64, 32, false, true}, {64, 48, false, false}, {64, 32, true, false}, {1, 1, false, true}};
    for (const Case& c : cases) {
        FakeImage image;
        if (c.inAtlas)
            image.SetAtlasPlacement(0, 0, false, c.width, c.height);
        image.width = c.width;
        image.height = c.height;
        image.FinishLoad("nowhere.png", "ID");
        EXPECT_EQ(c.tileable, image.IsTileable()) << c.width << "x" << c.height << " atlas " << c.inAtlas;
        EXPECT_EQ(1, image.stageCount);
        EXPECT_EQ("nowhere.png", image.sourcePath);
        EXPECT_EQ("ID", image.resourceId);
    }
}

TEST(Image, MaskPathUsesOnlyAnExtensionInTheFileName)
{
    // A dot counts when it follows the last slash or backslash: cutting "dir.old/file" at its dot
    // would give "dir_mask.bmp". With several dots in the name, just the last part goes.
    const std::pair<const char*, const char*> cases[] = {
        {"images/button.png", "images/button_mask.bmp"},
        {"images/button", "images/button_mask.bmp"},
        {"dir.old/file", "dir.old/file_mask.bmp"},
        {"dir.old\\file", "dir.old\\file_mask.bmp"},
        {"a.b.png", "a.b_mask.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Image::MaskPathFor(c.first)) << c.first;
}

TEST(Image, FallbackPatternAlternatesBlueAndRed)
{
    const std::vector<uint32_t> pixels = Image::FallbackPixels();
    ASSERT_EQ(32u * 32u, pixels.size());
    EXPECT_EQ(0xFFFF0000u, pixels[0]);
    // Index 32 starts the second row. It has the colour of pixel 1, not of pixel 0, so the rows
    // are offset into a checkerboard rather than stripes.
    EXPECT_EQ(0xFF0000FFu, pixels[1]);
    EXPECT_EQ(0xFF0000FFu, pixels[32]);
    EXPECT_EQ(0xFFFF0000u, pixels[33]);
}

TEST(Image, TextureCornersOfPlainAndRotatedPlacements)
{
    FakeImage image;
    image.texture = std::make_shared<FakeTexture>(256, 256);
    image.SetAtlasPlacement(10, 20, false, 30, 40);
    image.UpdateTextureCorners();
    // Corners are fractions of the 256 x 256 texture, clockwise from the top left, so corner 2 is
    // the far one: (40/256, 60/256) here.
    const float x0 = 10 / 256.0f, y0 = 20 / 256.0f;
    Quad plain = image.GetTextureCorners();
    EXPECT_FLOAT_EQ(x0, plain.corners[0].x);
    EXPECT_FLOAT_EQ(y0, plain.corners[0].y);
    EXPECT_FLOAT_EQ(x0 + 30 / 256.0f, plain.corners[2].x);
    EXPECT_FLOAT_EQ(y0 + 40 / 256.0f, plain.corners[2].y);

    // Rotated: the extent swaps, and the drawn top left takes the rectangle's top right corner.
    image.SetAtlasPlacement(10, 20, true, 30, 40);
    image.UpdateTextureCorners();
    // The 30 x 40 picture now covers 40 x 30 in the texture, which puts the far corner at (50/256,
    // 50/256).
    const float x1 = x0 + 40 / 256.0f, y1 = y0 + 30 / 256.0f;
    const Vector2f expected[4] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    Quad turned = image.GetTextureCorners();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(expected[i].x, turned.corners[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i].y, turned.corners[i].y) << i;
    }

    // Without a texture the corners are in pixels of a 1 x 1 texture; nothing divides by zero.
    FakeImage bare;
    bare.width = 5;
    bare.UpdateTextureCorners();
    // Corner 1 is the top right, so its x is the whole width: 5 / 1.
    EXPECT_FLOAT_EQ(5.0f, bare.GetTextureCorners().corners[1].x);
}

TEST(Image, LogicalSizeFromTheResourceRecord)
{
    // A logical size of -1 means none is set, and the 100 pixels count instead, divided by the
    // scale for a phone record: 100 / 0.5 = 200. Other negative values are kept, as -3e9 shows.
    // Rounding adds a half and truncates towards zero, so 10.5 gives 11 and -65536 gives -65535.
    // Dividing by 1e-45 overflows to infinity, which the limit must catch too.
    struct Case
    {
        float logical;
        bool phone;
        float scale;
        float expected;
        int rounded;
    } cases[] = {
        {10.5f, false, 0.5f, 10.5f, 11},   {-1.0f, false, 0.5f, 100.0f, 100},
        {-1.0f, true, 0.5f, 200.0f, 200},  {-1.0f, true, 0.0f, 100.0f, 100}, // a zero scale divides nothing
        {-1.0f, true, -2.0f, 100.0f, 100}, {-1.0f, true, std::numeric_limits<float>::quiet_NaN(), 100.0f, 100},
        // Sides beyond any picture's are held to 65536, so that they still round to whole pixels.
        {3e9f, false, 0.5f, 65536.0f, 65536},  {-3e9f, false, 0.5f, -65536.0f, -65535},
        {-1.0f, true, 1e-30f, 65536.0f, 65536}, {-1.0f, true, 1e-45f, 65536.0f, 65536},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, because reading the width can write to it.
        ImageResInfo record;
        record.W = c.logical;
        record.iPhoneSpecific = c.phone;
        record.iPhoneScale = c.scale;
        FakeImage image;
        image.width = 100;
        image.resource = &record;
        EXPECT_FLOAT_EQ(c.expected, image.GetWidthF());
        EXPECT_EQ(c.rounded, image.GetWidth());
        if (c.phone && c.scale > 0.0f) {
            EXPECT_FLOAT_EQ(c.expected, record.W); // stored back into the record
        }
    }
    // With no record the pixel size is the logical size.
    FakeImage plain;
    plain.height = 7;
    EXPECT_FLOAT_EQ(7.0f, plain.GetHeightF());
}

TEST(Image, GetBitsUndoesARotatedAtlasPlacement)
{
    const uint32_t picture[2 * 3] = {1, 2, 3, 4, 5, 6}; // 3 wide, 2 high
    FakeImage image;
    image.texture = std::make_shared<FakeTexture>(8, 8);
    // Turned, the picture takes columns 4 to 5 and rows 1 to 3. The stride is in bytes: 8 pixels
    // of 4 bytes are 32.
    ASSERT_TRUE(BlitPixels(image.texture->pixels.data(), 8, 8, 32, picture, 3, 2, 4, 1, true));
    image.SetAtlasPlacement(4, 1, true, 3, 2);
    uint32_t out[6] = {};
    ASSERT_TRUE(image.GetBits(out, sizeof out));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(picture[i], out[i]) << i;

    ASSERT_TRUE(BlitPixels(image.texture->pixels.data(), 8, 8, 32, picture, 3, 2, 0, 5, false));
    image.SetAtlasPlacement(0, 5, false, 3, 2);
    uint32_t plain[6] = {};
    ASSERT_TRUE(image.GetBits(plain, sizeof plain));
    EXPECT_EQ(6u, plain[5]);

    uint32_t small[6] = {9, 9, 9, 9, 9, 9};
    // 23 bytes are one short of the 24 needed. The refusal must come before the first write, so
    // the nines stay.
    EXPECT_FALSE(image.GetBits(small, sizeof small - 1));
    EXPECT_EQ(9u, small[0]);
}

TEST(BlitPixels, RefusesBlocksThatDoNotFit)
{
    const uint32_t block[2 * 3] = {1, 2, 3, 4, 5, 6};
    // The 3 x 2 block must lie wholly inside the 4 x 4 target. At (2, 2) it would end at column 5.
    // Transposed it is 2 wide and 3 high, so (2, 1) just fits, (3, 1) is too far right and (2, 2)
    // too far down.
    struct Case
    {
        int x, y;
        bool transpose;
        bool fits;
    } cases[] = {{0, 0, false, true},   {1, 2, false, true}, {2, 2, false, false}, {-1, 0, false, false},
                 {0, -1, false, false}, {2, 1, true, true},  {3, 1, true, false},  {2, 2, true, false}};
    for (const Case& c : cases) {
        uint32_t target[4 * 4] = {};
        EXPECT_EQ(c.fits, BlitPixels(target, 4, 4, 16, block, 3, 2, c.x, c.y, c.transpose))
            << c.x << "," << c.y << " transpose " << c.transpose;
        // A refused block must leave the target untouched, not partly drawn.
        if (!c.fits) {
            for (uint32_t p : target)
                EXPECT_EQ(0u, p);
        }
    }
    uint32_t target[4 * 4] = {};
    // A quarter turn clockwise: the rows 1 2 3 and 4 5 6 become 4 1, 5 2 and 6 3.
    ASSERT_TRUE(BlitPixels(target, 4, 4, 16, block, 3, 2, 0, 0, true));
    // Turned: row i, column j takes source row 1 - j, column i.
    EXPECT_EQ(4u, target[0]);
    EXPECT_EQ(1u, target[1]);
    EXPECT_EQ(6u, target[2 * 4 + 0]);
    EXPECT_EQ(3u, target[2 * 4 + 1]);
    EXPECT_FALSE(BlitPixels(target, 4, 4, 8, block, 1, 1, 0, 0, false)); // stride shorter than a row
}

class ImageHitMask : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file system must be up before the folder can be mounted. gtest runs TearDown before
        // it destroys the fixture, so dir_ outlives the mount.
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
        // A 4 x 2 mask: the left half black (hit), the right half white.
        ASSERT_TRUE(ImageTestTools::Run({ImageTestTools::kConvert, "-size", "2x2", "xc:black", "-size", "2x2",
                                         "xc:white", "+append", "-type", "Bilevel", "BMP3:" + (dir_ / "b_mask.bmp")}));
    }
    void TearDown() override { PakFileSystemShutdown(); }

    ImageTestTools::TempDir dir_;
};

TEST_F(ImageHitMask, FinishLoadFindsTheMaskAndScalesPoints)
{
    FakeImage image;
    image.width = 40;
    image.height = 20;
    EXPECT_TRUE(image.HitTestMask(39, 19)); // no mask yet: every point hits
    // There is no b.png; the name just leads to b_mask.bmp, the one file in the folder.
    image.FinishLoad("b.png", "B");
    ASSERT_TRUE(image.hitMaskLoaded);
    EXPECT_EQ(4, image.maskWidth);
    EXPECT_EQ(2, image.maskHeight);

    // The 40 x 20 image maps onto the 4 x 2 mask at a tenth: x 19.9 falls in column 1 (black), 20
    // in column 2 (white), and 40 in column 4, past the edge. NaN and 1e30 have no int value, so
    // they must be refused rather than converted.
    struct Case
    {
        float x, y;
        bool hit;
    } cases[] = {{0, 0, true},         {19.9f, 19.9f, true}, {20, 0, false}, {39.9f, 10, false},
                 {40, 0, false},       {-15, 0, false},      {0, 25, false}, {std::nanf(""), 0, false},
                 {1e30f, 1e30f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, image.HitTestMask(c.x, c.y)) << c.x << "," << c.y;
    // The bit test checks its own bounds: column 4 is one past the last, row -1 one before the
    // first.
    EXPECT_FALSE(image.TestMaskBit(4, 0));
    EXPECT_FALSE(image.TestMaskBit(0, -1));

    // A logical size of zero cannot be scaled into the mask.
    ImageResInfo record;
    record.W = 0.0f;
    image.resource = &record;
    EXPECT_FALSE(image.HitTestMask(0, 0));

    FakeImage other;
    EXPECT_FALSE(other.LoadHitMask("missing_mask.bmp"));
    EXPECT_FALSE(other.hitMaskLoaded);
}

} // namespace
