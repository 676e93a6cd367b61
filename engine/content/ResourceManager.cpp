#include "engine/content/ResourceManager.h"

namespace Nimbo {

std::shared_ptr<cResGroup> ResourceManager::AcquireGroupRecord(const std::string& name)
{
    auto& group = m_groups[name];
    if (!group) {
        group = std::make_shared<cResGroup>();
        group->name = name;
    }
    ++group->userCount;
    return group;
}

int ResourceManager::GetSoundId(const std::string&)
{
    return -1;
}

} // namespace Nimbo
