#pragma once
// A waving offset with a swinging rotation, in the clip's own axes: offsets are sin(speed * time) * amplitude
// pixels, the swing rotation amplitude * sin(rotation speed * time) degrees. Damped amplitudes die out; once all
// three are 0 the completion callback runs once.

#include "engine/content/TransModifer.h"

#include <functional>

namespace Nimbo {

class TWaver : public TTransModifer
{
public:
    Matrix3 GetMatrix() const override { return m_matrix; }
    void Update(float seconds) override;
    void Reset() override { time = 0.0f; }
    // The copy keeps the completion callback.
    std::shared_ptr<TTransModifer> Clone() const override { return std::make_shared<TWaver>(*this); }

    // Each kept between 0 and 1.
    void SetDampingX(float damping);
    void SetDampingY(float damping);
    void SetRotationDamping(float damping);
    float GetDampingX() const { return m_dampingX; }
    float GetDampingY() const { return m_dampingY; }
    float GetRotationDamping() const { return m_rotationDamping; }
    void SetCompletionCallback(std::function<void()> callback) { m_completion = std::move(callback); }
    bool HasCompletionCallback() const { return static_cast<bool>(m_completion); }

    float amplitudeX = 0.0f; // pixels
    float speedX = 0.0f;     // radians per second of the sine
    float amplitudeY = 0.0f;
    float speedY = 0.0f;
    float rotationAmplitude = 0.0f; // degrees
    float rotationSpeed = 0.0f;
    float time = 0.0f;
    bool enabled = true;

private:
    float m_dampingY = 0.0f;
    float m_dampingX = 0.0f;
    float m_rotationDamping = 0.0f;
    Matrix3 m_matrix;
    std::function<void()> m_completion;
};

} // namespace Nimbo
