/*
 * Converts between BMP files and memory in two separate ways: it reads a 1-bit picture into a
 * packed hit mask, and writes 32-bit pixels out as a 24-bit picture. Both work on a 54-byte header
 * with little-endian fields and on file rows padded to four bytes. The reader checks header, size
 * and length before it allocates, then seeks to each row in turn; the writer builds the whole file
 * in memory and hands it over in one call.
 */
#include "Renderer/ByteSwap.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"
#include "platform/FileStore.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace Nimbo {

// The three outputs are assigned only after the last row has been read, so a failed load leaves
// the caller's mask and size as they were.
bool LoadHitMaskBits(ImageSource& source, std::vector<uint32_t>& mask, int& width, int& height)
{
    uint8_t h[54];
    if (!source.ReadExact(h, sizeof h)) {
        NIMBO_LOG(LogWarning, "hit mask: short header");
        return false;
    }
    const uint32_t dataOffset = ReadLe32(h + 10);
    const uint32_t infoSize = ReadLe32(h + 14);
    const int32_t bmpWidth = int32_t(ReadLe32(h + 18));
    const int32_t bmpHeight = int32_t(ReadLe32(h + 22));
    const int planes = ReadLe16(h + 26);
    const int bits = ReadLe16(h + 28);
    const uint32_t compression = ReadLe32(h + 30);
    if (h[0] != 'B' || h[1] != 'M' || infoSize <= 39 || infoSize == 64 || planes != 1 || bits != 1 ||
        compression != 0) {
        NIMBO_LOG(LogWarning, "hit mask: not a 1-bit uncompressed BMP");
        return false;
    }
    // INT_MIN is ruled out first because its negation does not fit in an int, and the height is
    // negated below. A negative height means that the rows are stored top down.
    if (bmpHeight == INT_MIN || !IsAcceptableImageSize(bmpWidth, bmpHeight < 0 ? -int64_t(bmpHeight) : bmpHeight)) {
        NIMBO_LOG(LogWarning, "hit mask: bad size %d x %d", int(bmpWidth), int(bmpHeight));
        return false;
    }
    const int w = bmpWidth;
    const int hgt = bmpHeight < 0 ? -bmpHeight : bmpHeight;
    // One bit per pixel, rounded up to whole 32-bit words: width 32 takes 4 bytes, width 33 takes
    // 8.
    const size_t stride = size_t((w + 31) / 32) * 4;
    const int64_t length = source.Length();
    // A negative length skips this test; a file that is too short is then caught by the row reads.
    if (length >= 0 && int64_t(dataOffset) + int64_t(stride) * hgt > length) {
        NIMBO_LOG(LogWarning, "hit mask: file too short for %d x %d", w, hgt);
        return false;
    }
    std::vector<uint32_t> bitsOut;
    std::vector<uint8_t> row;
    try {
        bitsOut.assign((size_t(w) * hgt + 31) / 32, 0);
        row.resize(stride);
    } catch (const std::bad_alloc&) {
        NIMBO_LOG(LogWarning, "hit mask: out of memory for %d x %d", w, hgt);
        return false;
    }
    for (int r = 0; r < hgt; ++r) {
        // Mask row 0 is the top of the picture. In a bottom-up file of 10 rows it comes from file
        // row 9.
        const int fileRow = bmpHeight < 0 ? r : hgt - 1 - r;
        if (!source.Seek(int64_t(dataOffset) + int64_t(fileRow) * int64_t(stride)) ||
            !source.ReadExact(row.data(), stride)) {
            NIMBO_LOG(LogWarning, "hit mask: short row %d", fileRow);
            return false;
        }
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of its byte. A set bit leaves the mask at 0
            // and a clear one marks a hit; the palette is not consulted.
            if (row[size_t(x) >> 3] & (0x80 >> (x & 7)))
                continue;
            // Mask rows follow each other without padding, unlike the file's: with width 33, row 1
            // and x 2 give k 35, which is word 1, bit 3.
            const size_t k = size_t(r) * w + x;
            bitsOut[k >> 5] |= 1u << (k & 31);
        }
    }
    mask.swap(bitsOut);
    width = w;
    height = hgt;
    return true;
}

bool WriteBmp24(const uint32_t* pixels, int width, int height, int stride, const std::string& path, bool flip)
{
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || !IsAcceptableImageSize(width, height)) {
        NIMBO_LOG(LogWarning, "BMP: nothing to write for %d x %d", width, height);
        return false;
    }
    // The sizes count the row padding; without it readers take the file for damaged.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const uint32_t imageSize = uint32_t(rowBytes * size_t(height));
    // The zero fill also supplies the header fields not written below and the padding at the end
    // of each row.
    std::string bytes(54 + size_t(imageSize), '\0');
    auto* h = reinterpret_cast<uint8_t*>(&bytes[0]);
    h[0] = 'B';
    h[1] = 'M';
    WriteLe32(h + 2, imageSize + 54);
    WriteLe32(h + 10, 54);
    WriteLe32(h + 14, 40);
    WriteLe32(h + 18, uint32_t(width));
    WriteLe32(h + 22, uint32_t(height));
    WriteLe16(h + 26, 1);
    WriteLe16(h + 28, 24);
    WriteLe32(h + 34, imageSize);
    for (int i = 0; i < height; ++i) {
        // The positive height in the header makes the first file row the bottom one. With flip the
        // last source row is written first, so source row 0 shows at the top.
        const int source = flip ? height - 1 - i : i;
        const auto* in = reinterpret_cast<const uint8_t*>(pixels) + size_t(source) * size_t(stride);
        uint8_t* out = h + 54 + size_t(i) * rowBytes;
        // Keeps the first three bytes of each pixel in memory order and drops the fourth.
        for (int x = 0; x < width; ++x)
            std::memcpy(out + size_t(x) * 3, in + size_t(x) * 4, 3);
    }
    // Whole or not at all, and private, as every file the game writes into the player's folder (screenshots land
    // there): a write that fails midway (a full disk) leaves the previous picture, and no part of a new one that
    // would hold on to the space the player's saves need.
    return Platform::SystemFileStore().ReplaceFile(path, bytes);
}

} // namespace Nimbo
