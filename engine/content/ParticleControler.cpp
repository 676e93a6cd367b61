#include "engine/content/ParticleControler.h"

#include "Renderer/DrawChange.h"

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
    if (m_system && m_system->GetLiveCount() > 0)
        NoteDrawChange();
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
    if (!m_system)
        return;
    // The first particles fired change the picture; once they fly, every draw marks a change (see Draw), and a
    // system whose clip is hidden changes nothing on screen.
    const int before = m_system->GetLiveCount();
    m_system->Update(seconds);
    if (before == 0 && m_system->GetLiveCount() > 0)
        NoteDrawChange();
}

void TParticleControler::SetTransform(const Matrix3& matrix)
{
    if (m_system)
        m_system->SetTransform(matrix, !m_moveWithClip);
}

} // namespace Nimbo
