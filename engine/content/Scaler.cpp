/*
 * Turns elapsed time into a sine-driven scale matrix, damping the amplitudes before the sine uses
 * them; a disabled scaler keeps its last matrix.
 */
#include "engine/content/Scaler.h"

#include "engine/content/ModifierDamping.h"
#include "engine/core/MathF.h"

#include <cmath>

namespace Nimbo {

void TScaler::SetDampingX(float damping)
{
    m_dampingX = ClampFloat(damping, 0.0f, 1.0f);
}

void TScaler::SetDampingY(float damping)
{
    m_dampingY = ClampFloat(damping, 0.0f, 1.0f);
}

void TScaler::Update(float seconds)
{
    if (!enabled)
        return;
    m_matrix.SetIdentity();
    float sx = 1.0f;
    float sy = 1.0f;
    // Damping counts in hundredths of a second, so a frame of 0.016 seconds makes 1.6 steps and
    // the decay follows time, not frame count.
    const float steps = seconds / 0.01f;
    if (m_dampingX != 0.0f)
        DampAmplitude(amplitudeX, m_dampingX, steps);
    if (m_dampingY != 0.0f)
        DampAmplitude(amplitudeY, m_dampingY, steps);
    time += seconds;
    if (amplitudeX != 0.0f && speedX != 0.0f)
        sx = 1.0f + std::sin(time * speedX) * amplitudeX;
    if (amplitudeY != 0.0f && speedY != 0.0f)
        sy = 1.0f + std::sin(time * speedY) * amplitudeY;
    if (sx != 1.0f || sy != 1.0f)
        m_matrix.MakeScale(sx, sy);
}

} // namespace Nimbo
