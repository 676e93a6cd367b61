/*
 * Checks the readers of compressed textures: PVR headers, PVRTC blocks, DXT surfaces and
 * rectangles of them, and the opening of DDS files. PVR files and single blocks are laid out by
 * hand, so the expected values can be worked out on paper; whole DDS files are written by
 * ImageMagick into a temporary folder, and its reading of them serves as the reference. Most
 * decoders are also given input that is a little too short or of a wrong size and must refuse it.
 */
#include "Renderer/CompressedTexture.h"
#include "ImageTestTools.h"
#include "Renderer/ImageTexture.h"
#include "engine/core/PakFileSystem.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian whatever the host: 0x12345678 is stored as 78 56 34 12. The buffer must already
// reach to at + 4.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// No tool in the distribution writes PVR files, so the header is laid out by hand.
Bytes PvrFile(uint32_t headerSize, int width, int height, uint32_t flags, uint32_t bitsPerPixel, size_t dataBytes,
              uint32_t surfaces = 1)
{
    // Fields not written below, and all the pixels, stay zero. Height comes before width in this
    // header.
    Bytes b(headerSize + dataBytes, 0);
    Put32(b, 0, headerSize);
    Put32(b, 4, uint32_t(height));
    Put32(b, 8, uint32_t(width));
    Put32(b, 16, flags);
    Put32(b, 24, bitsPerPixel);
    Put32(b, 40, 0xFF000000u);
    // Only the 52-byte header has the magic and the surface count. In the 44-byte one these
    // offsets already belong to the pixels.
    if (headerSize == 52) {
        std::memcpy(&b[44], "PVR!", 4);
        Put32(b, 48, surfaces);
    }
    return b;
}

