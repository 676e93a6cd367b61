#pragma once
// Four corners; for a rectangle top-left, top-right, bottom-right, bottom-left (clockwise on screen).

#include "engine/core/Vector2f.h"

namespace Nimbo {

struct Quad
{
    Vector2f corners[4];

    Quad() = default;
    Quad(float x, float y, float w, float h) { SetRect(x, y, w, h); }

    void SetRect(float x, float y, float w, float h)
    {
        corners[0].Set(x, y);
        corners[1].Set(x + w, y);
        corners[2].Set(x + w, y + h);
        corners[3].Set(x, y + h);
    }

    // Any index outside 0..3 gives a zero vector.
    Vector2f Corner(int i) const { return i >= 0 && i < 4 ? corners[i] : Vector2f(); }

    // Every corner moves one index on; the last becomes the first.
    void RotateCorners()
    {
        Vector2f last = corners[3];
        corners[3] = corners[2];
        corners[2] = corners[1];
        corners[1] = corners[0];
        corners[0] = last;
    }

    // Each corner (u, v) of the coordinate quad maps to c0 + (c1 - c0) * u + (c3 - c0) * v of this quad.
    void MapQuad(Quad& destination, const Quad& coordinates) const
    {
        Vector2f across = corners[1] - corners[0];
        Vector2f down = corners[3] - corners[0];
        Quad result;
        for (int k = 0; k < 4; ++k) {
            const Vector2f& uv = coordinates.corners[k];
            result.corners[k] = corners[0] + across * uv.x + down * uv.y;
        }
        destination = result;
    }
};

} // namespace Nimbo
