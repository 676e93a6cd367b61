/*
 * A plain pair of floats whose arithmetic returns new vectors and leaves the operands as they
 * were, while length and direction go through SqrtF.
 */
#pragma once
// The 2-D vector of game and content code.

#include "engine/core/MathF.h"

namespace Nimbo {

struct NimboVector2
{
    float x = 0.0f;
    float y = 0.0f;

    NimboVector2() = default;
    NimboVector2(float x_, float y_) : x(x_), y(y_) {}

    NimboVector2 operator+(const NimboVector2& o) const { return {x + o.x, y + o.y}; }
    NimboVector2 operator-(const NimboVector2& o) const { return {x - o.x, y - o.y}; }
    friend NimboVector2 operator*(float s, const NimboVector2& v) { return {s * v.x, s * v.y}; }
    NimboVector2 operator/(float s) const { return {x / s, y / s}; }

    float Dot(const NimboVector2& o) const { return x * o.x + y * o.y; }
    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return SqrtF(x * x + y * y); }
    float Magnitude() const { return Length(); }
    // A quarter turn: (3, 4) becomes (-4, 3), whose dot product with the original is 0 and whose
    // length stays 5.
    NimboVector2 Perpendicular() const { return {-y, x}; }

    // A zero vector stays zero.
    NimboVector2 Normalize() const
    {
        float length = Length();
        // Dividing by a zero length would give NaN components.
        if (length == 0.0f)
            return *this;
        return {x / length, y / length};
    }
};

} // namespace Nimbo
