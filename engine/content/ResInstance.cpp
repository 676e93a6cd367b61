#include "engine/content/ResInstance.h"

#include "engine/content/ResourceManager.h"

namespace Nimbo {

cResInstance::cResInstance(std::shared_ptr<cResGroup> group, std::weak_ptr<ResourceManager> manager)
    : m_group(std::move(group)), m_manager(std::move(manager))
{
}

cResInstance::~cResInstance()
{
    if (auto manager = m_manager.lock())
        manager->TryUnloadGroup(*m_group);
    --m_group->userCount;
}

bool cResInstance::IsLoaded() const
{
    return m_group->loaded;
}

void cResInstance::LoadNow()
{
    if (m_group->loaded)
        return;
    if (auto manager = m_manager.lock())
        manager->LoadGroupNow(*m_group);
}

bool cResInstance::QueueLoad()
{
    auto manager = m_manager.lock();
    return manager && manager->QueueGroupLoad(m_group);
}

const std::string& cResInstance::GetName() const
{
    return m_group->name;
}

} // namespace Nimbo