TEST(ParsePvr, HeadersAndSizes)
{
    // Sizes to compare with: 2 x 2 pixels of 32 bits take 16 bytes and 4 x 4 take 64, so 63 is one
    // short. PVRTC counts in blocks of 8 bytes and at least 2 x 2 of them, so even 4 x 4 pixels at
    // 2 bits need 32 bytes.
    struct Case
    {
        const char* name;
        Bytes file;
        // When set, PVRTC data is expanded to 32-bit pixels, so 32 bytes of an 8 x 8 picture
        // become 8 * 8 * 4 = 256; otherwise the blocks are copied as they are.
        bool decode;
        bool accepted;
        int format;
        size_t bytes;
    } cases[] = {
        {"rgba8888_v2", PvrFile(52, 2, 2, 18, 32, 16), false, true, 2, 16},
        {"rgb565_v1", PvrFile(44, 2, 2, 19, 16, 8), false, true, 3, 8},
        {"v2_other_magic", [] {
             // The header is recognised by its size; another magic does not make the file fail.
             Bytes file = PvrFile(52, 2, 2, 18, 32, 16);
             std::memcpy(&file[44], "XXXX", 4);
             return file;
         }(), false, true, 2, 16},
        {"six_surfaces", PvrFile(52, 2, 2, 18, 32, 16, 6), false, false, 0, 0},
        {"no_surface", PvrFile(52, 2, 2, 18, 32, 16, 0), false, true, 2, 16},
        {"no_surface_cube", PvrFile(52, 2, 2, 18 | 0x1000, 32, 16, 0), false, false, 0, 0},
        {"v1_cube", PvrFile(44, 2, 2, 18 | 0x1000, 32, 16), false, false, 0, 0},
        {"odd_header", PvrFile(48, 2, 2, 18, 32, 16), false, false, 0, 0},
        {"twiddled_rgba", PvrFile(52, 2, 2, 18 | 0x200, 32, 16), false, false, 0, 0},
        {"unknown_type", PvrFile(52, 2, 2, 30, 32, 16), false, false, 0, 0},
        {"pixels_missing", PvrFile(52, 4, 4, 18, 32, 63), false, false, 0, 0},
        {"huge", PvrFile(52, 70000, 2, 18, 32, 16), false, false, 0, 0},
        {"pvrtc2_small_copied", PvrFile(52, 4, 4, 24 | 0x200, 2, 32), false, true, 8, 32},
        {"pvrtc4_copied_short", PvrFile(52, 8, 8, 25, 4, 31), false, false, 0, 0},
        {"pvrtc4_decoded", PvrFile(52, 8, 8, 25 | 0x200, 4, 32), true, true, 2, 8 * 8 * 4},
        {"pvrtc4_decoded_short", PvrFile(52, 16, 16, 25, 4, 64), true, false, 0, 0},
        {"pvrtc_not_power_of_two", PvrFile(52, 12, 8, 25, 4, 64), true, false, 0, 0},
        {"pvrtc_large_side_without_data", PvrFile(52, 8192, 4096, 24, 2, 16), true, false, 0, 0},
        {"truncated_header", Bytes(30, 0), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        int width = -1, height = -1, format = -1;
        bool alpha = false;
        // Three bytes that a refused file must leave in place, so a caller's buffer is not resized
        // by a failure.
        Bytes data{1, 2, 3};
        ASSERT_EQ(c.accepted, ParsePvr(c.file.data(), c.file.size(), width, height, format, alpha, data, c.decode))
            << c.name;
        if (c.accepted) {
            EXPECT_EQ(c.format, format) << c.name;
            EXPECT_EQ(c.bytes, data.size()) << c.name;
            EXPECT_TRUE(alpha);
        } else {
            EXPECT_EQ(3u, data.size()) << c.name;
        }
    }
}

// Opaque colour A words: red, green and blue of 5, 5 and 4 bits.
uint32_t OpaqueColourA(int r, int g, int b4)
{
    // Bit 15 marks the colour opaque, red starts at bit 10, green at 5 and blue at 1. Nothing is
    // masked: r and g must stay within 31 and b4 within 15, or they spill into the next field.
    // OpaqueColourA(31, 0, 0) is 0xFC00.
    return 0x8000u | uint32_t(r) << 10 | uint32_t(g) << 5 | uint32_t(b4) << 1;
}

TEST(DecompressPvrtc, BlockColoursLandAtTheirCentresInMortonOrder)
{
    // 8 x 8 at 4 bits per pixel: 2 x 2 blocks, stored in the order (0,0), (0,1), (1,0), (1,1) as (x, y).
    const uint32_t colours[4] = {OpaqueColourA(31, 0, 0), OpaqueColourA(0, 31, 0), OpaqueColourA(0, 0, 15),
                                 OpaqueColourA(31, 31, 15)};
    Bytes data(32, 0);
    // A block is four bytes of modulation followed by four of colours. The modulation stays zero,
    // which selects colour A alone, so colour B does not show.
    for (int i = 0; i < 4; ++i)
        Put32(data, size_t(i) * 8 + 4, colours[i]);
    Bytes out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPvrtc(data.data(), data.size(), false, 8, 8, false, out.data()));
    // A block covers 4 x 4 pixels and its colour is exact at offset (2, 2) in it: block (0,1) is
    // probed at (2, 6). Elsewhere neighbouring blocks blend; at (4, 2), midway between red and
    // blue, red is about 128.
    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{2, 2, 255, 0, 0}, {2, 6, 0, 255, 0}, {6, 2, 0, 0, 255}, {6, 6, 255, 255, 255}};
    for (const Probe& p : probes) {
        const uint8_t* pixel = &out[(size_t(p.y) * 8 + p.x) * 4];
        EXPECT_EQ(p.r, pixel[0]) << p.x << "," << p.y;
        EXPECT_EQ(p.g, pixel[1]) << p.x << "," << p.y;
        EXPECT_EQ(p.b, pixel[2]) << p.x << "," << p.y;
        EXPECT_EQ(255, pixel[3]);
    }
    // Halfway between two block centres the colours mix.
    EXPECT_NEAR(128, out[(2 * 8 + 4) * 4 + 0], 2);

    // One byte less than the four blocks, then a width that is not a power of two.
    EXPECT_FALSE(DecompressPvrtc(data.data(), data.size() - 1, false, 8, 8, false, out.data()));
    EXPECT_FALSE(DecompressPvrtc(data.data(), data.size(), false, 6, 8, false, out.data()));
    // At 2 bits per pixel a block is 8 x 4 pixels, so 16 x 8 is again four blocks and the same 32
    // bytes are enough.
    Bytes small(16 * 8 * 4);
    EXPECT_TRUE(DecompressPvrtc(data.data(), data.size(), true, 16, 8, true, small.data()));
}

TEST(AlignRectTo4, CoversWithWholeBlocks)
{
    // The start is rounded down and the end up to a multiple of 4. For y 6 and height 3 the range
    // 6..9 becomes 4..12, hence a height of 8 although 3 rows would fit into one block.
    struct Case
    {
        int x, y, w, h;
        int ax, ay, aw, ah;
    } cases[] = {
        {5, 6, 3, 3, 4, 4, 4, 8}, {0, 0, 4, 4, 0, 0, 4, 4}, {5, 6, 10, 10, 4, 4, 12, 12}, {3, 0, 1, 1, 0, 0, 4, 4}};
    for (const Case& c : cases) {
        BlockRect r;
        AlignRectTo4(c.x, c.y, c.w, c.h, r);
        EXPECT_EQ(c.ax, r.x);
        EXPECT_EQ(c.ay, r.y);
        EXPECT_EQ(c.aw, r.width);
        EXPECT_EQ(c.ah, r.height);
    }
}

