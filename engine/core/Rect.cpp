/*
 * Computes the axis-aligned box around a transformed rectangle.
 */
#include "engine/core/Rect.h"

#include "engine/core/Matrix3.h"

#include <algorithm>

namespace Nimbo {

TRect TRect::TransformBounds(const Matrix3& transform) const
{
    // Under rotation any corner can become an extreme, so all four are transformed. A 2 by 1
    // rectangle turned 90 degrees gives a box 1 wide and 2 high.
    const NimboVector2 corners[4] = {transform.TransformPoint(NimboVector2(x, y)),
                                     transform.TransformPoint(NimboVector2(x + width, y)),
                                     transform.TransformPoint(NimboVector2(x + width, y + height)),
                                     transform.TransformPoint(NimboVector2(x, y + height))};
    // Starting from a real corner, not zero, keeps the origin out of the box.
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const auto& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return TRect(left, top, right - left, bottom - top);
}

} // namespace Nimbo
