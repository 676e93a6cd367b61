/*
 * Turns DXT-compressed blocks into 32-bit ARGB pixels and opens DDS files for reading.
 * DecodeDxtBlocks checks the wanted rectangle against the block-aligned one, then either decodes
 * straight into the destination or decodes the aligned area into a buffer and crops it. Both
 * routes pass through DecodeDxtSurface, which checks type, size and source length before
 * DecodeBlock touches any data. DecodeBlock does no bounds checks of its own and relies on that.
 */
#include "Renderer/ByteSwap.h"
#include "Renderer/CompressedTexture.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageTexture.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {
namespace {

constexpr int kDdsHeaderBytes = 128;

// Scales 0..31 to 0..255, and adding 15, half the divisor, rounds to nearest: 16 gives 4095 / 31 =
// 132, where plain truncation would give 131.
int Expand5(int v)
{
    return (v * 255 + 15) / 31;
}
// The same rounding for six bits: 32 gives 8191 / 63 = 130.
int Expand6(int v)
{
    return (v * 255 + 31) / 63;
}

void Rgb565(uint16_t c, int rgb[3])
{
    rgb[0] = Expand5(c >> 11);
    rgb[1] = Expand6((c >> 5) & 63);
    rgb[2] = Expand5(c & 31);
}

// Decodes one 4 x 4 block into four destination rows, stride words apart.
void DecodeBlock(int type, const uint8_t* block, uint32_t* out, size_t stride)
{
    // A Dxt1 block is 8 bytes of colour alone; the other types put 8 bytes of alpha in front.
    const uint8_t* colourPart = type == ImageTexture::Dxt1 ? block : block + 8;
    const uint16_t c0 = ReadLe16(colourPart), c1 = ReadLe16(colourPart + 2);
    int colours[4][3];
    Rgb565(c0, colours[0]);
    Rgb565(c1, colours[1]);
    // The order of the two raw endpoints selects the palette. A Dxt1 block with c0 <= c1 has three
    // colours, and its index 3 becomes transparent black; the other types always use four.
    const bool fourColours = type != ImageTexture::Dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        if (fourColours) {
            // Adding 1 rounds the thirds: endpoints 255 and 0 give 170 and 85.
            colours[2][ch] = (2 * colours[0][ch] + colours[1][ch] + 1) / 3;
            colours[3][ch] = (colours[0][ch] + 2 * colours[1][ch] + 1) / 3;
        } else {
            colours[2][ch] = (colours[0][ch] + colours[1][ch]) / 2;
            colours[3][ch] = 0;
        }
    }
    int alphas[8] = {};
    uint64_t alphaCodes = 0;
    if (type == ImageTexture::Dxt4 || type == ImageTexture::Dxt5) {
        const int a0 = block[0], a1 = block[1];
        alphas[0] = a0;
        alphas[1] = a1;
        for (int k = 2; k < 8; ++k) {
            // With a0 > a1 six values are interpolated: 255 and 0 give 1533 / 7 = 219 for code 2.
            // Otherwise four are interpolated, and codes 6 and 7 mean 0 and 255.
            if (a0 > a1)
                alphas[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
            else if (k < 6)
                alphas[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
            else
                alphas[k] = k == 6 ? 0 : 255;
        }
        // Packs sixteen 3-bit codes into 48 bits, lowest byte first, so pixel n's code starts at
        // bit 3 * n.
        for (int i = 0; i < 6; ++i)
            alphaCodes |= uint64_t(block[2 + i]) << (8 * i);
    }
    const bool premultiplied = type == ImageTexture::Dxt2 || type == ImageTexture::Dxt4;
    for (int row = 0; row < 4; ++row) {
        const uint8_t indexes = colourPart[4 + row];
        for (int column = 0; column < 4; ++column) {
            const int pixel = row * 4 + column;
            // The lowest two bits belong to the leftmost pixel.
            const int index = (indexes >> (2 * column)) & 3;
            int alpha = 255;
            // Explicit alpha has 4 bits per pixel, low nibble first; times 17 stretches 0..15 to
            // 0..255.
            if (type == ImageTexture::Dxt1)
                alpha = !fourColours && index == 3 ? 0 : 255;
            else if (type == ImageTexture::Dxt2 || type == ImageTexture::Dxt3)
                alpha = ((block[pixel / 2] >> (4 * (pixel & 1))) & 15) * 17;
            else
                alpha = alphas[(alphaCodes >> (3 * pixel)) & 7];
            int rgb[3] = {colours[index][0], colours[index][1], colours[index][2]};
            if (premultiplied)
                for (int& c : rgb)
                    c = alpha == 0 ? 0 : std::min(255, c * 255 / alpha);
            out[row * stride + column] =
                uint32_t(alpha) << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
        }
    }
}

} // namespace

void AlignRectTo4(int x, int y, int width, int height, BlockRect& out)
{
    const int ax = x & ~3, ay = y & ~3;
    out.x = ax;
    out.y = ay;
    // Adds the pixels gained by moving the left edge, then rounds up. For x 5 and width 6, the
    // start is 4 and the width 10 & ~3 = 8, covering 4 to 11.
    out.width = (width + (x - ax) + 3) & ~3;
    out.height = (height + (y - ay) + 3) & ~3;
}

int DxtBlockBytes(int type)
{
    if (type == ImageTexture::Dxt1)
        return 8;
    return type >= ImageTexture::Dxt2 && type <= ImageTexture::Dxt5 ? 16 : 0;
}

size_t DxtSurfaceBytes(int type, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Partial blocks count as whole ones: 5 x 5 in Dxt1 takes 2 * 2 * 8 = 32 bytes.
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * size_t(DxtBlockBytes(type));
}

bool DecodeDxtSurface(int type, const uint8_t* source, size_t sourceSize, int width, int height, int pitch,
                      uint32_t* destination)
{
    if (type != ImageTexture::Dxt1 && type != ImageTexture::Dxt3 && type != ImageTexture::Dxt5)
        return false;
    if (!source || !destination || width <= 0 || height <= 0 || width % 4 || height % 4 ||
        !IsAcceptableImageSize(width, height))
        return false;
    const size_t rowBytes = size_t(width / 4) * size_t(DxtBlockBytes(type));
    // Pitch is the byte distance between rows of blocks, and the last row needs no padding. An 8 x
    // 8 Dxt5 surface with pitch 40 needs 40 + 32 = 72 bytes.
    if (pitch < 0 || size_t(pitch) < rowBytes || size_t(pitch) * (height / 4 - 1) + rowBytes > sourceSize) {
        NIMBO_LOG(LogWarning, "DXT: %zu bytes are too few for %d x %d", sourceSize, width, height);
        return false;
    }
    for (int by = 0; by < height / 4; ++by)
        for (int bx = 0; bx < width / 4; ++bx)
            DecodeBlock(type, source + size_t(by) * size_t(pitch) + size_t(bx) * size_t(DxtBlockBytes(type)),
                        destination + size_t(by) * 4 * size_t(width) + size_t(bx) * 4, size_t(width));
    return true;
}

bool DecodeDxtBlocks(const uint8_t* source, size_t sourceSize, int type, int pitch, const BlockRect& wanted,
                     const BlockRect& aligned, uint32_t* destination)
{
    if (!source || !destination || wanted.width <= 0 || wanted.height <= 0 || pitch < 0 || wanted.x < aligned.x ||
        wanted.y < aligned.y || wanted.x + wanted.width > aligned.x + aligned.width ||
        wanted.y + wanted.height > aligned.y + aligned.height)
        return false;
    // For uncompressed data, pitch spans one row of pixels, not a row of blocks.
    if (type == ImageTexture::Uncompressed) {
        const size_t rowBytes = size_t(wanted.width) * 4;
        const size_t firstRow = size_t(wanted.y - aligned.y);
        if ((firstRow + wanted.height - 1) * size_t(pitch) + rowBytes > sourceSize)
            return false;
        for (int i = 0; i < wanted.height; ++i)
            std::memcpy(destination + size_t(i) * wanted.width, source + (firstRow + i) * size_t(pitch), rowBytes);
        return true;
    }
    if (DxtBlockBytes(type) == 0)
        return false;
    if (wanted.x == aligned.x && wanted.y == aligned.y && wanted.width == aligned.width &&
        wanted.height == aligned.height)
        return DecodeDxtSurface(type, source, sourceSize, wanted.width, wanted.height, pitch, destination);
    // Checked before the buffer is allocated, because DecodeDxtSurface would test the size only
    // afterwards.
    if (!IsAcceptableImageSize(aligned.width, aligned.height))
        return false;
    std::vector<uint32_t> block(size_t(aligned.width) * size_t(aligned.height));
    if (!DecodeDxtSurface(type, source, sourceSize, aligned.width, aligned.height, pitch, block.data()))
        return false;
    // Offset of the wanted rectangle inside the decoded buffer, whose rows are aligned.width
    // pixels long.
    const int dx = wanted.x - aligned.x, dy = wanted.y - aligned.y;
    for (int i = 0; i < wanted.height; ++i)
        std::memcpy(destination + size_t(i) * wanted.width, &block[size_t(dy + i) * aligned.width + dx],
                    size_t(wanted.width) * 4);
    return true;
}

PHYSFS_File* OpenDdsFile(const std::string& path, int64_t& dataSize, int& type)
{
    PakFile* file = PakFileOpen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    uint8_t header[8];
    const int64_t length = PakFileLength(file);
    // The 4-byte magic and the 124-byte structure whose size follows it make up the 128 header
    // bytes. Only 8 are read, so the seek is needed to reach the data. A file of exactly 128 bytes
    // is refused as empty.
    if (length <= kDdsHeaderBytes || PakFileRead(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, "DDS ", 4) != 0 || ReadLe32(header + 4) != 124 || !PakFileSeek(file, kDdsHeaderBytes, 0)) {
        NIMBO_LOG(LogWarning, "DDS: %s is no DDS file with data", path.c_str());
        PakFileClose(file);
        return nullptr;
    }
    // The output arguments are set only on success, and the file is returned open for the caller
    // to read.
    dataSize = length - kDdsHeaderBytes;
    type = ImageTexture::Dxt5;
    return file;
}

} // namespace Nimbo
