/*
 * Keeps the global settings in memory and on disk, and maps players' display names to a fixed set
 * of numbered profile files in the data folder. Reading goes from a path through size-limited
 * bytes and wide text to ProfileArchive; saving runs the other way and ends in a file replacement.
 * Lookups by name use m_profiles, which is rebuilt from the disk at start-up and after a profile
 * is created or deleted. The data folder must be set before LoadGlobalConfig, and until that call
 * has made m_global, settings read as defaults and changes to them are dropped. At most one
 * background save runs, and it is joined before another save starts.
 */
#include "engine/core/ProfileManager.h"

#include "engine/core/CurrentProfile.h"
#include "engine/core/Log.h"
#include "engine/core/PathUtils.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileArchive.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "platform/FileStore.h"
#include "platform/Files.h"

#include <cstdio>
#include <system_error>

namespace Nimbo {

namespace {

const char kGlobalBaseName[] = "globalcfg";
// The value under this key is a base name such as "Profile_01", without folder or extension.
const char kCurrentProfilePathKey[] = "CurrentProfilePath";
// Copies of damaged settings files kept side by side; past this many the newest damaged file is overwritten by
// the next save rather than filling the folder.
constexpr int kMaxKeptSettings = 99;

// Reads and decodes a whole profile file; a file too large to be a profile is refused unread.
// `kind` names the file in the log ("Profile file", "Settings file").
Platform::FileReadResult ReadFileText(const std::string& path, std::wstring& text, const char* kind = "Profile file")
{
    std::string bytes;
    auto result = Platform::SystemFileStore().ReadFile(path, ProfileManager::kMaxFileBytes, bytes);
    if (result == Platform::FileReadResult::Ok)
        text = Utf8FileTextToWide(bytes);
    else if (result == Platform::FileReadResult::TooLarge)
        NIMBO_LOG(LogError, "%s %s is larger than %zu bytes; not read", kind, path.c_str(),
                  ProfileManager::kMaxFileBytes);
    else if (result == Platform::FileReadResult::Failed)
        NIMBO_LOG(LogError, "%s %s cannot be read", kind, path.c_str());
    // A missing file is reported to the caller but not logged, because RefreshProfileList tries
    // every slot and empty ones are normal.
    return result;
}

// A base name must stay inside the data folder.
bool IsPlainFileName(const std::string& name)
{
    // The empty name is refused too: a profile that was never loaded or created has one, and
    // SaveProfile passes it on.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

ProfileManager::ProfileManager(std::int32_t packageNumber) : m_packageNumber(packageNumber) {}

// PlayerProfile::MakeKey asks for this number on each access: package 3 turns "SoundVolume" into
// "3.SoundVolume", and 0 leaves the key bare. Without a configuration service of this class the
// answer is 0, so values stored before a manager with another number is registered are not found
// under the same key afterwards.
std::int32_t ProfileManager::GetKeyPackageNumber()
{
    auto manager = std::dynamic_pointer_cast<ProfileManager>(System::GetConfiguration());
    return manager ? manager->GetPackageNumber() : 0;
}

std::string ProfileManager::MakePath(const std::string& fileName) const
{
    std::string folder = WideToSystemPath(GetDataFolder());
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + fileName;
}

ProfileManager::~ProfileManager()
{
    // Destroying a std::thread that is still joinable ends the program, so the write is waited for
    // here.
    FinishBackgroundSave();
}

bool ProfileManager::Save()
{
    // An older background write must not land after this one and bring back earlier settings.
    FinishBackgroundSave();
    if (!m_global)
        return false;
    return WriteProfileFile(*m_global, kGlobalBaseName);
}

// Calls `finished` once: on the background thread as a rule, but on the calling thread when there
// are no settings or no thread can be started. `finished` must not call Save or anything else that
// joins the background save, since the thread would then wait for itself.
void ProfileManager::SaveInBackground(std::function<void(bool saved)> finished)
{
    FinishBackgroundSave();
    if (!m_global) {
        finished(false);
        return;
    }
    // The settings as they are at the call; archiving them (the serialisation's set-up alone costs about a
    // millisecond) goes to the thread with the write.
    const std::string path = MakePath(AddXmlExtension(kGlobalBaseName));
    // Holds copies of the path and settings and no pointer to the manager, so setters may change
    // m_global while the thread archives and writes.
    auto write = [path, settings = *m_global, finished] {
        std::string bytes;
        finished(ArchiveBytes(settings, kGlobalBaseName, bytes) && StoreArchive(path, bytes));
    };
    try {
        // std::thread takes a copy of `write`, so the original can still be run here when starting
        // the thread fails.
        m_backgroundSave = std::thread(write);
    } catch (const std::system_error&) {
        write();
    }
}

void ProfileManager::FinishBackgroundSave() const
{
    // After a join the thread is no longer joinable, so repeated calls return at once.
    // SaveInBackground depends on this step, as assigning to a joinable std::thread ends the
    // program.
    if (m_backgroundSave.joinable())
        m_backgroundSave.join();
}

bool ProfileManager::GetString(const std::string& key, std::string& value, const std::string& defaultValue)
{
    if (m_global)
        return m_global->GetString(key, value, defaultValue);
    value = defaultValue;
    return false;
}

bool ProfileManager::GetInt(const std::string& key, int& value, int defaultValue)
{
    if (m_global)
        return m_global->GetInt(key, value, defaultValue);
    value = defaultValue;
    return false;
}

bool ProfileManager::GetBool(const std::string& key, bool& value, bool defaultValue)
{
    if (m_global)
        return m_global->GetBool(key, value, defaultValue);
    value = defaultValue;
    return false;
}

// Changes the settings in memory only; they reach the disk with the next Save or SaveInBackground.
void ProfileManager::SetString(const std::string& key, const std::string& value)
{
    if (m_global)
        m_global->SetString(key, value);
}

void ProfileManager::SetInt(const std::string& key, int value)
{
    if (m_global)
        m_global->SetInt(key, value);
}

void ProfileManager::SetBool(const std::string& key, bool value)
{
    if (m_global)
        m_global->SetBool(key, value);
}

void ProfileManager::RemoveLeftoverTemporaries() const
{
    // A write in progress owns its temporary file.
    FinishBackgroundSave();
    int removed = Platform::SystemFileStore().RemoveLeftoverTemporaries(MakePath(AddXmlExtension(kGlobalBaseName)));
    // Goes by slot number and not by m_profiles, which is not yet filled when LoadGlobalConfig
    // calls this.
    for (int s = 0; s < kSlotCount; ++s)
        removed += Platform::SystemFileStore().RemoveLeftoverTemporaries(MakePath(MakeProfileFileName(s)));
    if (removed > 0)
        NIMBO_LOG(LogInfo, "Removed %d temporary files of interrupted saves", removed);
}

void ProfileManager::LoadGlobalConfig()
{
    RemoveLeftoverTemporaries();
    RefreshProfileList();
    if (LoadProfileFile(m_global, kGlobalBaseName))
        return;
    const std::string path = MakePath(AddXmlExtension(kGlobalBaseName));
    // Loading fails for a missing file as well, which is a normal first start; only a file that
    // exists needs to be kept aside.
    if (Platform::SystemFileStore().FileExists(path)) {
        // The next save would replace it; keep the unreadable file beside it for the player to recover. A copy
        // kept from an earlier start is never replaced: each damaged file gets the next free number.
        std::string keep = path + ".unreadable";
        // With ".unreadable" and ".unreadable.2" present, n reaches 3 and ".unreadable.3" is
        // chosen. The loop can also stop at the limit with a name that is taken, so the name is
        // tested again before the move.
        for (int n = 2; Platform::SystemFileStore().FileExists(keep) && n <= kMaxKeptSettings; ++n)
            keep = path + ".unreadable." + std::to_string(n);
        const bool kept =
            !Platform::SystemFileStore().FileExists(keep) && Platform::SystemFileStore().MoveFile(path, keep);
        NIMBO_LOG(LogError, "Settings file %s is unreadable; using default settings%s%s", path.c_str(),
                  kept ? ", old file kept as " : ", and it could not be kept aside", kept ? keep.c_str() : "");
    }
    // The defaults exist only in memory until a save. From here on m_global is set, whether or not
    // a file could be read.
    m_global = std::make_shared<PlayerProfile>();
    m_global->SetName(L"Global Configuration Profile");
    m_global->SetFileName(kGlobalBaseName);
}

// The index is a position in the list, not a slot: with profiles listed from slots 0 and 2 only,
// index 1 is slot 2. When it is out of range, `name` is left unchanged.
bool ProfileManager::GetProfileName(int index, std::wstring& name) const
{
    if (index < 0 || index >= GetProfileCount())
        return false;
    name = m_profiles[index].name;
    return true;
}

bool ProfileManager::HasProfileNamed(const std::wstring& name) const
{
    return FindProfile(name) >= 0;
}

int ProfileManager::FindProfile(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool ProfileManager::FindFreeSlot(int& slot) const
{
    for (int s = 0; s < kSlotCount; ++s) {
        // A listed slot counts as taken even if its file has disappeared since the last refresh.
        bool listed = false;
        for (const auto& entry : m_profiles)
            listed = listed || entry.slot == s;
        // An unlisted file (a repeated name, an unreadable one) still holds its slot.
        if (!listed && !Platform::SystemFileStore().FileExists(MakePath(MakeProfileFileName(s)))) {
            slot = s;
            return true;
        }
    }
    return false;
}

std::string ProfileManager::MakeProfileBaseName(int slot)
{
    char name[32];
    // Slots count from 0 and file names from 1: slot 0 gives "Profile_01" and slot 9 gives
    // "Profile_10".
    std::snprintf(name, sizeof name, "Profile_%02d", slot + 1);
    return name;
}

std::string ProfileManager::MakeProfileFileName(int slot)
{
    return AddXmlExtension(MakeProfileBaseName(slot));
}

std::string ProfileManager::AddXmlExtension(const std::string& baseName)
{
    return baseName + ".xml";
}

bool ProfileManager::IsProfileBaseName(const std::string& baseName)
{
    // Compares with the generated names, so "Profile_1" or "profile_01" does not pass.
    for (int s = 0; s < kSlotCount; ++s)
        if (baseName == MakeProfileBaseName(s))
            return true;
    return false;
}

void ProfileManager::RefreshProfileList()
{
    m_profiles.clear();
    for (int s = 0; s < kSlotCount; ++s) {
        std::wstring name;
        if (!ReadProfileName(MakeProfileFileName(s), name))
            continue;
        // Names are the key for loading and deleting, and FindProfile returns the first match, so
        // a second entry with the same name could not be reached. The lowest slot wins.
        if (HasProfileNamed(name)) {
            // Kept on disk, as every file the list leaves out.
            NIMBO_LOG(LogWarning, "Profile file %s is not listed: its player's name is taken by an earlier profile",
                      MakePath(MakeProfileFileName(s)).c_str());
            continue;
        }
        m_profiles.push_back({name, s});
    }
}

bool ProfileManager::ReadProfileName(const std::string& fileName, std::wstring& name) const
{
    if (!IsPlainFileName(fileName))
        return false;
    const std::string path = MakePath(fileName);
    std::wstring text;
    switch (ReadFileText(path, text)) {
    case Platform::FileReadResult::Missing:
    case Platform::FileReadResult::Failed:
        return false;
    // Listed under its file name, such as "Profile_03.xml", so that DeleteProfile can still find
    // it. LoadProfileFile refuses such a file.
    case Platform::FileReadResult::TooLarge:
        name = Utf8ToWide(fileName);
        return true;
    case Platform::FileReadResult::Ok:
        break;
    }
    std::wstring read;
    switch (ProfileArchive::ReadName(text, read)) {
    case ProfileArchive::ReadResult::Ok:
        // An empty name could be listed but never opened, chosen or deleted: the file counts as unreadable.
        if (read.empty())
            break;
        name = read;
        return true;
    case ProfileArchive::ReadResult::BadHeader:
        NIMBO_LOG(LogWarning, "Profile file %s is not a profile archive; listed under its file name", path.c_str());
        name = Utf8ToWide(fileName);
        return true;
    case ProfileArchive::ReadResult::BadContent:
        break;
    }
    NIMBO_LOG(LogWarning, "Profile file %s has no readable name", path.c_str());
    return false;
}

bool ProfileManager::LoadProfileFile(std::shared_ptr<PlayerProfile>& profile, const std::string& baseName) const
{
    if (!IsPlainFileName(baseName))
        return false;
    const std::string path = MakePath(AddXmlExtension(baseName));
    std::wstring text;
    const char* kind = baseName == kGlobalBaseName ? "Settings file" : "Profile file";
    if (ReadFileText(path, text, kind) != Platform::FileReadResult::Ok)
        return false;
    // Reads into a new object, so on failure the caller's pointer still refers to the profile it
    // had.
    auto loaded = std::make_shared<PlayerProfile>();
    if (ProfileArchive::Read(text, *loaded) != ProfileArchive::ReadResult::Ok) {
        NIMBO_LOG(LogError, "%s %s is damaged and was not loaded", kind, path.c_str());
        return false;
    }
    // The archive does not hold the file name; without this line SaveProfile would have no file to
    // write back to.
    loaded->SetFileName(baseName);
    profile = loaded;
    return true;
}

bool ProfileManager::LoadProfileByName(std::shared_ptr<PlayerProfile>& profile, const std::wstring& name) const
{
    const std::string baseName = GetProfileBaseName(name);
    return !baseName.empty() && LoadProfileFile(profile, baseName);
}

bool ProfileManager::ArchiveProfile(const PlayerProfile& profile, const std::string& baseName, std::string& path,
                                    std::string& bytes) const
{
    // Touches no file: the caller gets the path and bytes to hand to StoreArchive, and must use
    // them only when the result is true.
    if (!IsPlainFileName(baseName))
        return false;
    path = MakePath(AddXmlExtension(baseName));
    return ArchiveBytes(profile, baseName, bytes);
}

bool ProfileManager::ArchiveBytes(const PlayerProfile& profile, const std::string& baseName, std::string& bytes)
{
    std::wstring text;
    if (!ProfileArchive::Write(profile, text)) {
        NIMBO_LOG(LogError, "Profile %s could not be archived", baseName.c_str());
        return false;
    }
    // The limit is checked on the UTF-8 bytes because ReadFileText applies the same limit to the
    // bytes on disk; a text with letters outside ASCII has more bytes than characters.
    bytes = WideToUtf8(text);
    // A file the reader would refuse must not replace one it accepts.
    if (bytes.size() > kMaxFileBytes) {
        NIMBO_LOG(LogError, "Profile %s would exceed %zu bytes; the previous file is kept", baseName.c_str(),
                  kMaxFileBytes);
        return false;
    }
    return true;
}

bool ProfileManager::StoreArchive(const std::string& path, const std::string& bytes)
{
    if (!Platform::SystemFileStore().ReplaceFile(path, bytes)) {
        NIMBO_LOG(LogError, "Profile file %s could not be written; the previous file is kept", path.c_str());
        return false;
    }
    return true;
}

bool ProfileManager::WriteProfileFile(const PlayerProfile& profile, const std::string& baseName) const
{
    std::string path, bytes;
    return ArchiveProfile(profile, baseName, path, bytes) && StoreArchive(path, bytes);
}

// Writes to the file the profile names itself. The list is not refreshed, so a changed display
// name shows up there only after RefreshProfileList.
bool ProfileManager::SaveProfile(const PlayerProfile& profile) const
{
    return WriteProfileFile(profile, profile.GetFileName());
}

// The name must be neither empty nor already listed, because RefreshProfileList leaves such files
// out of the list.
bool ProfileManager::CreateProfile(const std::wstring& name)
{
    int slot = -1;
    if (!FindFreeSlot(slot)) {
        NIMBO_LOG(LogError, "No profile can be made: all %d profile files are taken (those that cannot be read are "
                            "kept as well)", kSlotCount);
        return false;
    }
    PlayerProfile profile;
    profile.SetName(name);
    profile.SetFileName(MakeProfileBaseName(slot));
    if (!SaveProfile(profile))
        return false;
    RefreshProfileList();
    return true;
}

bool ProfileManager::DeleteProfile(const std::wstring& name, const std::string& companionExtension)
{
    const std::string baseName = GetProfileBaseName(name);
    if (baseName.empty())
        return false;
    const std::string path = MakePath(AddXmlExtension(baseName));
    bool removed = Platform::RemoveFile(path);
    if (!removed)
        NIMBO_LOG(LogError, "Profile file %s could not be removed", path.c_str());
    // The extension brings its own dot: "Profile_02" with ".dat" gives "Profile_02.dat". The
    // companion is removed even when the profile file could not be, and a failure here does not
    // change the result.
    const std::string companion = MakePath(baseName + companionExtension);
    if (!companionExtension.empty() && Platform::SystemFileStore().FileExists(companion) &&
        !Platform::RemoveFile(companion))
        NIMBO_LOG(LogWarning, "Profile file %s could not be removed", companion.c_str());
    RefreshProfileList();
    return removed;
}

std::string ProfileManager::GetProfileBaseName(const std::wstring& name) const
{
    // An empty result means the name is not listed; LoadProfileByName and DeleteProfile test for
    // it.
    int index = FindProfile(name);
    return index < 0 ? std::string() : MakeProfileBaseName(m_profiles[index].slot);
}

bool ProfileManager::GetCurrentProfileName(std::wstring& name)
{
    std::string baseName;
    GetString(kCurrentProfilePathKey, baseName, "");
    if (baseName.empty())
        return false;
    // The setting names a file; anything but a slot name is ignored.
    if (!IsProfileBaseName(baseName)) {
        NIMBO_LOG(LogWarning, "Ignoring the remembered profile \"%s\": not a profile name", baseName.c_str());
        return false;
    }
    // The name comes from the file itself and not from the list, so it is the one stored there
    // now.
    if (ReadProfileName(AddXmlExtension(baseName), name))
        return true;
    // The settings still name a profile whose file is gone or unreadable: another one will be opened instead.
    NIMBO_LOG(LogWarning, "The remembered profile %s has no readable file; it is not opened",
              MakePath(AddXmlExtension(baseName)).c_str());
    return false;
}

void ProfileManager::StoreCurrentProfilePath()
{
    // Without a current profile the remembered one stays as it is. The change is in memory until
    // the settings are saved.
    if (auto current = GetCurrentProfile())
        SetString(kCurrentProfilePathKey, current->GetFileName());
}

void ProfileManager::ClearCurrentProfilePath()
{
    if (GetCurrentProfile())
        SetString(kCurrentProfilePathKey, "");
}

} // namespace Nimbo
