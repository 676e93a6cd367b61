#pragma once
// The float rectangle: position and size.

#include "engine/core/NimboVector2.h"

namespace Nimbo {

struct TRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    TRect() = default;
    TRect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    void Set(float x_, float y_, float width_, float height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }

    void Zero() { Set(0.0f, 0.0f, 0.0f, 0.0f); }

    void ScaleBy(const NimboVector2& v)
    {
        x *= v.x;
        width *= v.x;
        y *= v.y;
        height *= v.y;
    }
};

} // namespace Nimbo
