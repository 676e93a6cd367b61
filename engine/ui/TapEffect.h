#pragma once
// A particle burst where the player taps: an input listener that the application creates on touch devices and
// advances and draws each frame.

#include "engine/ui/InputListenerInterface.h"

#include <memory>
#include <string>

namespace Pfx {
class pfxParticleSystem;
}

namespace Nimbo {

class Graphics;

class TapEffect : public InputListenerInterface
{
public:
    static constexpr const char* kParticleName = "PARTICLE_COMMON_GUI_TAP";

    TapEffect();
    ~TapEffect() override;

    // A new copy of the tap particle from the resource manager, fired at the point; nothing without one.
    void OnTap(float x, float y) override;
    void Update(float seconds);
    void Draw(Graphics& graphics);

    const std::shared_ptr<Pfx::pfxParticleSystem>& GetSystem() const { return m_system; }

private:
    std::string m_particleName;
    std::shared_ptr<Pfx::pfxParticleSystem> m_system;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

} // namespace Nimbo
