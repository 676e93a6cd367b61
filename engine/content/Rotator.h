#pragma once
// A continuous rotation about the clip's origin, in degrees per second. With damping the speed decays until it
// falls under the minimum speed (or 0.1), where it settles for good.

#include "engine/content/TransModifer.h"

#include <limits>

namespace Nimbo {

class TRotator : public TTransModifer
{
public:
    Matrix3 GetMatrix() const override { return m_matrix; }
    void Update(float seconds) override;
    // Only the angle restarts; the next update recomputes the matrix.
    void Reset() override { angle = 0.0f; }
    std::shared_ptr<TTransModifer> Clone() const override { return std::make_shared<TRotator>(*this); }

    // Kept between -1000 and 1.
    void SetDamping(float damping);
    float GetDamping() const { return m_damping; }

    float speed = 0.0f;
    float minSpeed = 0.0f;
    float maxSpeed = std::numeric_limits<float>::max();
    float angle = 0.0f; // not wrapped
    bool enabled = true;

private:
    float m_damping = 0.0f;
    Matrix3 m_matrix;
};

} // namespace Nimbo
