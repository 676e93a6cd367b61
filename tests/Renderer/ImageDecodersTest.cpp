/*
 * Checks the PNG, JPEG, GIF and TGA decoders against ImageMagick. Each case has convert write its
 * built-in rose picture to a temporary file, decodes that file's bytes from memory, and compares
 * the result channel by channel with the pixels ImageMagick reads from the same file. PNG and JPEG
 * are then decoded a second time with red and blue exchanged and compared with the first result.
 * The cases differ in pixel layout, interlacing and transparency, and each carries the difference
 * it may show.
 */
#include "Renderer/ImageDecoders.h"
#include "ImageTestTools.h"
#include "Renderer/ImageSource.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

// The source ends with this call, so the returned picture has to hold its pixels without referring
// to it.
DecodedImage DecodeBytes(MemoryDecoder decode, const std::vector<uint8_t>& bytes)
{
    MemoryImageSource source(bytes);
    return decode(source);
}

struct FormatCase
{
    // Also becomes the test's suffix, so it must be unique and made of letters, digits and
    // underscores, as gtest demands.
    const char* name;
    std::vector<std::string> source; // convert arguments before the output
    const char* format;              // ImageMagick's format prefix of the output, where the name alone does not say
    const char* file;
    MemoryDecoder decode;
    int tolerance; // 16-bit samples and JPEG colour conversion may round differently from ImageMagick
};

// gtest finds this by argument-dependent lookup, so it must stay in FormatCase's namespace;
// otherwise gtest prints a failing case as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeMatchesMagick : public testing::TestWithParam<FormatCase>
{
};

TEST_P(DecodeMatchesMagick, PixelsAsImageMagickReadsThem)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = Concat({kConvert}, c.source);
    // The output comes last, as convert expects. A prefix such as "PNG32:" forces 8-bit RGBA; with
    // an empty one the extension picks the format.
    args.push_back(c.format + (dir / c.file));
    ASSERT_TRUE(ImageTestTools::Run(args)) << "convert failed for " << c.name;
    const std::vector<uint8_t> bytes = ReadFile(dir / c.file);
    ASSERT_FALSE(bytes.empty());

    DecodedImage image = DecodeBytes(c.decode, bytes);
    ASSERT_TRUE(image) << c.name;
    // The built-in rose is 70 x 46 and no case resizes it.
    EXPECT_EQ(70, image->width);
    EXPECT_EQ(46, image->height);

    // Read back from the written file rather than from the source picture, so losses from JPEG or
    // a reduced palette are in both sides and do not count.
    std::vector<uint32_t> expected = MagickPixels(dir / c.file);
    // A transparent GIF index decodes as transparent black, whatever colour its table entry holds.
    if (c.decode == static_cast<MemoryDecoder>(DecodeGif))
        for (uint32_t& p : expected)
            if ((p >> 24) == 0)
                p = 0;
    EXPECT_LE(MaxChannelDifference(expected, image->pixels.get(), size_t(image->width) * image->height), c.tolerance)
        << c.name;

    // PNG and JPEG also read straight into words with red and blue exchanged: the same pixels, exchanged.
    using RedFirstDecoder = DecodedImage (*)(ImageSource&, bool);
    // Stays null for GIF and TGA, which skips the exchanged check. The pointer type picks the
    // overload that takes the flag.
    RedFirstDecoder redFirst = nullptr;
    if (c.decode == kPng)
        redFirst = DecodePng;
    else if (c.decode == kJpeg)
        redFirst = DecodeJpeg;
    if (redFirst) {
        MemoryImageSource source(bytes);
        DecodedImage exchanged = redFirst(source, true);
        ASSERT_TRUE(exchanged) << c.name;
        EXPECT_TRUE(exchanged->redFirst);
        EXPECT_FALSE(image->redFirst);
        // Must stop the test on a mismatch, because the loop indexes both pictures with the first
        // one's count.
        ASSERT_EQ(image->width * image->height, exchanged->width * exchanged->height);
        int wrong = 0;
        for (int i = 0; i < image->width * image->height; ++i) {
            const uint32_t p = image->pixels[i];
            // Alpha and green stay, the other two bytes trade places: 0x80102030 gives 0x80002000
            // | 0x10 | 0x300000 = 0x80302010.
            wrong += exchanged->pixels[i] != ((p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16));
        }
        EXPECT_EQ(0, wrong) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeMatchesMagick,
    testing::Values(
        FormatCase{"png_rgba8", kRoseWithAlpha, "PNG32:", "a.png", kPng, 0},
        FormatCase{"png_rgb8", {"rose:"}, "PNG24:", "a.png", kPng, 0},
        FormatCase{"png_rgba16", Concat(kRoseWithAlpha, {"-depth", "16"}), "PNG64:", "a.png", kPng, 1},
        FormatCase{"png_palette", {"rose:", "-colors", "16"}, "PNG8:", "a.png", kPng, 0},
        FormatCase{"png_palette_transparency",
                   {"rose:", "-alpha", "set", "-channel", "A", "-fx", "i>30", "+channel", "-colors", "16"},
                   "PNG8:",
                   "a.png",
                   kPng,
                   0},
        FormatCase{"png_grey8", {"rose:", "-colorspace", "Gray", "-depth", "8"}, "", "a.png", kPng, 0},
        FormatCase{"png_grey16", {"rose:", "-colorspace", "Gray", "-depth", "16"}, "", "a.png", kPng, 1},
        FormatCase{"png_grey_alpha16",
                   Concat(kRoseWithAlpha, {"-colorspace", "Gray", "-type", "GrayscaleAlpha", "-depth", "16"}), "",
                   "a.png", kPng, 1},
        FormatCase{"png_interlaced", Concat(kRoseWithAlpha, {"-interlace", "PNG"}), "PNG32:", "a.png", kPng, 0},
        FormatCase{"jpeg_rgb", {"rose:", "-quality", "90"}, "", "a.jpg", kJpeg, 1},
        FormatCase{"jpeg_grey", {"rose:", "-colorspace", "Gray"}, "", "a.jpg", kJpeg, 1},
        FormatCase{"jpeg_cmyk", {"rose:", "-colorspace", "CMYK"}, "", "a.jpg", kJpeg, 2},
        FormatCase{"jpeg_progressive", {"rose:", "-interlace", "JPEG"}, "", "a.jpg", kJpeg, 1},
        FormatCase{"gif_plain", {"rose:"}, "", "a.gif", kGif, 0},
        FormatCase{"gif_interlaced", {"rose:", "-interlace", "GIF"}, "", "a.gif", kGif, 0},
        FormatCase{"gif_transparent", {"rose:", "-fuzz", "20%", "-transparent", "#DD4444"}, "", "a.gif", kGif, 0},
        FormatCase{"tga_top_left", Concat(kRoseWithAlpha, {"-orient", "TopLeft", "-compress", "none"}), "", "a.tga",
                   kTga, 0},
        FormatCase{
            "tga_with_id_field",
            Concat(kRoseWithAlpha, {"-set", "comment", "an id field", "-orient", "TopLeft", "-compress", "none"}), "",
            "a.tga", kTga, 0}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

} // namespace
