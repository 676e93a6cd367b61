#include "app/ProfileManager.h"

#include "app/Profile.h"
#include "app/ProfileInfo.h"
#include "engine/core/CurrentProfile.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/InputManager.h"

#include <algorithm>

namespace {

const char kProfileKind[] = "ProfileKind";
const char kCreationTime[] = "CreationTime";

std::shared_ptr<Nimbo::ProfileManager> Store()
{
    return std::dynamic_pointer_cast<Nimbo::ProfileManager>(Nimbo::System::GetConfiguration());
}

std::string Narrow(const std::wstring& text)
{
    return Nimbo::WideToUtf8(text);
}

// The store's file of a listed entry, for log lines.
std::string FileOf(const Nimbo::ProfileManager& store, const std::wstring& name)
{
    const std::string baseName = store.GetProfileBaseName(name);
    return baseName.empty() ? std::string("no file") : Nimbo::ProfileManager::AddXmlExtension(baseName);
}

} // namespace

std::shared_ptr<TProfileManager> TProfileManager::Create(const ProfileFactory& factory,
                                                         const std::weak_ptr<TApplication>& application)
{
    auto manager = std::make_shared<TProfileManager>();
    manager->Init(manager, application, factory);
    return manager;
}

TProfileManager::~TProfileManager() = default;

void TProfileManager::Init(const std::weak_ptr<TProfileManager>& self, const std::weak_ptr<TApplication>& application,
                           const ProfileFactory& factory)
{
    m_self = self;
    m_application = application;
    m_factory = factory;
}

std::shared_ptr<TProfileInfo> TProfileManager::GetProfileInfo(int index) const
{
    if (index < 0 || index >= GetProfileCount())
        return {};
    return m_summaries[index];
}

int TProfileManager::GetProfileKind()
{
    auto input = Nimbo::System::GetInputManager();
    return input && input->IsTouchActive() ? 1 : 0;
}

std::shared_ptr<TProfileInfo> TProfileManager::FindProfileInfoByName(const std::wstring& id) const
{
    for (const auto& info : m_summaries)
        if (info->GetProfileId() == id)
            return info;
    return {};
}

std::shared_ptr<TProfile> TProfileManager::MakeProfile(const std::wstring& id) const
{
    std::shared_ptr<TProfile> profile;
    if (m_factory)
        profile = m_factory(m_application, id);
    if (!profile)
        NIMBO_LOG(Nimbo::LogError, "The game made no profile for %s", Narrow(id).c_str());
    return profile;
}

void TProfileManager::LoadProfiles()
{
    std::wstring last;
    if (auto store = Store())
        store->GetCurrentProfileName(last);
    LoadProfileList();
    if (!last.empty() && FindProfileInfoByName(last))
        SelectProfile(last);
    else if (!m_summaries.empty())
        SelectProfile(m_summaries.front()->GetProfileId());
    else if (!m_current)
        Nimbo::SetCurrentProfile(nullptr);
    NIMBO_LOG(Nimbo::LogInfo, "Profiles: %d listed, %d unreadable, current: %s", GetProfileCount(),
              static_cast<int>(m_unreadable.size()), m_current ? Narrow(m_current->GetId()).c_str() : "none");
}

