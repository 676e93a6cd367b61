/*
 * Copies a tightly packed pixel block into a larger surface, either row by row or turned
 * clockwise. The destination stride is in bytes, while source rows are width pixels apart.
 */
#include "Renderer/BlitPixels.h"

#include <cstring>

namespace Nimbo {

bool BlitPixels(uint32_t* destination, int destinationWidth, int destinationHeight, int destinationStride,
                const uint32_t* source, int width, int height, int x, int y, bool transpose)
{
    if (!destination || !source || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        int64_t(destinationStride) < int64_t(destinationWidth) * 4)
        return false;
    // The 64-bit type keeps the bounds sums below from overflowing.
    const int64_t blockWidth = transpose ? height : width;
    const int64_t blockHeight = transpose ? width : height;
    if (x + blockWidth > destinationWidth || y + blockHeight > destinationHeight)
        return false;
    auto* base = reinterpret_cast<uint8_t*>(destination) + size_t(y) * size_t(destinationStride) + size_t(x) * 4;
    for (int64_t i = 0; i < blockHeight; ++i) {
        auto* row = reinterpret_cast<uint32_t*>(base + size_t(i) * size_t(destinationStride));
        if (!transpose) {
            std::memcpy(row, source + size_t(i) * size_t(width), size_t(width) * 4);
            continue;
        }
        // Destination row i, column j takes source row height - 1 - j, column i.
        for (int64_t j = 0; j < blockWidth; ++j)
            row[j] = source[size_t(height - 1 - j) * size_t(width) + size_t(i)];
    }
    return true;
}

} // namespace Nimbo
