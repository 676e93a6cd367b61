/*
 * Checks through FakeTexture that a load succeeds when either the compressed or the decoded way
 * does, and which state it leaves behind.
 */
#include "FakeImage.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageTexture, LoadFileTriesCompressedThenDecoded)
{
    struct Case
    {
        bool compressed, decoded, loads;
    } cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        FakeTexture texture(4, 4);
        texture.compressedLoads = c.compressed;
        texture.decodedLoads = c.decoded;
        texture.SetRequiredVersion(3);
        EXPECT_EQ(c.loads, texture.LoadFile("t.png", 0, 0, 5));
        // A successful load takes over the required version, 3; a failed one leaves the loaded
        // version at 0, though the load parameter is still stored.
        EXPECT_EQ(c.loads ? 3 : 0, texture.GetLoadedVersion());
        EXPECT_EQ(5, texture.loadParameter);
    }
    FakeTexture texture(2, 2);
    EXPECT_EQ(1, texture.BumpLoadedVersion());
    EXPECT_FALSE(texture.SaveBmp("x.bmp"));
    EXPECT_TRUE(texture.Resize(8, 4));
    EXPECT_EQ(8, texture.GetWidth());
    EXPECT_TRUE(Nimbo::ImageTexture::IsKnownType(13));
    EXPECT_FALSE(Nimbo::ImageTexture::IsKnownType(14));
    EXPECT_FALSE(Nimbo::ImageTexture::IsKnownType(-1));
}

} // namespace
