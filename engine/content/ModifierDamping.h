#pragma once

#include <cmath>

namespace Nimbo {

// Damping of the scaler and the waver: the amplitude shrinks by the damping once per hundredth of a second
// (steps = seconds / 0.01) and stops dead once it is under 0.5.
inline void DampAmplitude(float& amplitude, float damping, float steps)
{
    amplitude *= 1.0f - damping * steps;
    if (std::fabs(amplitude) < 0.5f)
        amplitude = 0.0f;
}

} // namespace Nimbo
