/*
 * Creates a particle system at each tap and advances and renders the latest one, which the next
 * successful tap replaces.
 */
#include "engine/ui/TapEffect.h"

#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"
#include "engine/ui/Widget.h"

namespace Nimbo {

TapEffect::TapEffect() : m_particleName(kParticleName) {}

TapEffect::~TapEffect() = default;

void TapEffect::OnTap(float x, float y)
{
    auto resources = System::GetResourceManager();
    auto system = resources ? resources->CreateParticleSystem(m_particleName) : nullptr;
    // When no system can be created, the previous burst and its position stay in place.
    if (!system)
        return;
    m_system = system;
    m_x = x;
    m_y = y;
    m_system->FireAt(x, y, 0.0f);
}

void TapEffect::Update(float seconds)
{
    // Before the first tap there is no system to advance.
    if (m_system)
        m_system->Update(seconds);
}

void TapEffect::Draw(Graphics& graphics)
{
    if (!m_system)
        return;
    Widget::ResetDrawState(graphics);
    m_system->Render(graphics);
}

} // namespace Nimbo
