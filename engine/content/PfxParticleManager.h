#pragma once
// Keeps up to 100 live particle systems of a screen, advances and draws them in spawn order, and drops those
// that have finished.

#include <memory>

namespace Nimbo {
class Graphics;
}

namespace Pfx {

class pfxParticleSystem;

class pfxParticleManager
{
public:
    static constexpr int kMaxSystems = 100;

    pfxParticleManager() = default;
    pfxParticleManager(const pfxParticleManager&) = delete;
    pfxParticleManager& operator=(const pfxParticleManager&) = delete;
    virtual ~pfxParticleManager() = default;

    // Takes the system and fires it at (x, y); empty (and the system not taken) when 100 are live.
    std::shared_ptr<pfxParticleSystem> SpawnPS(const std::shared_ptr<pfxParticleSystem>& system, float x, float y);
    void Update(float seconds);
    virtual void Render(Nimbo::Graphics& graphics);
    void KillAll();

    int GetCount() const { return m_count; }
    std::shared_ptr<pfxParticleSystem> GetSystem(int slot) const;

private:
    struct Slot
    {
        std::shared_ptr<pfxParticleSystem> system;
        bool inUse = false;
    };
    Slot m_slots[kMaxSystems];
    int m_count = 0;
};

} // namespace Pfx
