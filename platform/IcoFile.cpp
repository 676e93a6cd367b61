/*
 * Turns the bytes of an icon file into one RGBA image with its top row first. DecodeIco checks the
 * directory, picks the usable entry with the largest area, then either passes it to libpng or
 * unpacks the bitmap itself: header, palette, colour rows, one-bit mask. Offsets and lengths come
 * from the file, so they are compared with the buffer before the bytes behind them are read. The
 * image in out is written only once the chosen entry has passed its checks.
 */
#include "platform/IcoFile.h"

#include <png.h>

#include <cstring>

namespace Nimbo::Platform {

namespace {

// Longest side accepted for either kind of entry, which also bounds the decoded picture at 1024 *
// 1024 * 4 bytes.
constexpr int kMaxSide = 1024;

std::uint32_t Read16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}
std::uint32_t Read32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint32_t ReadBe32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Whether an entry of `length` bytes at `entry` is a PNG picture (as icons of 256 pixels are stored); its size from
// the header chunk, which must come first.
bool IsPngEntry(const std::uint8_t* entry, std::size_t length, int& width, int& height)
{
    // 24 bytes cover the signature (8), the chunk's length and type (8) and its width and height
    // (8).
    if (length < 24 || std::memcmp(entry, kPngSignature, 8) != 0 || std::memcmp(entry + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t w = ReadBe32(entry + 16), h = ReadBe32(entry + 20);
    // A larger side becomes 1025, so 0xFFFFFFFF can't turn negative as an int and the caller's
    // limit test still rejects it.
    width = w > kMaxSide ? kMaxSide + 1 : int(w);
    height = h > kMaxSide ? kMaxSide + 1 : int(h);
    return true;
}

// A PNG entry decoded whole to RGBA.
bool DecodePngEntry(const std::uint8_t* entry, std::size_t length, IcoImage& out, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, entry, length)) {
        error = std::string("icon PNG entry not read: ") + image.message;
        return false;
    }
    if (image.width == 0 || image.width > kMaxSide || image.height == 0 || image.height > kMaxSide) {
        // The read was begun but won't be finished, so libpng's state has to be released here.
        png_image_free(&image);
        error = "icon PNG entry has an invalid size";
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("icon PNG entry not read: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba = std::move(rgba);
    return true;
}

// Bytes per row of a bitmap, padded to 32 bits.
std::size_t Stride(int width, int bits)
{
    // A row of 33 one-bit pixels needs two 32-bit words, (33 + 31) / 32 = 2, so 8 bytes.
    return ((std::size_t(width) * bits + 31) / 32) * 4;
}

} // namespace

bool DecodeIco(const std::vector<std::uint8_t>& bytes, IcoImage& out, std::string& error)
{
    const std::size_t size = bytes.size();
    const std::uint8_t* data = bytes.data();
    if (size < 6 || Read16(data) != 0 || Read16(data + 2) != 1) {
        error = "not an icon file";
        return false;
    }
    const std::size_t count = Read16(data + 4);
    if (count == 0 || 6 + count * 16 > size) {
        error = "icon directory truncated";
        return false;
    }
    // Pick the largest entry that holds a bitmap or a PNG picture (which starts with the PNG signature).
    std::size_t best = count;
    long bestArea = -1;
    bool bestIsPng = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 6 + i * 16;
        const std::uint32_t length = Read32(e + 8), offset = Read32(e + 12);
        // Subtracting once offset < size is known avoids a 32-bit sum that could wrap. With size
        // 100 and offset 90, a length of 11 is skipped.
        if (offset >= size || length > size - offset)
            continue;
        // A side of 0 in the directory's single byte means 256. For a PNG entry the header's size
        // replaces both values.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const bool png = IsPngEntry(data + offset, length, w, h);
        // A bitmap entry must hold the 40-byte header read below, whose first field is its own
        // length.
        if (png ? w > kMaxSide || h > kMaxSide : length < 40 || Read32(data + offset) != 40)
            continue;
        // Strictly larger, so the first of several equal entries is kept.
        if (long(w) * h > bestArea) {
            bestArea = long(w) * h;
            best = i;
            bestIsPng = png;
        }
    }
    if (best == count) {
        error = "no bitmap entry in the icon";
        return false;
    }
    const std::uint8_t* e = data + 6 + best * 16;
    const std::size_t offset = Read32(e + 12), length = Read32(e + 8);
    if (bestIsPng)
        return DecodePngEntry(data + offset, length, out, error);
    const std::uint8_t* bmp = data + offset;
    const int width = static_cast<std::int32_t>(Read32(bmp + 4));
    // The stored height counts the colour rows and the mask rows together: 64 for an icon 32
    // pixels high. An odd value is refused.
    const int doubledHeight = static_cast<std::int32_t>(Read32(bmp + 8));
    const int bits = Read16(bmp + 14);
    const std::uint32_t compression = Read32(bmp + 16);
    std::uint32_t colours = Read32(bmp + 32);
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight / 2 > kMaxSide || doubledHeight % 2) {
        error = "icon bitmap has an invalid size";
        return false;
    }
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        error = "icon bitmap format not supported";
        return false;
    }
    const int height = doubledHeight / 2;
    // A count of zero, or one beyond what the depth can index, means the full table, such as 16
    // entries at 4 bits.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    // For 32 by 32 at 4 bits the pixels start at 40 + 64 = 104, take 16 * 32 = 512 bytes, and the
    // mask starts at 616.
    const std::size_t paletteAt = 40, pixelsAt = paletteAt + std::size_t(colours) * 4;
    const std::size_t colourStride = Stride(width, bits), maskStride = Stride(width, 1);
    const std::size_t maskAt = pixelsAt + colourStride * height;
    // A mask that is cut short is ignored, while missing colour rows make the whole decode fail.
    const bool hasMask = maskAt + maskStride * height <= length;
    if (maskAt > length) {
        error = "icon bitmap truncated";
        return false;
    }

    out.width = width;
    out.height = height;
    out.rgba.assign(std::size_t(width) * height * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bmp + pixelsAt + colourStride * (height - 1 - y); // rows are stored bottom-up
        std::uint8_t* dst = out.rgba.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, dst += 4) {
            std::uint8_t b, g, r, a = 255;
            if (bits >= 24) {
                const std::uint8_t* p = row + std::size_t(x) * (bits / 8);
                b = p[0], g = p[1], r = p[2];
                if (bits == 32) {
                    a = p[3];
                    // One non-zero alpha byte makes the channel count. If all are zero it is
                    // treated as absent and overwritten below.
                    anyAlpha = anyAlpha || a != 0;
                }
            } else {
                const std::size_t bit = std::size_t(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit 4 and a
                // shift of 0, the low half of the byte. An index past the palette uses entry 0.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const std::uint8_t* c = bmp + paletteAt + 4 * std::size_t(index < colours ? index : 0);
                b = c[0], g = c[1], r = c[2];
            }
            dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = a;
        }
    }
    // Without an alpha channel of its own the AND mask says which pixels are transparent.
    if (!anyAlpha && hasMask) {
        for (int y = 0; y < height; ++y) {
            // Mask rows are bottom-up too. A set bit makes the pixel transparent and leaves its
            // colour as it was.
            const std::uint8_t* row = bmp + maskAt + maskStride * (height - 1 - y);
            for (int x = 0; x < width; ++x)
                out.rgba[(std::size_t(y) * width + x) * 4 + 3] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
    } else if (!anyAlpha) {
        for (std::size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    }
    return true;
}

} // namespace Nimbo::Platform
