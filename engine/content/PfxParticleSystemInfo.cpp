/*
 * Does the vector maths for particles, built on a fast approximate inverse square root.
 */
#include "engine/content/PfxParticleSystemInfo.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Pfx {

float FastInverseSqrt(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof y);
    // With an exact estimate the factor is 1.5 - 0.4999 = 1.0001, so results can land just above 1
    // / sqrt (x).
    return y * (1.5f - 0.4999f * x * y * y);
}

// A zero vector stays zero, as the estimate for 0 is large but finite.
void pfxVector::Normalize()
{
    const float scale = FastInverseSqrt(x * x + y * y);
    x *= scale;
    y *= scale;
}

float pfxVector::AngleTo() const
{
    return std::atan2(y, x);
}

float pfxVector::AngleTo(const pfxVector& other) const
{
    pfxVector a = *this;
    pfxVector b = other;
    a.Normalize();
    b.Normalize();
    // Rounding can carry the product just past 1.
    float dot = a.x * b.x + a.y * b.y;
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    return std::acos(dot);
}

} // namespace Pfx
