/*
 * Keeps a list of trophies and passes session starts and profile saves on to its entries in list
 * order. Creation stores the lookup and the factory without calling them, and reads the
 * description file into a buffer that is dropped at once.
 */
#include "Common/TrophyManager.h"

#include "engine/core/PakFileSystem.h"

#include <string>

std::shared_ptr<TTrophyManager> TTrophyManager::Create(const std::weak_ptr<TApplication>& application, Lookup lookup,
                                                       Factory factory)
{
    auto manager = std::make_shared<TTrophyManager>();
    // The result needs no check, since Init returns true on every path, even without the file.
    manager->Init(manager, application, std::move(lookup), std::move(factory));
    return manager;
}

TTrophyManager::~TTrophyManager() = default;

bool TTrophyManager::Init(const std::shared_ptr<TTrophyManager>& self, const std::weak_ptr<TApplication>& application,
                          Lookup lookup, Factory factory)
{
    m_self = self;
    m_application = application;
    m_lookup = std::move(lookup);
    m_factory = std::move(factory);

    // The description is read whole so a package with trophies finds it loaded; nothing here interprets it.
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen("properties/trophy.lua", "rb")) {
        const std::int64_t length = Nimbo::PakFileLength(file);
        std::unique_ptr<std::uint8_t[]> text;
        std::size_t size = 0;
        // An empty file or a negative length skips the read, but the file is still closed below.
        if (length > 0)
            Nimbo::PakFileReadWhole(file, static_cast<std::uint64_t>(length), 0, text, size);
        Nimbo::PakFileClose(file);
    }
    return true;
}

void TTrophyManager::NotifySessionStart()
{
    for (const auto& trophy : m_trophies)
        trophy->OnSessionStart();
}

void TTrophyManager::NotifyProfileSaved()
{
    for (const auto& trophy : m_trophies)
        trophy->OnProfileSaved();
}
