#pragma once
// The renderers' 3-D vector.

#include "engine/core/MathF.h"

namespace Nimbo {

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3f() = default;
    Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void SetZero() { x = y = z = 0.0f; }
    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    float Dot(const Vector3f& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3f Cross(const Vector3f& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }

    // No guard: a zero vector becomes non-finite, as the renderers have always had it.
    void Normalize()
    {
        float inverse = 1.0f / SqrtF(x * x + y * y + z * z);
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }
};

} // namespace Nimbo
