// The configuration service at start-up over a data folder holding "globalcfg.xml", "Profile_01.xml" and
// "Profile_02.xml" (the parts split at the file marker): the list of profiles, the settings and every listed
// profile are read.
#include "FuzzSupport.h"

#include "engine/core/PathUtils.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileManager.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = NimboFuzz::ScratchFolder() + "/home";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);

    const char* const names[] = {"home/globalcfg.xml", "home/Profile_01.xml", "home/Profile_02.xml"};
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 3);
    for (size_t i = 0; i < parts.size(); ++i)
        NimboFuzz::PutFile(names[i], parts[i]);

    Nimbo::SetDataFolder(std::wstring(folder.begin(), folder.end()));
    {
        Nimbo::ProfileManager manager(1);
        manager.LoadGlobalConfig();
        int volume = 0;
        manager.GetInt("MusicVolume", volume, 50);
        for (int i = 0; i < manager.GetProfileCount(); ++i) {
            std::wstring name;
            std::shared_ptr<Nimbo::PlayerProfile> profile;
            if (manager.GetProfileName(i, name))
                manager.LoadProfileByName(profile, name);
        }
    }
    // Back to no data folder, so no other target writes logs.
    Nimbo::SetDataFolder(L"");
    return 0;
}
