#include "platform/IcoFile.h"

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

// Runs ImageMagick with an argument list (no shell) and returns the icon it wrote.
std::vector<std::uint8_t> MakeIcon(const std::vector<std::string>& args)
{
    const fs::path out = fs::temp_directory_path() / ("nimbo_icon_" + std::to_string(getpid()) + ".ico");
    std::vector<char*> argv;
    std::string convert = "/usr/bin/convert";
    argv.push_back(convert.data());
    std::vector<std::string> copy = args;
    copy.push_back(out.string());
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    return bytes;
}

const std::uint8_t* Pixel(const IcoImage& image, int x, int y)
{
    return &image.rgba[(y * image.width + x) * 4];
}

} // namespace

TEST(IcoFile, ReadsTheLargestEntryWithItsAlpha)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    // A 24 x 24 picture, left half green and right half transparent, and a 16 x 16 red one.
    const auto bytes = MakeIcon(
        {"-size", "24x24", "xc:none", "-fill", "#10C020", "-draw", "rectangle 0,0 11,23", "-size", "16x16", "xc:red"});
    ASSERT_FALSE(bytes.empty());
    IcoImage image;
    std::string error;
    ASSERT_TRUE(DecodeIco(bytes, image, error)) << error;
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 24);
    const std::uint8_t* green = Pixel(image, 3, 20);
    EXPECT_EQ(green[0], 0x10);
    EXPECT_EQ(green[1], 0xC0);
    EXPECT_EQ(green[2], 0x20);
    EXPECT_EQ(green[3], 255);
    EXPECT_EQ(Pixel(image, 20, 3)[3], 0);
}

TEST(IcoFile, OpaqueIconWithoutAlphaIsOpaque)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const auto bytes = MakeIcon({"-size", "8x8", "xc:#336699", "-alpha", "off"});
    IcoImage image;
    std::string error;
    ASSERT_TRUE(DecodeIco(bytes, image, error)) << error;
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
    ASSERT_GT(good.size(), 100u);
    IcoImage image;
    std::string error;
    // Every truncation fails cleanly; none reads past the bytes it was given.
    for (std::size_t cut :
         {std::size_t(0), std::size_t(5), std::size_t(21), std::size_t(40), std::size_t(70), good.size() / 2}) {
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + cut);
        error.clear();
        EXPECT_FALSE(DecodeIco(bytes, image, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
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
        auto bytes = good;
        bytes[p.at] = p.value;
        error.clear();
        EXPECT_FALSE(DecodeIco(bytes, image, error)) << p.label;
        EXPECT_FALSE(error.empty()) << p.label;
    }
}

// Icons of 256 pixels are stored as PNG pictures, alone or beside smaller bitmaps; the largest entry is read either
// way, with its alpha.
TEST(IcoFile, ReadsPngEntries)
{
    if (!fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<std::string> picture = {
        "-size", "256x256", "xc:none", "-fill", "#10C020", "-draw", "rectangle 0,0 127,255"};
    std::vector<std::string> withBitmaps = picture;
    withBitmaps.insert(withBitmaps.end(), {"-size", "48x48", "xc:red", "-size", "16x16", "xc:blue"});
    for (const auto& args : {picture, withBitmaps}) {
        SCOPED_TRACE(args.size());
        const auto bytes = MakeIcon(args);
        ASSERT_GT(bytes.size(), 100u);
        IcoImage image;
        std::string error;
        ASSERT_TRUE(DecodeIco(bytes, image, error)) << error;
        EXPECT_EQ(image.width, 256);
        EXPECT_EQ(image.height, 256);
        const std::uint8_t* green = Pixel(image, 3, 200);
        EXPECT_EQ(green[0], 0x10);
        EXPECT_EQ(green[1], 0xC0);
        EXPECT_EQ(green[2], 0x20);
        EXPECT_EQ(green[3], 255);
        EXPECT_EQ(Pixel(image, 200, 3)[3], 0);
    }
}
