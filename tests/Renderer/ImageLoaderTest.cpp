#include "ImageTestTools.h"
#include "Renderer/ImageDecoders.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "platform/Clock.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <thread>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

// Pictures of distinct sizes, so the size tells which file a probe found.
class ImageLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
    }
    void TearDown() override
    {
        PakFileSystemShutdown();
        Platform::SetSystemClock(nullptr);
    }

    void Make(const std::string& name, const std::string& size, const std::string& colour = "red",
              const std::string& format = "")
    {
        std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
        ASSERT_TRUE(ImageTestTools::Run({kConvert, "-size", size, "xc:" + colour, "-alpha", "set", "-orient", "TopLeft",
                                         "-compress", "none", format + (dir_ / name)}));
    }

    TempDir dir_;
};

TEST_F(ImageLoader, ProbesExtensionsInOrder)
{
    Make("pics/a.tga", "3x3");
    Make("pics/a.jpg", "4x4");
    Make("pics/a.png", "5x5");
    Make("pics/a.gif", "6x6");
    Make("dir.old/file.png", "7x7");

    struct Case
    {
        const char* path;
        bool withExtensionProbe; // LoadImageBits always probes the four extensions in order
        int width;
    } cases[] = {
        {"pics/a.png", false, 5}, {"pics/a.png", true, 3},    {"pics/a", false, 3},     {"pics/A.GIF", false, 6},
        {"pics/a.bmp", false, 0}, {"dir.old/file", false, 7}, {"pics/a.xyz", false, 0}, {"pics/missing.png", true, 0},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        if (c.withExtensionProbe) {
            std::unique_ptr<uint32_t[]> pixels;
            EXPECT_EQ(c.width != 0, LoadImageBits(c.path, pixels, width, height, false)) << c.path;
        } else {
            DecodedImage image = LoadImageFile(c.path, false);
            width = image ? image->width : 0;
        }
        EXPECT_EQ(c.width, width) << c.path;
    }
}

TEST_F(ImageLoader, BmpFailsAndDdsIsLeftToTheBackEnd)
{
    Make("b.png", "2x2");
    std::unique_ptr<uint32_t[]> pixels;
    int width = 9, height = 9;
    EXPECT_FALSE(LoadImageBits("b.bmp", pixels, width, height, false));
    EXPECT_TRUE(LoadImageBits("b.dds", pixels, width, height, false));
    EXPECT_EQ(nullptr, pixels.get());
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
}

TEST_F(ImageLoader, AlphaCompanionFiles)
{
    Make("c.png", "2x1", "#102030", "PNG32:");
    Make("_c.png", "2x1", "#000040", "PNG32:");
    Make("d.png", "2x1", "#102030", "PNG32:");
    Make("d.png_", "2x1", "#000050", "PNG32:"); // never found: ".png_" is no extension of a decoder
    Make("_e.png", "2x1", "#000060", "PNG32:");
    Make("f.png", "2x1", "#102030", "PNG32:");
    Make("_f.png", "3x1", "#000070", "PNG32:");

    struct Case
    {
        const char* path;
        uint32_t pixel; // 0 for no picture
    } cases[] = {
        {"c.png", 0x40102030}, // alpha from the lowest (blue) byte of the companion
        {"d.png", 0xFF102030},
        {"e.png", 0x60FFFFFF}, // alpha picture alone: white
        {"f.png", 0xFF102030}, // an alpha picture of another size is dropped
    };
    for (const Case& c : cases) {
        DecodedImage image = LoadImageFile(c.path, true);
        ASSERT_TRUE(image) << c.path;
        EXPECT_EQ(c.pixel, image->pixels[0]) << c.path;
    }
}

