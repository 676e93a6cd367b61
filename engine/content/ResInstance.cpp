/*
 * Ties the user count of a resource group to the life of its handles: construction adds a user,
 * Release takes it away, and a move passes it on uncounted.
 */
#include "engine/content/ResInstance.h"

#include "engine/content/ResourceManager.h"

namespace Nimbo {

cResInstance::cResInstance(std::shared_ptr<cResGroup> group, std::weak_ptr<ResourceManager> manager)
    : m_group(std::move(group)), m_manager(std::move(manager))
{
    if (m_group)
        ++m_group->userCount;
}

cResInstance::~cResInstance()
{
    Release();
}

cResInstance::cResInstance(cResInstance&& other) noexcept
    : m_group(std::move(other.m_group)), m_manager(std::move(other.m_manager))
{
    other.m_group.reset();
}

cResInstance& cResInstance::operator=(cResInstance&& other) noexcept
{
    if (this != &other) {
        Release();
        m_group = std::move(other.m_group);
        m_manager = std::move(other.m_manager);
        other.m_group.reset();
    }
    return *this;
}

void cResInstance::Release()
{
    if (!m_group)
        return;
    // Asked before the count drops, because the manager refuses to unload above one user: the last
    // handle still sees a count of 1. With the manager gone, only the count changes.
    if (auto manager = m_manager.lock())
        manager->TryUnloadGroup(*m_group);
    --m_group->userCount;
    m_group.reset();
}

bool cResInstance::IsLoaded() const
{
    return m_group && m_group->loaded;
}

void cResInstance::LoadNow()
{
    if (!m_group || m_group->loaded)
        return;
    if (auto manager = m_manager.lock())
        manager->LoadGroupNow(*m_group);
}

bool cResInstance::QueueLoad()
{
    auto manager = m_manager.lock();
    return m_group && manager && manager->QueueGroupLoad(m_group);
}

const std::string& cResInstance::GetName() const
{
    // Static, so the returned reference stays valid for an empty handle.
    static const std::string kNone;
    return m_group ? m_group->name : kNone;
}

} // namespace Nimbo
