// The demo data's button pictures read as plain placeholders: a flat face inside a border, with nothing drawn
// across the face, a lighter look under the pointer and a darker one while pressed.
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened yields no bytes rather than an error here, so a missing picture
// shows up at the caller's check on the decoded image.
Nimbo::DecodedImage Decode(const std::string& name)
{
    std::ifstream in(std::string(NIMBO_BINARY_DIR) + "/images/ui/" + name + ".png", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Nimbo::MemoryImageSource source(bytes);
    return Nimbo::DecodePng(source);
}

// Sums red, green and blue and ignores alpha, giving 0 to 765: 0xFF102030 gives 16 + 32 + 48 = 96.
int Brightness(uint32_t argb)
{
    return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
}

} // namespace

TEST(DemoButtonPictures, EachStateIsAFlatFaceInsideABorder)
{
    std::vector<uint32_t> faces;
    for (const char* name : {"button_normal", "button_over", "button_down", "button_disabled"}) {
        SCOPED_TRACE(name);
        const Nimbo::DecodedImage image = Decode(name);
        ASSERT_TRUE(image);
        ASSERT_GE(image->width, 8);
        ASSERT_GE(image->height, 8);
        const int w = image->width, h = image->height;
        const uint32_t* p = image->pixels.get();
        // The corner stands for the whole border and the centre for the whole face; the loop below
        // holds the other pixels to these two samples.
        const uint32_t border = p[0];
        const uint32_t face = p[(h / 2) * w + w / 2];
        EXPECT_EQ(border >> 24, 0xFFu);
        EXPECT_EQ(face >> 24, 0xFFu);
        EXPECT_NE(border, face);
        int strays = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                strays += p[y * w + x] != (edge ? border : face);
            }
        EXPECT_EQ(strays, 0) << "pixels that are neither the face nor the border";
        faces.push_back(face);
    }
    // The indexes below follow the order of the names above: 0 normal, 1 over, 2 down. The
    // disabled face is not compared for brightness.
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_GT(Brightness(faces[1]), Brightness(faces[0])) << "the look under the pointer is lighter";
    EXPECT_LT(Brightness(faces[2]), Brightness(faces[0])) << "the pressed look is darker";
}
