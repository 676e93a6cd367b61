#include "ImageTestTools.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "platform/FileStore.h"

#include <climits>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Make(const std::vector<std::string>& args, const std::string& output)
{
    TempDir dir;
    std::vector<std::string> all = {kConvert};
    all.insert(all.end(), args.begin(), args.end());
    const std::string::size_type colon = output.find(':');
    const std::string name = colon == std::string::npos ? output : output.substr(colon + 1);
    all.push_back(output.substr(0, colon == std::string::npos ? 0 : colon + 1) + (dir / name));
    if (!ImageTestTools::Run(all))
        return {};
    return ReadFile(dir / name);
}

Bytes TopLeftTga()
{
    return Make({"rose:", "-alpha", "set", "-orient", "TopLeft", "-compress", "none"}, "a.tga");
}

void Put16Le(Bytes& b, size_t at, int v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

Bytes TgaWithSize(int width, int height)
{
    Bytes b = TopLeftTga();
    Put16Le(b, 12, width);
    Put16Le(b, 14, height);
    return b;
}

Bytes Truncated(Bytes b, double keep)
{
    b.resize(size_t(b.size() * keep));
    return b;
}

void Put32Le(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

void Put32Be(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The header chunk of a PNG with another size and a correct checksum, so only the size is wrong.
Bytes PngWithSize(uint32_t width, uint32_t height)
{
    Bytes b = Make({"rose:"}, "PNG24:a.png");
    Put32Be(b, 16, width);
    Put32Be(b, 20, height);
    Put32Be(b, 29, uint32_t(crc32(0, b.data() + 12, 17)));
    return b;
}

Bytes JpegWithSize(int width, int height)
{
    Bytes b = Make({"rose:"}, "a.jpg");
    for (size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = uint8_t(height >> 8);
            b[i + 6] = uint8_t(height);
            b[i + 7] = uint8_t(width >> 8);
            b[i + 8] = uint8_t(width);
            break;
        }
    return b;
}

// Offset of the image descriptor's fields (after the 0x2C byte) in a GIF made by ImageMagick.
size_t GifDescriptor(const Bytes& b)
{
    size_t pos = 13 + ((b[10] & 0x80) ? 3 * (2u << (b[10] & 7)) : 0);
    while (pos < b.size() && b[pos] == 0x21) {
        pos += 2;
        while (pos < b.size() && b[pos] != 0)
            pos += b[pos] + 1u;
        ++pos;
    }
    return pos + 1;
}

Bytes Gif()
{
    return Make({"rose:", "-colors", "16"}, "a.gif");
}

Bytes GifWithSize(int width, int height)
{
    Bytes b = Gif();
    const size_t d = GifDescriptor(b);
    Put16Le(b, d + 4, width);
    Put16Le(b, d + 6, height);
    return b;
}

// Keeps only the first entries of the global colour table (none at all for 0) so that indexes point past it.
Bytes GifWithTable(int entries)
{
    Bytes b = Gif();
    const size_t tableBytes = 3 * (2u << (b[10] & 7));
    const size_t keep = entries == 0 ? 0 : 3 * size_t(entries);
    b.erase(b.begin() + 13 + keep, b.begin() + 13 + tableBytes);
    if (entries == 0)
        b[10] &= 0x7F;
    else
        b[10] = uint8_t((b[10] & 0xF8) | 0); // two entries
    return b;
}

Bytes Mask()
{
    return Make({"rose:", "-alpha", "off", "-monochrome", "-type", "Bilevel"}, "BMP3:a.bmp");
}

Bytes MaskWith(std::function<void(Bytes&)> patch)
{
    Bytes b = Mask();
    patch(b);
    return b;
}

struct MalformedCase
{
    const char* name;
    std::function<Bytes()> make;
    MemoryDecoder decode;
    bool decodes; // a damaged file that still yields a picture of this size
    int width = 0;
    int height = 0;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedImage : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedImage, RefusedOrBoundedWithoutCrash)
{
    const MalformedCase& c = GetParam();
    const Bytes bytes = c.make();
    ASSERT_TRUE(c.decodes || !bytes.empty() || std::string(c.name).find("empty") != std::string::npos);
    MemoryImageSource source(bytes);
    DecodedImage image = c.decode(source);
    ASSERT_EQ(c.decodes, image != nullptr) << c.name;
    if (image) {
        EXPECT_EQ(c.width, image->width);
        EXPECT_EQ(c.height, image->height);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedImage,
    testing::Values(
        MalformedCase{"tga_24_bit",
                      [] {
                          return Make({"rose:", "-orient", "TopLeft", "-compress", "none"}, "a.tga");
                      },
                      kTga, false},
        MalformedCase{"tga_bottom_left",
                      [] {
                          return Make({"rose:", "-alpha", "set", "-compress", "none"}, "a.tga");
                      },
                      kTga, false},
        MalformedCase{"tga_run_length",
                      [] {
                          return Make({"rose:", "-alpha", "set", "-orient", "TopLeft", "-compress", "RLE"}, "a.tga");
                      },
                      kTga, false},
        MalformedCase{"tga_truncated", [] { return Truncated(TopLeftTga(), 0.5); }, kTga, false},
        MalformedCase{"tga_huge", [] { return TgaWithSize(0xFFFF, 0xFFFF); }, kTga, false},
        MalformedCase{"tga_size_past_file", [] { return TgaWithSize(8000, 8000); }, kTga, false},
        MalformedCase{"png_empty", [] { return Bytes(); }, kPng, false},
        MalformedCase{"png_truncated", [] { return Truncated(Make({"rose:"}, "PNG24:a.png"), 0.6); }, kPng, false},
        MalformedCase{"png_damaged_data",
                      [] {
                          Bytes b = Make({"rose:"}, "PNG24:a.png");
                          b[b.size() / 2] ^= 0x55;
                          return b;
                      },
                      kPng, false},
        MalformedCase{"png_huge_side", [] { return PngWithSize(20000, 10); }, kPng, false},
        MalformedCase{"png_huge_area", [] { return PngWithSize(16384, 16384); }, kPng, false},
        MalformedCase{"jpeg_empty", [] { return Bytes(); }, kJpeg, false},
        MalformedCase{"jpeg_garbage", [] { return Bytes{0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8}; }, kJpeg, false},
        MalformedCase{"jpeg_huge", [] { return JpegWithSize(0xFFFF, 0xFFFF); }, kJpeg, false},
        MalformedCase{"jpeg_truncated", [] { return Truncated(Make({"rose:"}, "a.jpg"), 0.6); }, kJpeg, true, 70, 46},
        MalformedCase{"gif_not_gif", [] { return Bytes{'G', 'I', 'F', '8', '8', 'a', 0, 0, 0, 0, 0, 0, 0}; }, kGif,
                      false},
        MalformedCase{"gif_huge", [] { return GifWithSize(0xFFFF, 0xFFFF); }, kGif, false},
        MalformedCase{"gif_zero_width", [] { return GifWithSize(0, 46); }, kGif, false},
        MalformedCase{"gif_data_past_size", [] { return GifWithSize(3, 2); }, kGif, true, 3, 2},
        MalformedCase{"gif_truncated", [] { return Truncated(Gif(), 0.5); }, kGif, false},
        MalformedCase{"gif_indexes_past_table", [] { return GifWithTable(2); }, kGif, true, 70, 46},
        MalformedCase{"gif_no_table", [] { return GifWithTable(0); }, kGif, true, 70, 46},
        MalformedCase{"gif_bad_code_size",
                      [] {
                          Bytes b = Gif();
                          b[GifDescriptor(b) + 9] = 12;
                          return b;
                      },
                      kGif, false}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Remembers the largest read the decoder asked for: a buffer that size was allocated for it.
class LargestReadSource : public MemoryImageSource
{
public:
    using MemoryImageSource::MemoryImageSource;
    size_t Read(void* buffer, size_t size) override
    {
        largest = std::max(largest, size);
        return MemoryImageSource::Read(buffer, size);
    }
    size_t largest = 0;
};

// The signature and header chunk of a real PNG followed by one chunk that declares almost 2 GiB: 41 bytes.
TEST(MalformedImage, PngChunkLongerThanTheFileIsRefusedUnread)
{
    const Bytes real = Make({"rose:"}, "PNG24:a.png");
    ASSERT_GT(real.size(), 33u);
    for (const char* type : {"tEXt", "zTXt", "iCCP", "prVt"}) {
        Bytes b(real.begin(), real.begin() + 33);
        b.resize(41);
        Put32Be(b, 33, 0x7FFFFFF0u);
        std::copy(type, type + 4, b.begin() + 37);
        LargestReadSource source(b);
        EXPECT_FALSE(DecodePng(source)) << type;
        EXPECT_LE(source.largest, b.size()) << type;
    }
    // A comment that unpacks to far more than the file still lets the picture load.
    const Bytes commented = Make({"rose:", "-set", "comment", std::string(100000, 'a')}, "PNG24:a.png");
    ASSERT_GT(commented.size(), 0u);
    ASSERT_LT(commented.size(), 100000u);
    MemoryImageSource source(commented);
    DecodedImage image = DecodePng(source);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 70);
}

// Peak resident memory of this process in kB since the last reset (Linux keeps it per process).
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A picture whose data ends early is refused, and costs memory only for the data it holds: a GIF of 217 bytes
// that declares 14648 x 2145 pixels (126 MB of pixels) is found short before any of that is taken.
TEST(MalformedImage, AGifCutShortIsRefusedWithoutTakingItsDeclaredSize)
{
    Bytes cut = Gif();
    const size_t d = GifDescriptor(cut);
    Put16Le(cut, d + 4, 14648);
    Put16Le(cut, d + 6, 2145);
    cut.resize(217);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = PeakResidentKb();
    ASSERT_GT(before, 0);
    MemoryImageSource source(cut);
    EXPECT_FALSE(DecodeGif(source));
    EXPECT_LT(PeakResidentKb() - before, 16 * 1024) << "kB taken beyond the peak before";

    // Cut anywhere in its data, a picture that fits is refused as well.
    const Bytes whole = Gif();
    MemoryImageSource full(whole);
    ASSERT_TRUE(DecodeGif(full));
    for (const double keep : {0.5, 0.9, 0.99}) {
        const Bytes part = Truncated(whole, keep);
        MemoryImageSource source(part);
        EXPECT_FALSE(DecodeGif(source)) << keep;
    }
}

TEST(MalformedImage, GifIndexesPastTheTableAreTransparent)
{
    // With a two-entry table every other index becomes transparent black.
    const Bytes shortTable = GifWithTable(2);
    MemoryImageSource small(shortTable);
    DecodedImage mapped = DecodeGif(small);
    ASSERT_TRUE(mapped);
    int zeros = 0;
    for (int i = 0; i < 70 * 46; ++i) {
        const uint32_t p = mapped->pixels[i];
        EXPECT_TRUE(p == 0 ||
                    p == 0xFF000000u + (uint32_t(shortTable[13]) << 16 | shortTable[14] << 8 | shortTable[15]) ||
                    p == 0xFF000000u + (uint32_t(shortTable[16]) << 16 | shortTable[17] << 8 | shortTable[18]));
        zeros += p == 0;
    }
    EXPECT_GT(zeros, 0);
}

// Hit masks: a 0 bit (black in ImageMagick's two-colour table) is a hit.
struct MaskCase
{
    const char* name;
    std::function<void(Bytes&)> patch;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedMask : public testing::TestWithParam<MaskCase>
{
};

TEST_P(MalformedMask, Refused)
{
    const Bytes bytes = MaskWith(GetParam().patch);
    MemoryImageSource source(bytes);
    std::vector<uint32_t> mask{1, 2, 3};
    int width = 7, height = 9;
    EXPECT_FALSE(LoadHitMaskBits(source, mask, width, height));
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedMask,
                         testing::Values(MaskCase{"width_zero", [](Bytes& b) { Put32Le(b, 18, 0); }},
                                         MaskCase{"width_negative", [](Bytes& b) { Put32Le(b, 18, -70); }},
                                         MaskCase{"height_zero", [](Bytes& b) { Put32Le(b, 22, 0); }},
                                         MaskCase{"height_int_min", [](Bytes& b) { Put32Le(b, 22, INT_MIN); }},
                                         MaskCase{"huge", [](Bytes& b) { Put32Le(b, 18, 1 << 20); }},
                                         MaskCase{"rows_past_file", [](Bytes& b) { Put32Le(b, 22, 4000); }},
                                         MaskCase{"truncated", [](Bytes& b) { b.resize(b.size() - 20); }},
                                         MaskCase{"eight_bits", [](Bytes& b) { Put16Le(b, 28, 8); }},
                                         MaskCase{"compressed", [](Bytes& b) { Put32Le(b, 30, 1); }},
                                         MaskCase{"core_header", [](Bytes& b) { Put32Le(b, 14, 12); }},
                                         MaskCase{"signature", [](Bytes& b) { b[0] = 'X'; }}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(HitMask, RowsFollowTheSignOfTheHeight)
{
    TempDir dir;
    const std::string path = dir / "a.bmp";
    ASSERT_TRUE(
        ImageTestTools::Run({kConvert, "rose:", "-alpha", "off", "-monochrome", "-type", "Bilevel", "BMP3:" + path}));
    const std::vector<uint32_t> magick = MagickPixels(path);
    Bytes bytes = ReadFile(path);

    for (bool topDown : {false, true}) {
        if (topDown)
            Put32Le(bytes, 22, -46);
        MemoryImageSource source(bytes);
        std::vector<uint32_t> mask;
        int width = 0, height = 0;
        ASSERT_TRUE(LoadHitMaskBits(source, mask, width, height));
        ASSERT_EQ(70, width);
        ASSERT_EQ(46, height);
        ASSERT_EQ(size_t(70 * 46 + 31) / 32, mask.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Top-down, the file's bottom row (ImageMagick's last) becomes mask row 0.
                const int magickRow = topDown ? height - 1 - y : y;
                const bool black = (magick[size_t(magickRow) * width + x] & 0xFFFFFF) == 0;
                const size_t k = size_t(y) * width + x;
                ASSERT_EQ(black, ((mask[k / 32] >> (k % 32)) & 1) != 0) << x << "," << y << " topDown " << topDown;
            }
    }
}

TEST(WriteBmp24, PadsRowsAndImageMagickReadsItBack)
{
    TempDir dir;
    const uint32_t pixels[3 * 3] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0,
                                    0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C};
    for (bool flip : {false, true}) {
        const std::string path = dir / (flip ? "flip.bmp" : "plain.bmp");
        ASSERT_TRUE(WriteBmp24(pixels, 3, 3, 12, path, flip));
        // Screenshots go to the player's folder, whose files are private.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const Bytes b = ReadFile(path);
        ASSERT_EQ(54u + 3 * 12, b.size());
        EXPECT_EQ(54u + 36, uint32_t(b[2] | b[3] << 8 | b[4] << 16 | b[5] << 24));
        EXPECT_EQ(0, b[54 + 9] | b[54 + 10] | b[54 + 11]);
        // A positive height is bottom-up, so without flip ImageMagick shows source row 0 at the bottom.
        const std::vector<uint32_t> seen = MagickPixels(path);
        ASSERT_EQ(9u, seen.size());
        for (int row = 0; row < 3; ++row)
            for (int x = 0; x < 3; ++x) {
                const int sourceRow = flip ? row : 2 - row;
                EXPECT_EQ(pixels[sourceRow * 3 + x], seen[size_t(row) * 3 + x]);
            }
    }
    EXPECT_FALSE(WriteBmp24(pixels, 3, 3, 12, dir / "missing/x.bmp", false));
    EXPECT_FALSE(WriteBmp24(pixels, 0, 3, 12, dir / "zero.bmp", false));
}

// A disk that fills up halfway through the picture.
class FullDisk : public Platform::PosixFileStore
{
protected:
    long WriteSome(int fd, const char* data, std::size_t size) override
    {
        return size > 1 ? PosixFileStore::WriteSome(fd, data, size / 2) : -1;
    }
};

TEST(WriteBmp24, AWriteThatFailsMidwayKeepsThePreviousPictureAndLeavesNoPartOfTheNewOne)
{
    TempDir dir;
    const uint32_t before[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    const std::string path = dir / "screenshot.bmp";
    ASSERT_TRUE(WriteBmp24(before, 2, 2, 8, path, false));
    const Bytes kept = ReadFile(path);
    std::vector<uint32_t> after(64 * 64, 0xFFFFFFFF);
    FullDisk full;
    Platform::SetSystemFileStore(&full);
    const bool written = WriteBmp24(after.data(), 64, 64, 64 * 4, path, true);
    Platform::SetSystemFileStore(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), kept);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"screenshot.bmp"});
}

} // namespace
