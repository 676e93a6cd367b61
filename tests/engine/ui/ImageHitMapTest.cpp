#include "tests/Renderer/FakeImage.h"

#include "engine/ui/ImageHitMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using Nimbo::cImageHitMap;

TEST(ImageHitMapTest, BuildTakesEveryStepthByteOfEachRowAndScalesPointsToTheMap)
{
    // 4 x 2 pixels of two bytes each, rows padded to 10 bytes; the first byte of each pixel is its alpha.
    const std::vector<uint8_t> bytes = {0,   1, 200, 1, 0,   1, 200, 1, 9, 9, //
                                        200, 1, 0,   1, 200, 1, 0,   1, 9, 9};
    cImageHitMap map;
    map.Build(bytes.data(), 8.0f, 4.0f, 4, 2, 2, 10);
    EXPECT_EQ(map.GetPixels(), (std::vector<uint8_t>{0, 200, 0, 200, 200, 0, 200, 0}));
    EXPECT_FLOAT_EQ(map.GetWidth(), 8.0f);
    EXPECT_FLOAT_EQ(map.GetHeight(), 4.0f);
    struct Case
    {
        int x, y, threshold;
        bool hit;
    } cases[] = {
        {0, 0, 48, false},  {2, 0, 48, true},  {3, 1, 48, true},  {2, 2, 48, false}, {0, 3, 48, true},
        {2, 0, 200, false}, {2, 0, 199, true}, {8, 0, 48, false}, {0, 4, 48, false}, {-3, 0, 48, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.HitTestAt(c.x, c.y, c.threshold), c.hit) << c.x << "," << c.y << " > " << c.threshold;
    map.SetThreshold(250);
    EXPECT_FALSE(map.HitTest(2, 0));
    map.SetPerPixel(false);
    EXPECT_TRUE(map.HitTest(0, 0)) << "the rectangle alone";
    EXPECT_FALSE(map.HitTest(9, 0));

    // A negative pitch means packed rows.
    map.Build(bytes.data(), 4.0f, 2.0f, 2, 2, 2, -1);
    EXPECT_EQ(map.GetPixels(), (std::vector<uint8_t>{0, 200, 0, 200}));
    // No bytes: the pixels go, the sizes stay; per-pixel testing then misses everywhere.
    map.Build(nullptr, 100.0f, 100.0f, 10, 10, 1, 10);
    EXPECT_TRUE(map.GetPixels().empty());
    EXPECT_FLOAT_EQ(map.GetWidth(), 4.0f);
    map.SetPerPixel(true);
    EXPECT_FALSE(map.HitTest(1, 1));

    cImageHitMap unbuilt;
    EXPECT_EQ(unbuilt.GetThreshold(), 48);
    EXPECT_FALSE(unbuilt.HitTest(0, 0));
    unbuilt.SetPerPixel(false);
    EXPECT_FALSE(unbuilt.HitTest(0, 0)) << "no size, no inside";
}

TEST(ImageHitMapTest, BuildFromImageReadsTheAlphaOfTheLoadedPixels)
{
    FakeImage image;
    cImageHitMap map;
    EXPECT_FALSE(map.BuildFromImage(nullptr));
    EXPECT_FALSE(map.BuildFromImage(&image)) << "no texture, no loaded size";

    image.width = 2;
    image.height = 2;
    image.texture = std::make_shared<FakeTexture>(2, 2);
    image.texture->pixels = {0x00FFFFFFu, 0xFF000000u, 0x80123456u, 0x10FFFFFFu};
    ASSERT_TRUE(map.BuildFromImage(&image));
    EXPECT_EQ(map.GetPixels(), (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x10}));
    EXPECT_EQ(map.GetMapWidth(), 2);
    EXPECT_FALSE(map.HitTest(0, 0));
    EXPECT_TRUE(map.HitTest(1, 0));
    EXPECT_TRUE(map.HitTest(0, 1));
    EXPECT_FALSE(map.HitTest(1, 1));
}
