#pragma once
// The menus on the built demo data: the build folder mounted (generated pictures and fonts, the copied layouts,
// cut-scenes and string tables), its manifests read by a real resource manager whose pictures load as stand-ins,
// and the groups of the level map and the cut-scenes loaded up front so that no screen starts a background load.

#include "MenuTestSupport.h"

#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "engine/content/ResInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/DemoManifestsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MenuTest {

class RoadFixture : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        system->m_renderer = std::make_shared<LoadingRenderer>();
        auto resources = std::make_shared<Nimbo::ResourceManager>();
        system->m_resourceManager = resources;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources));
        for (const char* group :
             {"Init", "TitleScreen", "Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel",
              "MenuSelectLevelHQ", "MenuSelectLevelLocalized", "MenuSimpleButtons", "Cutscene", "CutsceneIntro",
              "CutsceneIntroHQ", "MainMenuBackgroundForCutscene", "CutsceneOutro"}) {
            auto handle = resources->AcquireGroup(group);
            ASSERT_TRUE(handle) << group;
            handle->LoadNow();
            groups.push_back(handle);
        }
        app->LoadLocalization();
    }
    void TearDown() override
    {
        groups.clear();
        system->m_resourceManager.reset();
        MenuFixture::TearDown();
    }

    std::shared_ptr<TGameProfile> NewProfile(const wchar_t* name = L"Ann")
    {
        auto profile = app->GetProfileManager()->CreateProfile(name);
        return profile ? profile->AsGameProfile() : nullptr;
    }
    // A click as the button controller gets it from the button's widget: check boxes toggle first.
    static void Click(const std::shared_ptr<TMenuBase>& screen, const std::string& name)
    {
        ASSERT_TRUE(screen);
        auto button = screen->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        screen->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    template <class T> std::shared_ptr<T> Top() const { return menus->GetTopScreenAs<T>(); }

    std::vector<std::shared_ptr<Nimbo::cResInstance>> groups;
};

} // namespace MenuTest
