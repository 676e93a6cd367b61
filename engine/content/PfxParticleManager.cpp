/*
 * Runs particle systems from a packed array whose first m_count slots are filled. Spawning appends
 * and fires a system, and updating steps them and closes the gap a finished one leaves. The loops
 * dereference those slots without a null check, so the filled part must stay contiguous.
 */
#include "engine/content/PfxParticleManager.h"

#include "Renderer/DrawChange.h"

#include "engine/content/PfxParticleSystem.h"

namespace Pfx {

std::shared_ptr<pfxParticleSystem> pfxParticleManager::SpawnPS(const std::shared_ptr<pfxParticleSystem>& system,
                                                               float x, float y)
{
    if (!system || m_count >= kMaxSystems)
        return {};
    Nimbo::NoteDrawChange();
    m_slots[m_count].system = system;
    m_slots[m_count].inUse = true;
    system->FireAt(x, y, 0.0f);
    ++m_count;
    return system;
}

void pfxParticleManager::Update(float seconds)
{
    // Live systems move, and one that ends takes its last particles away.
    if (m_count > 0)
        Nimbo::NoteDrawChange();
    for (int i = 0; i < m_count;) {
        pfxParticleSystem& system = *m_slots[i].system;
        system.Update(seconds);
        // An infinite or paused system stays even with no particles left.
        const bool spent =
            system.GetAge() == -2.0f && system.GetLiveCount() == 0 && !system.IsInfinite() && !system.IsPaused();
        if (!spent) {
            ++i;
            continue;
        }
        // Shifting down, rather than swapping in the last slot, keeps the spawn order that drawing
        // follows; i stays put because the next system now sits there.
        for (int k = i; k + 1 < m_count; ++k)
            m_slots[k] = std::move(m_slots[k + 1]);
        m_slots[m_count - 1] = Slot();
        --m_count;
    }
}

void pfxParticleManager::Render(Nimbo::Graphics& graphics)
{
    for (int i = 0; i < m_count; ++i)
        m_slots[i].system->Render(graphics);
}

void pfxParticleManager::KillAll()
{
    for (Slot& slot : m_slots)
        slot = Slot();
    m_count = 0;
}

std::shared_ptr<pfxParticleSystem> pfxParticleManager::GetSystem(int slot) const
{
    return slot >= 0 && slot < m_count ? m_slots[slot].system : nullptr;
}

} // namespace Pfx