TEST_F(ImageLoader, SwapAndSeparateAlphaFile)
{
    Make("g.png", "2x2", "#102030", "PNG32:");
    Make("t.tga", "2x2", "#102030");
    Make("g_alpha.png", "2x2", "#000080", "PNG32:");
    Make("g_wrong.png", "3x3", "#000080", "PNG32:");
    struct Case
    {
        const char* colour;
        const char* alpha;
        bool swap;
        uint32_t pixel;
        bool loads;
    } cases[] = {
        {"g.png", "", false, 0xFF102030, true},
        {"g.png", "", true, 0xFF302010, true},
        {"g.png", "g_alpha.png", false, 0x80102030, true},
        // The alpha comes from the alpha picture's blue byte whether or not red and blue are exchanged, so a
        // picture that is not grey gives every back end the same alpha.
        {"g.png", "g_alpha.png", true, 0x80302010, true},
        // PNG reads straight into the exchanged order, TGA is exchanged after: the same pixels either way.
        {"t.tga", "", true, 0xFF302010, true},
        {"t.tga", "g_alpha.png", true, 0x80302010, true},
        {"g.png", "g_wrong.png", false, 0xFF102030, true},
        // A picture named as its own alpha (a font's glyphs) takes each pixel's alpha from its own blue byte.
        {"g.png", "g.png", false, 0x30102030, true},
        {"g.png", "g.png", true, 0x30302010, true},
        {"t.tga", "t.tga", true, 0x30302010, true},
        {"missing.png", "g_alpha.png", false, 0x80000080, true},
        {"missing.png", "g_alpha.png", true, 0x80800000, true},
        {"missing.png", "", false, 0, false},
        {"missing.png", "missing_too.png", false, 0, false},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        std::unique_ptr<uint32_t[]> pixels = LoadImageWithAlpha(c.colour, c.alpha, width, height, c.swap);
        ASSERT_EQ(c.loads, pixels != nullptr) << c.colour << " + " << c.alpha;
        if (pixels) {
            EXPECT_EQ(2, width);
            EXPECT_EQ(c.pixel, pixels[3]) << c.colour << " + " << c.alpha << " swap " << c.swap;
        }
    }
}

// An alpha picture that is there but cannot be used leaves the colour picture as it is, and the log names it (the
// decoder's own line does not).
TEST_F(ImageLoader, UnusableAlphaPictureIsNamedInTheLog)
{
    Make("g.png", "2x2", "#102030", "PNG32:");
    Make("g_wrong.png", "3x3", "#000080", "PNG32:");
    ASSERT_TRUE(WriteFile(dir_ / "g_broken.png", {0x89, 'P', 'N', 'G', 0, 1, 2}));
    SetDataFolder(dir_.Path().wstring());
    for (const char* alpha : {"g_wrong.png", "g_broken.png", "g_missing.png"}) {
        int width = 0, height = 0;
        std::unique_ptr<uint32_t[]> pixels = LoadImageWithAlpha("g.png", alpha, width, height, false);
        ASSERT_TRUE(pixels) << alpha;
        EXPECT_EQ(0xFF102030u, pixels[3]) << alpha;
    }
    SetDataFolder(L"");
    std::ifstream in(dir_ / "log.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("alpha picture g_wrong.png is 3 x 3, not 2 x 2 as g.png: not used"), std::string::npos) << log;
    EXPECT_NE(log.find("alpha picture g_broken.png not read: g.png stays as it is"), std::string::npos) << log;
    EXPECT_EQ(log.find("g_missing.png"), std::string::npos) << log;
}

TEST_F(ImageLoader, UndecodableJpegIsRetriedABoundedNumberOfTimes)
{
    ASSERT_TRUE(WriteFile(dir_ / "h.jpg", {0xFF, 0xD8, 0xFF}));
    Platform::FakeClock clock(1000);
    Platform::SetSystemClock(&clock);
    std::unique_ptr<uint32_t[]> pixels;
    int width = 0, height = 0;
    EXPECT_FALSE(LoadImageBits("h.png", pixels, width, height, false));
    EXPECT_GT(clock.MonotonicMs(), 1000u);
    EXPECT_LE(clock.MonotonicMs(), 1010u);
    // Without any ".jpg" nothing waits.
    const uint64_t before = clock.MonotonicMs();
    EXPECT_FALSE(LoadImageBits("nothing.png", pixels, width, height, false));
    EXPECT_EQ(before, clock.MonotonicMs());
}

} // namespace

