#include "engine/content/ParticleControler.h"

#include "Renderer/Color.h"
#include "engine/content/PfxParticleSystem.h"

namespace Nimbo {

TParticleControler::TParticleControler(std::shared_ptr<Pfx::pfxParticleSystem> system, bool moveWithClip)
    : m_system(std::move(system)), m_moveWithClip(moveWithClip)
{
}

std::shared_ptr<TClipContent> TParticleControler::Clone() const
{
    return std::make_shared<TParticleControler>(m_system ? m_system->Clone() : nullptr, m_moveWithClip);
}

void TParticleControler::Draw(Graphics& graphics, const Matrix3& /*matrix*/)
{
    if (m_system)
        m_system->Render(graphics);
}

void TParticleControler::SetInheritedColor(const Color& color)
{
    if (m_system)
        m_system->SetInheritedColor(color.r, color.g, color.b, color.a);
}

void TParticleControler::Update(float seconds)
{
    if (m_system)
        m_system->Update(seconds);
}

void TParticleControler::SetTransform(const Matrix3& matrix)
{
    if (m_system)
        m_system->SetTransform(matrix, !m_moveWithClip);
}

} // namespace Nimbo
