#pragma once

#include <cstdint>

// Optional settings of one image draw; each field counts only when its flag is set.
struct ImageDrawParams
{
    enum Flags
    {
        Width = 0x1,
        Height = 0x2,
        Colour = 0x4,
        SourceRect = 0x8,   // rect in image pixels
        TextureRect = 0x10, // rect in texture units, taken as given
        Blend = 0x20
    };

    int flags = 0;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, width, height
    bool blend = true;
};