// Writes a picture whose alpha rises from left to right, without mipmaps, so one surface follows
// the header. The file is named after the compression: a second call with the same one in the same
// folder replaces it. The result is empty if the tool fails, which callers catch by the size
// check.
Bytes MakeDds(const TempDir& dir, const std::string& compression, int width, int height)
{
    const std::string path = dir / (compression + ".dds");
    // The "!" makes ImageMagick take the size exactly instead of keeping the aspect ratio.
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
    if (!ImageTestTools::Run({kConvert, "rose:", "-resize", size, "-alpha", "set", "-channel", "A", "-fx", "i/w",
                              "+channel", "-define", "dds:compression=" + compression, "-define", "dds:mipmaps=0",
                              path}))
        return {};
    return ReadFile(path);
}

TEST(DecodeDxt, SurfacesAsImageMagickReadsThem)
{
    TempDir dir;
    struct Case
    {
        const char* compression;
        int type;
    } cases[] = {{"dxt1", ImageTexture::Dxt1}, {"dxt5", ImageTexture::Dxt5}};
    for (const Case& c : cases) {
        const Bytes file = MakeDds(dir, c.compression, 64, 48);
        // A DDS file starts with 4 bytes of magic and a header of 124, so the surface begins at
        // 128.
        ASSERT_GT(file.size(), 128u) << c.compression;
        // Bytes in one row of blocks: 16 blocks of 8 bytes are 128 for DXT1, 16 of 16 are 256 for
        // DXT5. The 48 pixel rows make 12 such rows.
        const size_t pitch = size_t(64 / 4) * DxtBlockBytes(c.type);
        std::vector<uint32_t> pixels(64 * 48);
        ASSERT_TRUE(DecodeDxtSurface(c.type, file.data() + 128, file.size() - 128, 64, 48, int(pitch), pixels.data()));
        std::vector<uint32_t> expected = MagickPixels(dir / (std::string(c.compression) + ".dds"));
        if (c.type ==
            ImageTexture::Dxt1) // our DXT1 file is opaque or punched through; compare the colours where opaque
            for (size_t i = 0; i < expected.size(); ++i)
                if ((pixels[i] >> 24) == 0)
                    expected[i] = pixels[i];
        // The two decoders may round interpolated colours differently, so a small difference per
        // channel is allowed.
        EXPECT_LE(MaxChannelDifference(expected, pixels.data(), pixels.size()), 3) << c.compression;
        // One byte short of the surface: refused before reading past it.
        EXPECT_FALSE(DecodeDxtSurface(c.type, file.data() + 128, pitch * 12 - 1, 64, 48, int(pitch), pixels.data()));
    }
}

TEST(DecodeDxt, BlockModes)
{
    // DXT1 with the first colour not greater than the second: three colours and transparent black at index 3.
    uint8_t dxt1[8] = {0x00, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}; // c0 black, c1 blue, every index 3
    uint32_t out[16];
    ASSERT_TRUE(DecodeDxtSurface(ImageTexture::Dxt1, dxt1, sizeof dxt1, 4, 4, 8, out));
    EXPECT_EQ(0u, out[0]);
    // The lowest two bits of the index bytes belong to the first pixel. Halfway between blue 0 and
    // 255 is 127, or 0x7F.
    dxt1[4] = 0x02; // first pixel index 2: halfway
    ASSERT_TRUE(DecodeDxtSurface(ImageTexture::Dxt1, dxt1, sizeof dxt1, 4, 4, 8, out));
    EXPECT_EQ(0xFF00007Fu, out[0]);

    // DXT3 keeps four colours even when the first is smaller, and takes 4-bit alpha.
    uint8_t dxt3[16] = {0x0F, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x1F, 0x00, 0x03, 0, 0, 0};
    // The low half of the first alpha byte, 15, makes pixel 0 opaque; the high half, 0, makes
    // pixel 1 transparent, and its index 0 is black.
    ASSERT_TRUE(DecodeDxtSurface(ImageTexture::Dxt3, dxt3, sizeof dxt3, 4, 4, 16, out));
    EXPECT_EQ(0xFF0000AAu, out[0]); // index 3: (0 + 2 x 255 + 1) / 3
    EXPECT_EQ(0x00000000u, out[1]);

    EXPECT_FALSE(DecodeDxtSurface(ImageTexture::Dxt2, dxt3, sizeof dxt3, 4, 4, 16, out));
    EXPECT_FALSE(DecodeDxtSurface(ImageTexture::Dxt4, dxt3, sizeof dxt3, 4, 4, 16, out));
    // The width has to be a whole number of blocks.
    EXPECT_FALSE(DecodeDxtSurface(ImageTexture::Dxt3, dxt3, sizeof dxt3, 6, 4, 16, out));
    EXPECT_FALSE(DecodeDxtSurface(14, dxt3, sizeof dxt3, 4, 4, 16, out));
}

