#pragma once
// The float rectangle: position and size.

#include "engine/core/NimboVector2.h"

namespace Nimbo {

class Matrix3;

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
    // Overlap of the areas; rectangles that only touch do not intersect.
    bool Intersects(const TRect& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
    // The common area; all zero when the rectangles are apart.
    TRect Intersection(const TRect& other) const
    {
        const float left = x > other.x ? x : other.x;
        const float top = y > other.y ? y : other.y;
        const float right = x + width < other.x + other.width ? x + width : other.x + other.width;
        const float bottom = y + height < other.y + other.height ? y + height : other.y + other.height;
        if (right - left < 0.0f || bottom - top < 0.0f)
            return TRect();
        return TRect(left, top, right - left, bottom - top);
    }
    // The bounding box of the four corners moved by the transform.
    TRect TransformBounds(const Matrix3& transform) const;
};

} // namespace Nimbo
