/*
 * Feeds icon files to DecodeIco and checks the size, the RGBA pixels and the error text it gives
 * back. ImageMagick writes the icons at run time, and the tests skip themselves where it is not
 * installed. Good icons cover the choice of the largest entry and the handling of alpha; bad ones
 * are made from a good icon by cutting it short or changing one byte.
 */
#include "platform/IcoFile.h"

#include "engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace Nimbo::Platform;
namespace fs = std::filesystem;

namespace {

// Runs ImageMagick and returns the icon it wrote.
std::vector<std::uint8_t> MakeIcon(const std::vector<std::string>& args)
{
    // The process id keeps parallel runs from sharing the file, and the .ico extension tells
    // ImageMagick which format to write.
    const fs::path out = fs::temp_directory_path() / ("nimbo_icon_" + std::to_string(getpid()) + ".ico");
    std::vector<std::string> command = {"/usr/bin/convert"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(out.string());
    NimboTest::RunTool(fs::temp_directory_path(), command);
    std::ifstream in(out, std::ios::binary);
    // If the tool wrote no file, the stream fails to open and the result is an empty vector, so
    // callers check the size before they rely on it.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    return bytes;
}

const std::uint8_t* Pixel(const IcoImage& image, int x, int y)
{
    // Pixels lie row after row, four bytes each: in a picture 24 wide, (3, 20) starts at byte (20
    // * 24 + 3) * 4 = 1932. Coordinates are not checked, and the pointer holds only as long as
    // image.rgba is left unchanged.
    return &image.rgba[(y * image.width + x) * 4];
}

} // namespace

// Each icon holds a picture whose left half is green and right half transparent, the largest of its entries: a
// bitmap beside a smaller one, or a PNG picture (as icons of 256 pixels are stored), alone or beside bitmaps.
TEST(IcoFile, ReadsTheLargestEntryWithItsAlpha)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    // The rectangle's corners are inclusive, hence the -1: for a side of 24 it runs from 0,0 to
    // 11,23, which leaves columns 12 to 23 transparent.
    const auto half = [](int side) {
        return std::vector<std::string>{"-size",
                                        std::to_string(side) + "x" + std::to_string(side),
                                        "xc:none",
                                        "-fill",
                                        "#10C020",
                                        "-draw",
                                        "rectangle 0,0 " + std::to_string(side / 2 - 1) + "," +
                                            std::to_string(side - 1)};
    };
    // args is taken by value, so the extra pictures are added to a copy.
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The smaller pictures are plain red or blue, so decoding the wrong entry shows both in the
    // size and in the colour.
    const struct
    {
        const char* what;
        int side;
        std::vector<std::string> args;
    } cases[] = {
        {"bitmaps", 24, with(half(24), {"-size", "16x16", "xc:red"})},
        {"a PNG picture alone", 256, half(256)},
        {"a PNG picture and bitmaps", 256, with(half(256), {"-size", "48x48", "xc:red", "-size", "16x16", "xc:blue"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = MakeIcon(c.args);
        ASSERT_FALSE(bytes.empty());
        IcoImage image;
        std::string error;
        ASSERT_TRUE(DecodeIco(bytes, image, error)) << error;
        EXPECT_EQ(image.width, c.side);
        EXPECT_EQ(image.height, c.side);
        // Samples lie a few pixels inside opposite corners: for a side of 24, (3, 20) in the green
        // half and (20, 3) in the transparent one. Red and blue differ (0x10 and 0x20), so swapped
        // channels would be noticed; icon bitmaps store blue first.
        const std::uint8_t* green = Pixel(image, 3, c.side - 4);
        EXPECT_EQ(green[0], 0x10);
        EXPECT_EQ(green[1], 0xC0);
        EXPECT_EQ(green[2], 0x20);
        EXPECT_EQ(green[3], 255);
        EXPECT_EQ(Pixel(image, c.side - 4, 3)[3], 0);
    }
}

TEST(IcoFile, OpaqueIconWithoutAlphaIsOpaque)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const auto bytes = MakeIcon({"-size", "8x8", "xc:#336699", "-alpha", "off"});
    IcoImage image;
    std::string error;
    ASSERT_TRUE(DecodeIco(bytes, image, error)) << error;
    // The last pixel of the 8x8 picture, so the whole buffer must have been filled.
    const std::uint8_t* p = Pixel(image, 7, 7);
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x66);
    EXPECT_EQ(p[2], 0x99);
    EXPECT_EQ(p[3], 255);
}

TEST(IcoFile, MalformedFilesAreRefusedWithAReason)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const auto good = MakeIcon({"-size", "16x16", "xc:red"});
    // Keeps the fixed cuts (up to 70) and the patched offsets (up to 38) inside the file.
    ASSERT_GT(good.size(), 100u);
    IcoImage image;
    std::string error;
    // Every truncation fails cleanly; none reads past the bytes it was given.
    for (std::size_t cut :
         {std::size_t(0), std::size_t(5), std::size_t(21), std::size_t(40), std::size_t(70), good.size() / 2}) {
        // The file starts with a 6-byte header, a 16-byte entry and a 40-byte bitmap header. So 5
        // ends in the first, 21 is one byte short of a whole entry, 40 falls inside the bitmap
        // header and 70 lies 8 bytes past it.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + cut);
        error.clear();
        EXPECT_FALSE(DecodeIco(bytes, image, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    // Offsets from 22 on count from the bitmap header. Numbers are little-endian, so patching the
    // last byte of a field makes it huge or negative: 0x40 at 22 + 7 turns the width 16 into
    // 0x40000010, and 0x80 at 22 + 11 sets the sign bit of the height.
    struct Patch
    {
        const char* label;
        std::size_t at;
        std::uint8_t value;
    } patches[] = {
        {"not an icon", 2, 2},        {"entry beyond the file", 21, 0x7F},
        {"huge width", 22 + 7, 0x40}, {"negative height", 22 + 11, 0x80},
        {"compressed", 22 + 16, 1},   {"odd bit depth", 22 + 14, 7},
    };
    for (const auto& p : patches) {
        // A new copy each time, so the decoder meets exactly one wrong byte.
        auto bytes = good;
        bytes[p.at] = p.value;
        // Cleared so that a reason left by the previous case cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(DecodeIco(bytes, image, error)) << p.label;
        EXPECT_FALSE(error.empty()) << p.label;
    }
}
