#pragma once
// A game application with the real profile store in a fresh data folder, a profile manager over it and a clock the
// test sets. Restart() shuts the manager down and starts a new store and manager on the same folder, as a new run
// of the game would.

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/ProfileInfo.h"
#include "app/ProfileManager.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileArchive.h"
#include "engine/core/TextUtils.h"

#include "engine/core/ProfileTestSupport.h"

#include <cstdint>

namespace Nimbo::Test {

class GameProfileTest : public ProfileFolderTest
{
protected:
    void SetUp() override
    {
        ProfileFolderTest::SetUp();
        BeforeApplication();
        GameRegistry::Select("Murkwell");
        app = TApplication::Create();
        ASSERT_TRUE(app);
        system->m_application = app;
        TProfile::SetClock([this] { return now; });
        manager->LoadGlobalConfig();
        profiles = TProfileManager::Create(&TGameProfile::Create, app);
    }
    void TearDown() override
    {
        profiles.reset();
        system->m_application.reset();
        app.reset();
        TProfile::SetClock({});
        GameRegistry::Select("");
        ProfileFolderTest::TearDown();
    }

    // Runs before the application is made: the services it takes at its start are set here.
    virtual void BeforeApplication() {}

    void Restart()
    {
        profiles->CloseCurrentProfile();
        profiles.reset();
        SetCurrentProfile(nullptr);
        Use(std::make_shared<ProfileManager>(1));
        manager->LoadGlobalConfig();
        profiles = TProfileManager::Create(&TGameProfile::Create, app);
        profiles->LoadProfiles();
    }

    std::shared_ptr<TGameProfile> Current() const
    {
        auto profile = profiles->GetCurrentProfile();
        return profile ? profile->AsGameProfile() : nullptr;
    }

    // The values stored in a profile file, read back through the Boost archive.
    PlayerProfile::VarMap StoredVars(const std::string& fileName) const
    {
        PlayerProfile stored;
        EXPECT_EQ(ProfileArchive::Read(Utf8ToWide(ReadBytes(fileName)), stored), ProfileArchive::ReadResult::Ok)
            << fileName;
        return stored.GetVars();
    }
    std::wstring Stored(const std::string& fileName, const std::string& key) const
    {
        auto vars = StoredVars(fileName);
        auto it = vars.find("1." + key);
        return it == vars.end() ? L"<missing>" : it->second;
    }

    std::shared_ptr<TApplication> app;
    std::shared_ptr<TProfileManager> profiles;
    std::int64_t now = 1'700'000'000;
};

} // namespace Nimbo::Test