void TProfileManager::LoadProfileList()
{
    m_summaries.clear();
    m_unreadable.clear();
    const int kind = GetProfileKind();
    auto store = Store();
    if (!store) {
        NIMBO_LOG(Nimbo::LogError, "No configuration service; no profiles are listed");
        return;
    }
    // The open profile's entry may hold values not saved yet: it is listed as it is in memory and made current
    // again at the end, so listing never moves the open profile's writes to another entry.
    std::shared_ptr<Nimbo::PlayerProfile> openEntry;
    if (m_current && m_current->IsEntryCurrent())
        openEntry = Nimbo::GetCurrentProfile();

    for (int i = 0; i < store->GetProfileCount(); ++i) {
        std::wstring name;
        if (!store->GetProfileName(i, name))
            continue;
        bool selected = true;
        if (openEntry && openEntry->GetName() == name) {
            Nimbo::SetCurrentProfile(openEntry);
        } else {
            Nimbo::SetCurrentProfile(nullptr);
            selected = Nimbo::SelectProfile(name);
        }
        auto entry = Nimbo::GetCurrentProfile();
        if (!selected || !entry || entry->GetName() != name) {
            // A passing read error or a file of another version must not cost the player the profile.
            m_unreadable.push_back(name);
            NIMBO_LOG(Nimbo::LogError, "Profile \"%s\" in %s cannot be read; it is left out and its file is kept",
                      Narrow(name).c_str(), FileOf(*store, name).c_str());
            continue;
        }
        ListCurrentEntry(name, kind);
    }

    if (openEntry)
        Nimbo::SetCurrentProfile(openEntry);
    if (m_current)
        if (auto info = FindProfileInfoByName(m_current->GetId()))
            info->Refresh(m_current);
}

bool TProfileManager::ListCurrentEntry(const std::wstring& name, int kind)
{
    auto store = Store();
    auto profile = MakeProfile(name);
    if (!store || !profile)
        return false;
    const int stored = profile->GetInt(kProfileKind, -1);
    if (stored != kind) {
        if (stored != -1 || kind != 0) {
            // A profile of the other kind belongs to the other input mode; one without a kind is an older file
            // that touch mode cannot take. Both stay on disk.
            if (stored == -1) {
                m_unreadable.push_back(name);
                NIMBO_LOG(Nimbo::LogWarning, "Profile \"%s\" in %s has no kind; left out while touch input is active",
                          Narrow(name).c_str(), FileOf(*store, name).c_str());
            } else if (stored != 0 && stored != 1) {
                NIMBO_LOG(Nimbo::LogWarning, "Profile \"%s\" in %s has the unknown kind %d; left out, its file is kept",
                          Narrow(name).c_str(), FileOf(*store, name).c_str(), stored);
            }
            return false;
        }
        // An older profile without a kind is adopted under its store name, and saved so that it keeps that name
        // when it is opened from its file.
        profile->SetName(name);
        profile->SetInt(kProfileKind, 0);
        if (auto entry = Nimbo::GetCurrentProfile(); entry && !store->SaveProfile(*entry))
            NIMBO_LOG(Nimbo::LogWarning, "Profile \"%s\" could not be saved after adoption", Narrow(name).c_str());
    }
    if (!profile->HasKey(kCreationTime))
        profile->InitNew();
    profile->OnOpened();
    m_summaries.push_back(TProfileInfo::Create(m_self, profile));
    return true;
}

std::shared_ptr<TProfile> TProfileManager::OpenProfile(const std::wstring& id)
{
    if (m_current) {
        if (m_current->GetId() == id)
            return m_current;
        CloseCurrentProfile();
    }
    auto store = Store();
    bool selected = !id.empty() && Nimbo::SelectProfile(id);
    if (selected && Nimbo::GetCurrentProfile()->GetName() != id) {
        NIMBO_LOG(Nimbo::LogError, "Profile \"%s\" loads under another name; not opened", Narrow(id).c_str());
        selected = false;
    }
    std::shared_ptr<TProfile> profile;
    if (selected) {
        if (store)
            store->StoreCurrentProfilePath();
        profile = MakeProfile(id);
    }
    if (!profile) {
        if (store)
            store->ClearCurrentProfilePath();
        Nimbo::SetCurrentProfile(nullptr);
        return {};
    }
    if (!profile->HasKey(kCreationTime))
        profile->InitNew();
    profile->OnOpened();
    if (auto info = FindProfileInfoByName(id))
        info->Refresh(profile);
    m_current = profile;
    profile->StartSession();
    Nimbo::SaveCurrentProfile();
    return profile;
}

void TProfileManager::LeaveCurrentProfile()
{
    if (!m_current)
        return;
    m_current->EndSession();
    Nimbo::SaveCurrentProfile();
    // Its summary is read while its entry is still the open one: the list shows the progress it leaves with.
    if (auto info = FindProfileInfoByName(m_current->GetId()))
        info->Refresh(m_current);
    Nimbo::SetCurrentProfile(nullptr);
    m_current.reset();
}

