#pragma once
// The configuration service: the global settings profile "globalcfg.xml" and up to ten player profile files
// "Profile_01.xml" .. "Profile_10.xml" in the per-user data folder.

#include "engine/core/IConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Nimbo {

class PlayerProfile;

class ProfileManager : public IConfiguration
{
public:
    static constexpr int kSlotCount = 10;
    // Larger files are refused unread: no settings file comes near it.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    struct ProfileEntry
    {
        std::wstring name;
        int slot;
    };

    explicit ProfileManager(std::int32_t packageNumber);
    ~ProfileManager() override;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    std::int32_t GetPackageNumber() const { return m_packageNumber; }
    // The package number of the running configuration service, which prefixes every stored key; 0 without one.
    static std::int32_t GetKeyPackageNumber();

    // Settings of the global profile.
    bool Save() override;
    // Archives the settings at once and writes the file on a thread of its own.
    void SaveInBackground(std::function<void(bool saved)> finished) override;
    bool GetString(const std::string& key, std::string& value, const std::string& defaultValue) override;
    bool GetInt(const std::string& key, int& value, int defaultValue) override;
    bool GetBool(const std::string& key, bool& value, bool defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetInt(const std::string& key, int value) override;
    void SetBool(const std::string& key, bool value) override;

    // Removes what interrupted saves left, refreshes the list, then loads "globalcfg"; a missing or unreadable
    // file gives a new empty profile that the next save writes.
    void LoadGlobalConfig();
    // Temporary files of saves that a crash cut short, beside the settings and the ten profile files.
    void RemoveLeftoverTemporaries() const;
    std::shared_ptr<PlayerProfile> GetGlobalProfile() const { return m_global; }

    int GetProfileCount() const { return static_cast<int>(m_profiles.size()); }
    bool GetProfileName(int index, std::wstring& name) const;
    bool HasProfileNamed(const std::wstring& name) const;
    // Index of the listed entry with exactly this name, or -1.
    int FindProfile(const std::wstring& name) const;
    // The lowest slot whose file does not exist; false when all ten are taken.
    bool FindFreeSlot(int& slot) const;
    static std::string MakeProfileBaseName(int slot);
    static std::string MakeProfileFileName(int slot);
    static std::string AddXmlExtension(const std::string& baseName);
    // True for "Profile_01" .. "Profile_10" only.
    static bool IsProfileBaseName(const std::string& baseName);

    void RefreshProfileList();
    // A file whose archive header cannot be read is named after the file itself.
    bool ReadProfileName(const std::string& fileName, std::wstring& name) const;
    bool LoadProfileFile(std::shared_ptr<PlayerProfile>& profile, const std::string& baseName) const;
    bool LoadProfileByName(std::shared_ptr<PlayerProfile>& profile, const std::wstring& name) const;
    // Replaces the file whole; on failure the old file stays as it was.
    bool WriteProfileFile(const PlayerProfile& profile, const std::string& baseName) const;
    bool SaveProfile(const PlayerProfile& profile) const;
    bool CreateProfile(const std::wstring& name);
    // Removes the listed profile's file and its companion file base + extension.
    bool DeleteProfile(const std::wstring& name, const std::string& companionExtension);
    // Slot base name of a listed entry, or empty.
    std::string GetProfileBaseName(const std::wstring& name) const;

    bool GetCurrentProfileName(std::wstring& name);
    void StoreCurrentProfilePath();
    void ClearCurrentProfilePath();

private:
    std::string MakePath(const std::string& fileName) const;
    // The profile's archive and the file it goes to; false (reported) when it cannot be archived or is too large.
    bool ArchiveProfile(const PlayerProfile& profile, const std::string& baseName, std::string& path,
                        std::string& bytes) const;
    // The archive alone, from any thread; false (reported) as above.
    static bool ArchiveBytes(const PlayerProfile& profile, const std::string& baseName, std::string& bytes);
    static bool StoreArchive(const std::string& path, const std::string& bytes);
    // Waits for a settings write still running in the background.
    void FinishBackgroundSave() const;
    mutable std::thread m_backgroundSave;

    std::vector<ProfileEntry> m_profiles;
    std::shared_ptr<PlayerProfile> m_global;
    std::int32_t m_packageNumber;
};

} // namespace Nimbo