TEST(DecodeDxt, WantedRectangleOutOfTheAlignedOne)
{
    TempDir dir;
    const Bytes file = MakeDds(dir, "dxt5", 64, 64);
    ASSERT_GT(file.size(), 128u);
    const uint8_t* data = file.data() + 128;
    const size_t size = file.size() - 128;
    const int pitch = 16 * 16;
    std::vector<uint32_t> whole(64 * 64);
    ASSERT_TRUE(DecodeDxtSurface(ImageTexture::Dxt5, data, size, 64, 64, pitch, whole.data()));

    BlockRect wanted{5, 6, 10, 10}, aligned;
    AlignRectTo4(wanted.x, wanted.y, wanted.width, wanted.height, aligned);
    ASSERT_EQ(12, aligned.width);
    // The aligned rectangle starts at (4, 4), one block down and one across: 256 + 16 = 272 bytes.
    // The size passed on must shrink by the same amount, or the length check would allow reads
    // past the end.
    const size_t offset = size_t(aligned.y / 4) * pitch + size_t(aligned.x / 4) * 16;
    std::vector<uint32_t> part(100);
    ASSERT_TRUE(DecodeDxtBlocks(data + offset, size - offset, ImageTexture::Dxt5, pitch, wanted, aligned, part.data()));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(whole[size_t(6 + y) * 64 + 5 + x], part[size_t(y) * 10 + x]) << x << "," << y;

    // Uncompressed rows are copied from the wanted row on.
    std::vector<uint32_t> rows(10 * 3);
    // The output is packed to the wanted width of 3, not to the source's 64 pixels: rows[2] ends
    // the first wanted row and rows[3] begins the next.
    const BlockRect plainWanted{0, 2, 3, 2}, plainAligned{0, 0, 4, 4};
    ASSERT_TRUE(DecodeDxtBlocks(reinterpret_cast<const uint8_t*>(whole.data()), whole.size() * 4,
                                ImageTexture::Uncompressed, 64 * 4, plainWanted, plainAligned, rows.data()));
    EXPECT_EQ(whole[2 * 64 + 2], rows[2]);
    EXPECT_EQ(whole[3 * 64 + 0], rows[3]);
    EXPECT_FALSE(DecodeDxtBlocks(data, 100, ImageTexture::Dxt5, pitch, wanted, aligned, part.data()));
    EXPECT_FALSE(DecodeDxtBlocks(data, size, 7, pitch, wanted, aligned, part.data()));
}

TEST(OpenDdsFile, ChecksTheMagicAndLength)
{
    TempDir dir;
    ASSERT_GT(MakeDds(dir, "dxt5", 8, 8).size(), 128u);
    ASSERT_TRUE(WriteFile(dir / "short.dds", Bytes(100, 0)));
    // Long enough for a header, so it is the missing magic that gets this file refused, while
    // short.dds fails by its length.
    Bytes notDds(300, 0);
    ASSERT_TRUE(WriteFile(dir / "png.dds", notDds));
    ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
    // The folder is mounted so that the files can be opened by bare name.
    ASSERT_TRUE(PakMount(dir.Path(), nullptr, false));

    int64_t size = 0;
    int type = 0;
    PakFile* file = OpenDdsFile("dxt5.dds", size, type);
    ASSERT_TRUE(file);
    EXPECT_EQ(8 * 8, size); // 4 blocks of 16 bytes
    EXPECT_EQ(13, type);
    // The file is handed over positioned at the surface, and the size leaves out the header; the
    // caller closes it.
    EXPECT_EQ(128, PakFileTell(file));
    PakFileClose(file);
    for (const char* bad : {"short.dds", "png.dds", "missing.dds"})
        EXPECT_FALSE(OpenDdsFile(bad, size, type)) << bad;
    PakFileSystemShutdown();
}

} // namespace
