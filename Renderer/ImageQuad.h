#pragma once

#include "engine/core/Matrix3x3.h"

#include <cstdint>

namespace Nimbo {

// One quad of a quad-list draw; the texture rectangle is in units of the image's own extent (0 to 1).
struct ImageQuad
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float u = 0.0f, v = 0.0f, uWidth = 0.0f, vHeight = 0.0f;
    uint32_t colour = 0;
};

// The same, centred on the origin of its transform.
struct TransformedImageQuad
{
    Matrix3x3 transform;
    float width = 0.0f, height = 0.0f;
    float u = 0.0f, v = 0.0f, uWidth = 0.0f, vHeight = 0.0f;
    uint32_t colour = 0;
};

} // namespace Nimbo
