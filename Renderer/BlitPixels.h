#pragma once

#include <cstdint>

namespace Nimbo {

// Copies a width x height block of 32-bit pixels to (x, y) of the destination; with transpose the block lands
// turned by 90 degrees (height wide, width high). False, copying nothing, when the block does not fit.
bool BlitPixels(uint32_t* destination, int destinationWidth, int destinationHeight, int destinationStride,
                const uint32_t* source, int width, int height, int x, int y, bool transpose);

} // namespace Nimbo
