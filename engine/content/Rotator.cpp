/*
 * Advances an angle by elapsed time and rebuilds the rotation matrix from it, while a disabled
 * rotator keeps its last matrix.
 */
#include "engine/content/Rotator.h"

#include "engine/core/MathF.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {

void TRotator::SetDamping(float damping)
{
    m_damping = ClampFloat(damping, -1000.0f, 1.0f);
}

void TRotator::Update(float seconds)
{
    if (!enabled)
        return;
    m_matrix.SetIdentity();
    if (seconds > 0.0f) {
        if (m_damping != 0.0f && speed != 0.0f) {
            // Speed 100 with damping 0.5 drops to 95 after 0.1 seconds; negative damping speeds
            // the rotation up until maxSpeed ends it.
            speed *= 1.0f - seconds * m_damping;
            if (std::fabs(speed) < std::max(std::fabs(minSpeed), 0.1f)) {
                speed = minSpeed;
                m_damping = 0.0f;
            }
            if (std::fabs(maxSpeed) < std::fabs(speed)) {
                speed = maxSpeed;
                m_damping = 0.0f;
            }
        }
        angle += seconds * speed;
    }
    if (angle != 0.0f)
        m_matrix.MakeRotationDegrees(angle);
}

} // namespace Nimbo
