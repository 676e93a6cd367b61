#include "engine/ui/ImageHitMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Nimbo::cImageHitMap;

namespace {

// A 4 x 2 map covering 40 x 20 units: the left half of each row is opaque (200), the right half faint (100).
cImageHitMap HalfOpaque()
{
    const std::uint8_t bytes[] = {200, 200, 100, 100, 200, 200, 100, 100};
    cImageHitMap map;
    map.Build(bytes, 40, 20, 4, 2, 1, -1);
    return map;
}

} // namespace

TEST(ImageHitMap, TestsThePixelUnderThePointAgainstTheThreshold)
{
    cImageHitMap map = HalfOpaque();
    struct Case
    {
        float x, y;
        std::uint8_t threshold;
        bool hit;
    } cases[] = {
        {5, 5, 48, true},         {25, 5, 48, true},      {25, 5, 100, false}, // strictly above the threshold
        {25, 5, 99, true},        {19.9f, 15, 150, true}, {20, 15, 150, false},
        {-1, 5, 0, true}, // column -0.1 truncates to 0
        {-10.1f, 5, 0, false},    {40, 5, 0, false},      {5, 20, 0, false},
        {39.9f, 19.9f, 48, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.HitTestAt(c.x, c.y, c.threshold), c.hit) << c.x << "," << c.y << " @" << int(c.threshold);
    map.SetThreshold(150);
    EXPECT_TRUE(map.HitTest(5, 5));
    EXPECT_FALSE(map.HitTest(25, 5));
}

TEST(ImageHitMap, ReadsEveryStepthByteAndRowsByPitch)
{
    // Two rows of 3 pixels, 4 bytes each with the alpha first, rows 16 bytes apart (4 bytes of padding).
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = 255;      // row 0, column 0
    bytes[8] = 255;      // row 0, column 2
    bytes[16 + 4] = 255; // row 1, column 1
    cImageHitMap map;
    map.Build(bytes.data(), 3, 2, 3, 2, 4, 16);
    EXPECT_TRUE(map.HitTest(0.5f, 0.5f));
    EXPECT_FALSE(map.HitTest(1.5f, 0.5f));
    EXPECT_TRUE(map.HitTest(2.5f, 0.5f));
    EXPECT_TRUE(map.HitTest(1.5f, 1.5f));
    EXPECT_FALSE(map.HitTest(0.5f, 1.5f));
}

TEST(ImageHitMap, EmptyAndUnbuiltMaps)
{
    cImageHitMap never;
    EXPECT_EQ(never.GetThreshold(), 48);
    EXPECT_FALSE(never.HitTest(0, 0)) << "a map never built covers nothing";
    never.SetPerPixel(false);
    EXPECT_FALSE(never.HitTest(0, 0));

    cImageHitMap map = HalfOpaque();
    map.Build(nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(map.GetWidth(), 40.0f) << "rebuilt from no bytes keeps its sizes";
    EXPECT_FALSE(map.HitTest(5, 5)) << "no pixels refuse every point while testing per pixel";
    map.SetPerPixel(false);
    EXPECT_TRUE(map.HitTest(5, 5)) << "without per-pixel testing the covered area takes the hit";
    EXPECT_FALSE(map.HitTest(45, 5));
}

TEST(ImageHitMap, RefusesPointsThatCannotBeMapped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cImageHitMap map = HalfOpaque();
    map.SetPerPixel(false);
    for (float bad : {nan, inf, -inf, 3e38f, -3e38f, 1e10f})
        EXPECT_FALSE(map.HitTest(bad, 5)) << bad;
    // A source size of 0 over a non-empty map would divide by zero.
    const std::uint8_t bytes[] = {255, 255, 255, 255};
    cImageHitMap flat;
    flat.Build(bytes, 0, 0, 2, 2, 1, -1);
    EXPECT_FALSE(flat.HitTest(0, 0));
    EXPECT_FALSE(flat.HitTest(1, 1));
}
