#pragma once
// The renderers' 2-D vector.

#include "engine/core/MathF.h"

namespace Nimbo {

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    Vector2f() = default;
    Vector2f(float x_, float y_) : x(x_), y(y_) {}

    void SetZero() { x = y = 0.0f; }
    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }

    Vector2f operator+(const Vector2f& o) const { return {x + o.x, y + o.y}; }
    Vector2f operator-(const Vector2f& o) const { return {x - o.x, y - o.y}; }
    Vector2f operator*(float s) const { return {x * s, y * s}; }
    bool operator!=(const Vector2f& o) const { return x != o.x || y != o.y; }

    float Dot(const Vector2f& o) const { return x * o.x + y * o.y; }
    void MultiplyComponents(const Vector2f& o)
    {
        x *= o.x;
        y *= o.y;
    }

    // No guard: a zero vector becomes non-finite, as the renderers have always had it.
    void Normalize()
    {
        float inverse = 1.0f / SqrtF(x * x + y * y);
        x *= inverse;
        y *= inverse;
    }
};

} // namespace Nimbo
