#pragma once
// The vertex records every real back end fills; their byte layout is what the devices read with fixed strides.

#include <cstdint>

namespace Nimbo {

// 0xAARRGGBB to 0xAABBGGRR: in memory the bytes then read red, green, blue, alpha.
inline uint32_t ToDeviceColor(uint32_t c)
{
    return ((c << 16) & 0x00FF0000u) | ((c >> 16) & 0xFFu) | (c & 0xFF00FF00u);
}

struct RenderVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0; // 0xAARRGGBB
    float u = 0.0f;
    float v = 0.0f;
    uint32_t deviceColour = 0; // red and blue exchanged
};
static_assert(sizeof(RenderVertex) == 28, "devices read vertices 28 bytes apart");

// The compact vertex of quad batches: four per quad, drawn through a shared index list. Its layout is Direct3D's
// position, diffuse colour and one texture-coordinate pair, so either device reads it as written.
struct QuadVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0; // as the device takes it: 0xAARRGGBB for Direct3D, red-first bytes for OpenGL
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(QuadVertex) == 24, "devices read quad vertices 24 bytes apart");

struct LineVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0;
    uint32_t deviceColour = 0;

    void Set(float px, float py, float pz, uint32_t c)
    {
        x = px;
        y = py;
        z = pz;
        colour = c;
        deviceColour = ToDeviceColor(c);
    }
};
static_assert(sizeof(LineVertex) == 20, "devices read line vertices 20 bytes apart");

} // namespace Nimbo
