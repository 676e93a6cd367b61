#pragma once
// The content that carries a particle system on a clip: the emitter follows the clip, and with the
// move-with-clip flag the particles already in flight follow it too.

#include "engine/content/ClipContent.h"

#include <memory>

namespace Pfx {
class pfxParticleSystem;
}

namespace Nimbo {

class TParticleControler : public TUpdatable
{
public:
    TParticleControler(std::shared_ptr<Pfx::pfxParticleSystem> system, bool moveWithClip);

    // The copy has a system of its own and no owner.
    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetInheritedColor(const Color& color) override;
    void Update(float seconds) override;
    void SetTransform(const Matrix3& matrix) override;
    bool TakesTransform() const override { return true; }
    // Without particles in flight it draws nothing; the first ones fired mark a change, and so does every draw
    // while they fly.
    bool MarksDrawChanges() const override { return true; }

    const std::shared_ptr<Pfx::pfxParticleSystem>& GetSystem() const { return m_system; }
    bool GetMoveWithClip() const { return m_moveWithClip; }

private:
    std::shared_ptr<Pfx::pfxParticleSystem> m_system;
    bool m_moveWithClip;
};

} // namespace Nimbo
