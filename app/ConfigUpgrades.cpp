// The configuration's upgrade levels in the player's profile.

#include "app/Application.h"
#include "app/Config.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/core/Log.h"

std::string TConfig::GetUpgradeKey(const std::string& key, const TUpgradeConfig& record) const
{
    // For a record filed as "Tray" this gives "Common.Tray" when global, otherwise the level name,
    // a dot and "Tray". m_levelKey is empty until LoadUpgradeLevels has found a profile.
    return (record.IsGlobal() ? std::string("Common") : m_levelKey) + "." + key;
}

void TConfig::LoadUpgradeLevels()
{
    const auto application = GetApplication();
    const auto profiles = application ? application->GetProfileManager() : nullptr;
    const auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    // On a first load m_profileManager stays empty here, so a later SaveUpgradeLevels also returns
    // without writing.
    if (!profile)
        return;
    m_profileManager = profiles;
    m_upgradeProfileId = profile->GetId();
    // The level name is kept so that saving uses the same keys even after the application has
    // moved to another level.
    m_levelKey = TApplication::FormatLevelName(application->GetLevel());
    for (const auto& [key, record] : m_upgrades) {
        // The reset comes first because the level it leaves is the default for a key the profile
        // does not have.
        record->ResetLevel();
        if (m_endless)
            continue;
        const std::string profileKey = GetUpgradeKey(key, *record);
        const int stored = profile->GetInt(profileKey, record->GetStoredLevel());
        if (!record->RestoreCheckedLevel(stored))
            NIMBO_LOG(Nimbo::LogWarning, "Upgrade level %d of \"%s\" in the profile is outside the %d levels of "
                      "the record; no level of it is owned", stored, profileKey.c_str(), record->GetLevelCount());
    }
    if (m_endless)
        profiles->SaveCurrentProfile();
}

void TConfig::SaveUpgradeLevels()
{
    const auto profiles = m_profileManager.lock();
    if (!profiles)
        return;
    // Endless mode skips the writing and the player check but still saves the current profile
    // below.
    if (!m_endless) {
        const auto profile = profiles->GetCurrentProfile();
        if (!profile)
            return;
        // Another player's profile must not receive this one's purchases.
        if (profile->GetId() != m_upgradeProfileId) {
            NIMBO_LOG(Nimbo::LogWarning,
                      "The profile changed since the upgrade levels were read; they are not written");
            return;
        }
        for (const auto& [key, record] : m_upgrades)
            profile->SetInt(GetUpgradeKey(key, *record), record->GetStoredLevel());
    }
    profiles->SaveCurrentProfile();
}

void TConfig::SaveUpgradeLevelsIfEnabled()
{
    if (m_saveUpgrades)
        SaveUpgradeLevels();
}
