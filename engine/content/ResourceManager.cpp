#include "engine/content/ResourceManager.h"

#include "Renderer/Image.h"
#include "Renderer/Renderer.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"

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

std::shared_ptr<Image> ResourceManager::GetImage(const std::string& name, bool allowLoad)
{
    if (name.empty())
        return {};
    std::lock_guard<std::mutex> hold(m_imageLock);
    auto found = m_images.find(name);
    if (found != m_images.end())
        return found->second;
    if (!allowLoad)
        return {};
    Renderer* renderer = NimboAppBase::CurrentRenderer();
    std::shared_ptr<Image> image = renderer ? renderer->CreateImage() : nullptr;
    if (!image || !image->LoadFile(name, std::string())) {
        NIMBO_LOG(LogWarning, "Image resource not loaded: %s", name.c_str());
        return {};
    }
    m_images[name] = image;
    return image;
}

} // namespace Nimbo
