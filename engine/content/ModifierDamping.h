#pragma once

#include <cmath>

namespace Nimbo {

// Damping of the scaler and the waver: the amplitude shrinks by the damping once per hundredth of a second
// (steps = seconds / 0.01) and stops dead once it is under 0.5. A long frame (a slow machine, up to the clamped
// tenth of a second) can take more than the whole amplitude away: it then ends the motion, where the factor would
// turn negative and flip the motion over or make it grow without end.
inline void DampAmplitude(float& amplitude, float damping, float steps)
{
    const float factor = 1.0f - damping * steps;
    amplitude *= factor > 0.0f ? factor : 0.0f;
    if (std::fabs(amplitude) < 0.5f)
        amplitude = 0.0f;
}

} // namespace Nimbo
