#pragma once
// Single-precision maths helpers and the angle constants every transform uses, and sums of counts that stop at
// the ends of an int.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Nimbo {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

inline float DegreesToRadians(float degrees)
{
    return degrees * kPi / 180.0f;
}

inline float SinF(float a)
{
    return std::sin(a);
}

inline float ExpF(float a)
{
    return std::exp(a);
}

inline float SqrtF(float a)
{
    return std::sqrt(a);
}

inline float Atan2F(float y, float x)
{
    return std::atan2(y, x);
}

// Min below min, else max above max; when min exceeds max everything not below min gives max.
inline float ClampFloat(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// The angle brought into [0, 2 pi).
inline float ReduceAngle(float angle)
{
    float r = std::fmod(angle, kTwoPi);
    if (r < 0.0f)
        r += kTwoPi;
    // A tiny negative remainder plus 2 pi rounds to 2 pi itself, which lies outside the range.
    if (r >= kTwoPi)
        r = 0.0f;
    return r;
}

// The wide sum of two counts brought back into an int: totals stop at the largest (or smallest) value rather than
// wrap round.
inline int AddClamped(int a, std::int64_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

} // namespace Nimbo
