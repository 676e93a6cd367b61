#pragma once
// A pulsing scale about the clip's origin: 1 + sin(time * speed) * amplitude on each axis. Damping shrinks the
// amplitudes per hundredth of a second; one under 0.5 stops at once.

#include "engine/content/TransModifer.h"

namespace Nimbo {

class TScaler : public TTransModifer
{
public:
    Matrix3 GetMatrix() const override { return m_matrix; }
    void Update(float seconds) override;
    // The scaler stays still until its amplitudes are set again.
    void Reset() override
    {
        time = 0.0f;
        amplitudeX = 0.0f;
        amplitudeY = 0.0f;
    }
    std::shared_ptr<TTransModifer> Clone() const override { return std::make_shared<TScaler>(*this); }

    // Both kept between 0 and 1.
    void SetDampingX(float damping);
    void SetDampingY(float damping);
    float GetDampingX() const { return m_dampingX; }
    float GetDampingY() const { return m_dampingY; }

    float speedX = 0.0f; // radians per second of the sine
    float amplitudeX = 0.0f;
    float speedY = 0.0f;
    float amplitudeY = 0.0f;
    float time = 0.0f;
    bool enabled = true;

private:
    float m_dampingX = 0.0f;
    float m_dampingY = 0.0f;
    Matrix3 m_matrix;
};

} // namespace Nimbo
