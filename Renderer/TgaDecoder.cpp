/*
 * Reads a TGA image front to back from a source positioned at its header, and holds the size check
 * applied to it. Format, dimensions and, where known, remaining length are checked before the
 * pixel buffer is allocated. Each failure logs a warning and returns null.
 */
#include "Renderer/ByteSwap.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"

#include <cstring>
#include <new>

namespace Nimbo {

bool IsAcceptableImageSize(int64_t width, int64_t height)
{
    // The side limits come first, so the product is formed only from bounded factors.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

DecodedImage DecodeTga(ImageSource& source)
{
    uint8_t h[18];
    if (!source.ReadExact(h, sizeof h)) {
        NIMBO_LOG(LogWarning, "TGA: short header");
        return nullptr;
    }
    const int idLength = h[0];
    const int colourMapType = h[1];
    const int imageType = h[2];
    const int colourMapLength = ReadLe16(h + 5);
    const int colourMapDepth = h[7];
    const int width = ReadLe16(h + 12);
    const int height = ReadLe16(h + 14);
    const int depth = h[16];
    const int descriptor = h[17];

    // Only uncompressed true-colour, 32 bits, eight alpha bits, top-left origin is read.
    if (imageType != 2 || depth != 32 || descriptor != 0x28) {
        NIMBO_LOG(LogWarning, "TGA: unsupported type %d, depth %d, descriptor 0x%02x", imageType, depth, descriptor);
        return nullptr;
    }
    if (!IsAcceptableImageSize(width, height)) {
        NIMBO_LOG(LogWarning, "TGA: bad size %d x %d", width, height);
        return nullptr;
    }
    // The ID field and any colour map precede the pixels. Entry sizes round up to whole bytes: 256
    // entries of 15 bits skip 256 * 2 = 512 bytes.
    int64_t skip = idLength;
    if (colourMapType == 1)
        skip += int64_t(colourMapLength) * ((colourMapDepth + 7) / 8);
    const int64_t bytes = int64_t(width) * height * 4;
    const int64_t length = source.Length();
    // A negative length skips the comparison; a short source then fails in ReadExact below.
    if (!source.Skip(skip) || (length >= 0 && length - source.Tell() < bytes)) {
        NIMBO_LOG(LogWarning, "TGA: file too short for %d x %d pixels", width, height);
        return nullptr;
    }
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (!pixels || !source.ReadExact(pixels.get(), size_t(bytes))) {
        NIMBO_LOG(LogWarning, "TGA: short pixel data");
        return nullptr;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Pixels are stored as little-endian words, so big-endian hosts swap them to get the same
    // values.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        ByteSwap32(pixels[i]);
#endif
    return std::make_unique<ImageLib::Image>(width, height, std::move(pixels));
}

} // namespace Nimbo
