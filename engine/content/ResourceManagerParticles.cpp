/*
 * Loads particle systems from files as prototypes, kept by id, and hands out clones of them. One
 * lock guards the map, while file reading and texture look-up run outside it. A failed load leaves
 * the map unchanged, and a repeated id replaces the earlier prototype.
 */
#include "engine/content/ResourceManager.h"

#include "engine/content/PfxParticleSystem.h"
#include "engine/core/Log.h"

namespace Nimbo {

bool ResourceManager::AddParticleSystem(const std::string& id, const std::string& path)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>();
    system->SetName(id);
    if (!system->LoadFromFile(path, false)) {
        SetError("Particle file not found");
        NIMBO_LOG(LogError, "Particle file not found: %s", path.c_str());
        return false;
    }
    std::lock_guard<std::mutex> hold(m_particleLock);
    m_particleSystems[id] = system;
    return true;
}

std::shared_ptr<Pfx::pfxParticleSystem> ResourceManager::CreateParticleSystem(const std::string& id)
{
    std::shared_ptr<Pfx::pfxParticleSystem> copy;
    {
        std::lock_guard<std::mutex> hold(m_particleLock);
        auto it = m_particleSystems.find(id);
        if (it == m_particleSystems.end() || !it->second)
            return nullptr;
        // Cloned under the lock, so no other thread can replace the entry meanwhile.
        copy = it->second->Clone();
    }
    if (!copy->HasTexture())
        copy->ResolveTexture();
    return copy;
}

} // namespace Nimbo
