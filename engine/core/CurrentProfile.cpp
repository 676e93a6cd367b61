/*
 * Keeps one shared pointer to the current profile and changes it only through SetCurrentProfile,
 * so the application, when there is one, hears of each switch. Creating a profile goes on to
 * select it by name, and deleting the current one sets it to none. Selecting, creating, deleting
 * and saving need the configuration service to be a ProfileManager and return false without one.
 */
#include "engine/core/CurrentProfile.h"

#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/System.h"
#include "engine/ui/CursorManager.h"

namespace Nimbo {

namespace {

std::shared_ptr<PlayerProfile> g_currentProfile;

// Null when there is no configuration or it is of another type, so each caller tests the result.
std::shared_ptr<ProfileManager> GetProfileManager()
{
    return std::dynamic_pointer_cast<ProfileManager>(System::GetConfiguration());
}

} // namespace

std::shared_ptr<PlayerProfile> GetCurrentProfile()
{
    return g_currentProfile;
}

void SetCurrentProfile(std::shared_ptr<PlayerProfile> profile)
{
    // Stored before the application is told, so a handler that calls GetCurrentProfile already
    // gets the new value.
    g_currentProfile = std::move(profile);
    if (auto application = System::GetApplication())
        application->OnCurrentProfileChanged(g_currentProfile);
}

bool SelectProfile(const std::wstring& name)
{
    auto manager = GetProfileManager();
    if (!manager)
        return false;
    // Loaded into a local, so a failed load leaves the current profile in place.
    std::shared_ptr<PlayerProfile> profile;
    if (!manager->LoadProfileByName(profile, name))
        return false;
    SetCurrentProfile(profile);
    return true;
}

bool CreateAndSelectProfile(const std::wstring& name)
{
    auto manager = GetProfileManager();
    if (!manager || !manager->CreateProfile(name))
        return false;
    return SelectProfile(name);
}

bool DeleteProfileFiles(const std::wstring& name)
{
    auto manager = GetProfileManager();
    if (!manager)
        return false;
    // Taken before the deletion, so the comparison below does not depend on the name still being
    // listed.
    const std::string baseName = manager->GetProfileBaseName(name);
    if (!manager->DeleteProfile(name, ".locsave"))
        return false;
    auto current = GetCurrentProfile();
    if (current && !baseName.empty() && current->GetFileName() == baseName) {
        manager->ClearCurrentProfilePath();
        SetCurrentProfile(nullptr);
        if (!manager->Save())
            NIMBO_LOG(LogWarning, "Settings could not be saved after deleting the current profile");
    }
    return true;
}

bool SaveCurrentProfile()
{
    auto manager = GetProfileManager();
    // Done even with no current profile: the settings are then written although the function
    // returns false.
    if (manager) {
        manager->StoreCurrentProfilePath();
        manager->Save();
    }
    auto current = GetCurrentProfile();
    if (!current)
        return false;
    if (auto app = System::GetApplication()) {
        current->SetMusicVolume(app->GetMusicVolume());
        current->SetSoundVolume(app->GetSfxVolume());
    }
    // The player's choice, not what touch mode shows for now: a touch session must not overwrite it.
    if (auto cursors = System::GetCursorManager())
        current->SetUseGameCursors(cursors->GetCustomCursors());
    if (!manager)
        return false;
    return manager->SaveProfile(*current);
}

} // namespace Nimbo