std::shared_ptr<TProfile> TProfileManager::CreateProfileWithId(const std::wstring& id)
{
    std::wstring previous;
    if (m_current) {
        previous = m_current->GetId();
        LeaveCurrentProfile();
    }
    auto store = Store();
    // A second entry of an existing name would be hidden behind the first, which the new profile would then
    // overwrite.
    const bool taken = store && store->HasProfileNamed(id);
    if (taken)
        NIMBO_LOG(Nimbo::LogError, "A profile named %s exists already; none created", Narrow(id).c_str());
    if (!id.empty() && !taken && Nimbo::CreateAndSelectProfile(id)) {
        if (store)
            store->StoreCurrentProfilePath();
        if (auto profile = MakeProfile(id)) {
            profile->SetInt(kProfileKind, GetProfileKind());
            profile->InitNew();
            m_summaries.push_back(TProfileInfo::Create(m_self, profile));
            m_current = profile;
            profile->StartSession();
            Nimbo::SaveCurrentProfile();
            return profile;
        }
        Nimbo::SetCurrentProfile(nullptr);
    }
    NIMBO_LOG(Nimbo::LogError, "Profile %s could not be created", Narrow(id).c_str());
    SelectProfile(previous);
    return {};
}

std::shared_ptr<TProfile> TProfileManager::CreateUnnamedProfile()
{
    std::wstring id;
    do
        id = Nimbo::Utf8ToWide(Nimbo::MakeGuidString());
    while (FindProfileInfoByName(id));
    return CreateProfileWithId(id);
}

std::shared_ptr<TProfile> TProfileManager::CreateProfile(const std::wstring& displayName)
{
    const std::wstring previous = m_current ? m_current->GetId() : std::wstring();
    auto profile = CreateUnnamedProfile();
    if (!profile)
        return {};
    profile->SetName(displayName);
    // Saved at once: a profile must not reach the disk without the name the player gave it. When that save fails
    // (a full disk), the nameless file made a moment ago goes again and no profile is created.
    if (!Nimbo::SaveCurrentProfile()) {
        NIMBO_LOG(Nimbo::LogError, "Profile %s could not be saved with its name; none created",
                  Narrow(displayName).c_str());
        DeleteProfile(profile);
        SelectProfile(previous);
        return {};
    }
    if (auto info = FindProfileInfoByName(profile->GetId()))
        info->Refresh(profile);
    return profile;
}

void TProfileManager::DeleteProfile(const std::shared_ptr<TProfile>& profile)
{
    if (!profile)
        return;
    const std::wstring id = profile->GetId();
    const std::shared_ptr<TProfile> previous = m_current;
    const bool otherWasOpen = previous && previous->GetId() != id;
    if (!previous || otherWasOpen)
        OpenProfile(id);
    // The object that now holds the entry and its session; the caller's may be a copy made for a list.
    auto target = m_current && m_current->GetId() == id ? m_current : profile;
    target->EndSession();
    target->OnDelete();
    Nimbo::DeleteProfileFiles(id);
    m_summaries.erase(
        std::remove_if(m_summaries.begin(), m_summaries.end(),
                       [&](const std::shared_ptr<TProfileInfo>& info) { return info->GetProfileId() == id; }),
        m_summaries.end());
    Nimbo::SetCurrentProfile(nullptr);
    m_current.reset();
    if (otherWasOpen)
        OpenProfile(previous->GetId());
}

void TProfileManager::DeleteCurrentProfile()
{
    DeleteProfile(m_current);
}

void TProfileManager::WriteCurrentProfile()
{
    if (!m_current)
        return;
    m_current->Save();
    if (Nimbo::SaveCurrentProfile())
        if (auto store = Store())
            store->StoreCurrentProfilePath();
}

void TProfileManager::CloseCurrentProfile()
{
    if (!m_current)
        return;
    SaveCurrentProfile();
    LeaveCurrentProfile();
}
