#include "engine/content/ResourceManager.h"

#include "Renderer/Image.h"
#include "Renderer/Renderer.h"
#include "Renderer/SimpleFont.h"
#include "engine/content/ResInstance.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <algorithm>

namespace Nimbo {

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() = default;

void ResourceManager::SetError(const std::string& text)
{
    m_lastError = "ResourceManager::" + text;
    m_hadError = true;
}

bool ResourceManager::LoadManifest(const std::string& path)
{
    m_hadError = false;
    XMLParser reader;
    if (!reader.OpenFile(path.c_str(), UTFReader::kUtf8, false) || reader.HasFailed()) {
        SetError("LoadManifest: cannot open '" + path + "'");
        return false;
    }
    bool sawManifest = false;
    std::string folder, idPrefix;
    XMLToken token;
    while (reader.NextToken(token)) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (token.NameIs("ResourceManifest")) {
            sawManifest = true;
        } else if (token.NameIs("Resources")) {
            std::string id;
            if (token.GetAttributeString("id", id) && !id.empty())
                DeclareGroup(id);
            folder.clear();
            idPrefix.clear();
        } else if (token.NameIs("SetDefaults")) {
            token.GetAttributeString("path", folder);
            token.GetAttributeString("idprefix", idPrefix);
        } else if (token.NameIs("Font")) {
            std::string id, file;
            token.GetAttributeString("id", id);
            token.GetAttributeString("path", file);
            if (!file.empty())
                m_fontRecords.push_back({idPrefix + id, folder.empty() ? file : folder + "/" + file});
        }
    }
    if (reader.HasFailed()) {
        SetError(
            FormatText("LoadManifest: malformed XML on Line %d in File '%s'", reader.GetCurrentLine(), path.c_str()));
        return false;
    }
    if (!sawManifest) {
        SetError("LoadManifest: no ResourceManifest element in File '" + path + "'");
        return false;
    }
    return true;
}

void ResourceManager::StartLoadGroup(const std::string& name)
{
    m_hadError = false;
    auto& group = m_groups[name];
    if (!group) {
        group = std::make_shared<cResGroup>();
        group->name = name;
    }
    group->loaded = true;
}

bool ResourceManager::LoadNextResource()
{
    // Groups hold no resources of their own yet.
    return false;
}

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

void ResourceManager::DeclareGroup(const std::string& name)
{
    m_declaredGroups.insert(name);
}

std::shared_ptr<cResInstance> ResourceManager::AcquireGroup(const std::string& name)
{
    if (m_declaredGroups.count(name) == 0)
        return {};
    auto& cached = m_instances[name];
    if (auto instance = cached.lock())
        return instance;
    auto instance = std::make_shared<cResInstance>(AcquireGroupRecord(name), weak_from_this());
    cached = instance;
    return instance;
}

bool ResourceManager::LoadAtlases(const std::string&)
{
    return false;
}

Font* ResourceManager::GetDefaultFont()
{
    if (m_defaultFontTried || m_fontRecords.empty())
        return m_defaultFont.get();
    m_defaultFontTried = true;
    auto record = std::find_if(m_fontRecords.begin(), m_fontRecords.end(),
                               [](const FontRecord& font) { return font.id == "FONT_DEFAULT"; });
    if (record == m_fontRecords.end())
        record = m_fontRecords.begin();
    auto font = std::make_unique<SimpleFont>();
    if (font->Load(record->id, record->path))
        m_defaultFont = std::move(font);
    else
        NIMBO_LOG(LogWarning, "Failed to load font: %s", record->path.c_str());
    return m_defaultFont.get();
}

int ResourceManager::GetSoundId(const std::string&)
{
    return -1;
}

bool ResourceManager::QueueGroupLoad(const std::shared_ptr<cResGroup>& group)
{
    if (!group)
        return false;
    if (!group->queued && !group->loaded) {
        group->queued = true;
        m_queued.push_back(group);
    }
    return true;
}

void ResourceManager::LoadGroupNow(cResGroup& group)
{
    group.loaded = true;
}

void ResourceManager::UnloadGroup(cResGroup& group)
{
    group.loaded = false;
}

void ResourceManager::StartQueuedGroupLoading()
{
    // Nothing to read in the background yet: the queued groups count as loaded at once.
    for (auto& group : m_queued) {
        group->queued = false;
        group->loaded = true;
    }
    m_queued.clear();
}

void StartQueuedGroupLoading()
{
    if (auto manager = System::GetResourceManager())
        manager->StartQueuedGroupLoading();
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
