/*
 * Advances a waving modifier by one time step: it damps the amplitudes, moves the clock on, then
 * builds the matrix from the sines at the new time. GetMatrix hands out that result until the next
 * enabled Update; while disabled, matrix and clock both stand still.
 */
#include "engine/content/Waver.h"

#include "engine/content/ModifierDamping.h"
#include "engine/core/MathF.h"

#include <cmath>

namespace Nimbo {

void TWaver::SetDampingX(float damping)
{
    m_dampingX = ClampFloat(damping, 0.0f, 1.0f);
}

void TWaver::SetDampingY(float damping)
{
    m_dampingY = ClampFloat(damping, 0.0f, 1.0f);
}

void TWaver::SetRotationDamping(float damping)
{
    m_rotationDamping = ClampFloat(damping, 0.0f, 1.0f);
}

void TWaver::Update(float seconds)
{
    if (!enabled)
        return;
    m_matrix.SetIdentity();
    float ox = 0.0f;
    float oy = 0.0f;
    // Damping is counted in steps of 0.01 s: a frame of 0.05 s hands over about 5 steps.
    const float steps = seconds / 0.01f;
    if (m_dampingX != 0.0f && amplitudeX != 0.0f)
        DampAmplitude(amplitudeX, m_dampingX, steps);
    if (m_dampingY != 0.0f && amplitudeY != 0.0f)
        DampAmplitude(amplitudeY, m_dampingY, steps);
    if (m_rotationDamping != 0.0f && rotationAmplitude != 0.0f)
        DampAmplitude(rotationAmplitude, m_rotationDamping, steps);
    time += seconds;
    if (speedX != 0.0f && amplitudeX != 0.0f)
        ox = std::sin(speedX * time) * amplitudeX;
    if (speedY != 0.0f && amplitudeY != 0.0f)
        oy = std::sin(speedY * time) * amplitudeY;
    if (rotationSpeed != 0.0f && rotationAmplitude != 0.0f)
        m_matrix.MakeRotationDegrees(rotationAmplitude * std::sin(rotationSpeed * time));
    // Comes after the rotation, so the swing does not turn the offset.
    if (ox != 0.0f || oy != 0.0f)
        m_matrix.Translate(ox, oy);
    // Amplitudes that were 0 from the start count too: such a waver completes on its first enabled
    // update.
    if (m_completion && amplitudeX == 0.0f && amplitudeY == 0.0f && rotationAmplitude == 0.0f) {
        // Moved out first: the callback may set a new one or drop this modifier.
        std::function<void()> completion = std::move(m_completion);
        m_completion = nullptr;
        completion();
    }
}

} // namespace Nimbo
