/*
 * Checks the packing of colours into ARGB words, their comparison and their channel by channel
 * product.
 */
#include "Renderer/Color.h"

#include <gtest/gtest.h>

using Nimbo::Color;

TEST(Color, PacksAndUnpacksArgb)
{
    EXPECT_EQ(Color().ToArgb(), 0xFF000000u);
    EXPECT_EQ(Color::ColorRgb(1, 2, 3).ToArgb(), 0xFF010203u);
    // Channels outside 0..255 keep only their low byte when packed.
    EXPECT_EQ(Color(256 + 0x12, -1, 0x34, 0x80).ToArgb(), 0x8012FF34u);
    const Color c = Color::ColorFromArgb(0x80FF4020u);
    EXPECT_EQ(c, Color(0xFF, 0x40, 0x20, 0x80));
    // Alpha takes part in the comparison.
    EXPECT_TRUE(c.NotEquals(Color(0xFF, 0x40, 0x20, 0x81)));
}

TEST(Color, MultiplyTruncatesPerChannel)
{
    // Each channel is x * y / 255 rounded down: 128 * 128 / 255 = 64.25 gives 64, and 254 * 1 /
    // 255 gives 0. 255 leaves the other factor unchanged.
    struct Case
    {
        Color x, y, expected;
    } cases[] = {
        {{255, 128, 0, 255}, {128, 255, 255, 255}, {128, 128, 0, 255}},
        {{128, 128, 128, 128}, {128, 128, 128, 128}, {64, 64, 64, 64}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {{1, 254, 100, 0}, {255, 1, 100, 255}, {1, 0, 39, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Nimbo::ColorMultiply(c.x, c.y), c.expected) << c.x.r << "," << c.x.g << "," << c.x.b;
}