namespace {

// A load that reads the pictures one by one finds them decoded ahead: the same pixels, taken once each, whether the
// prefetch decoded them in the byte order the load asks for or in the other; a picture that did not decode ahead
// (broken, missing) is read by the load as without the prefetch, and a second read of a taken picture decodes it
// again.
TEST_F(ImageLoader, PicturesDecodedAheadAreTakenByTheLoadThatReadsThem)
{
    Make("pics/one.png", "5x3", "blue");
    Make("pics/two.png", "4x6", "orange");
    {
        std::ofstream broken(std::string(dir_ / "pics/broken.png"), std::ios::binary);
        broken << "\x89PNG\r\n\x1a\n and then nothing a decoder can use";
    }
    struct Read
    {
        const char* path;
        bool read;
        int width;
        bool redFirst; // the byte order the load asks for
    };
    const Read reads[] = {{"pics/one.png", true, 5, true},     {"pics\\two", true, 4, false},
                          {"pics/broken.png", false, 0, true}, {"pics/missing", false, 0, false},
                          {"pics/one.png", true, 5, false},    {"pics/two.png", true, 4, true}};
    std::vector<std::vector<uint32_t>> plain;
    for (const Read& r : reads) {
        std::unique_ptr<uint32_t[]> pixels;
        int width = 0, height = 0;
        EXPECT_EQ(r.read, LoadImageBits(r.path, pixels, width, height, r.redFirst)) << r.path;
        plain.emplace_back(pixels.get(), pixels.get() + size_t(width) * height);
    }
    const std::vector<std::string> paths = {"pics/one.png", "pics/two.png", "pics/broken.png", "pics/missing",
                                            "pics/skipped.bmp"};
    // Listed by the caller, or by a lister on the first helper that takes its time (the first load asks while it
    // still lists) or fails (nothing is decoded ahead).
    const auto slowLister = [&paths] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return paths;
    };
    const auto failingLister = []() -> std::vector<std::string> { throw std::runtime_error("no manifest"); };
    const struct
    {
        const char* way;
        std::function<std::unique_ptr<ImagePrefetch>()> make;
        int taken;
    } ways[] = {
        {"listed, no helper", [&paths] { return std::make_unique<ImagePrefetch>(paths, 0); }, 2},
        {"listed, two helpers", [&paths] { return std::make_unique<ImagePrefetch>(paths, 2); }, 2},
        {"listed red first, two helpers", [&paths] { return std::make_unique<ImagePrefetch>(paths, 2, true); }, 2},
        {"lister, one helper", [&] { return std::make_unique<ImagePrefetch>(slowLister, 1); }, 2},
        {"lister, three helpers", [&] { return std::make_unique<ImagePrefetch>(slowLister, 3); }, 2},
        {"lister red first, one helper", [&] { return std::make_unique<ImagePrefetch>(slowLister, 1, true); }, 2},
        {"failing lister", [&] { return std::make_unique<ImagePrefetch>(failingLister, 2); }, 0},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const std::unique_ptr<ImagePrefetch> prefetch = way.make();
        for (size_t i = 0; i < std::size(reads); ++i) {
            std::unique_ptr<uint32_t[]> pixels;
            int width = 0, height = 0;
            EXPECT_EQ(reads[i].read, LoadImageBits(reads[i].path, pixels, width, height, reads[i].redFirst))
                << reads[i].path;
            EXPECT_EQ(reads[i].width, width) << reads[i].path;
            EXPECT_EQ(plain[i], std::vector<uint32_t>(pixels.get(), pixels.get() + size_t(width) * height))
                << reads[i].path;
        }
        EXPECT_EQ(prefetch->Taken(), way.taken);
    }
    // A prefetch ended while its lister still lists (its thread may still be starting the other helpers) ends
    // whole, and the next one runs.
    for (int helpers : {1, 3, 8}) {
        SCOPED_TRACE(helpers);
        std::make_unique<ImagePrefetch>(slowLister, helpers).reset();
        const ImagePrefetch next(paths, 2);
        std::unique_ptr<uint32_t[]> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(LoadImageBits("pics/two.png", pixels, width, height, true));
        EXPECT_EQ(next.Taken(), 1);
    }
    // Without a prefetch nothing is taken from one.
    std::unique_ptr<uint32_t[]> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(LoadImageBits("pics/one.png", pixels, width, height, false));
}

} // namespace
