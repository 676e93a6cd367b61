#pragma once
// The profile screens over the demo data: the built fonts and pictures with the source tree's layouts and texts,
// the application's own profile manager on a fresh store, and helpers that read the profile files back from
// disk. ProfileTypingTest adds a window under Xvfb whose keyboard events, pushed into SDL, travel through the
// event translator, the input manager and the widget manager to the focused edit field.

#include "MenuTestSupport.h"

#include "app/ProfileInfo.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileArchive.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/Win32InputManager.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/SdlInputTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace MenuTest {

class ProfileScreensTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        system->m_renderer = std::make_shared<LoadingRenderer>();
        system->m_resourceManager = resources;
        // Behind the test's own folder, so that a test can put a layout of its own in front.
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
        for (const char* manifest : {"properties/ResourceManifest_fonts.xml", "properties/ResourceManifest.xml"})
            ASSERT_TRUE(resources->LoadManifest(manifest)) << manifest;
        for (const char* group : {"Init", "TitleScreen"})
            resources->LoadGroup(group);
        // The menu groups, which the main menu has loaded before the profile list opens in the game: a screen
        // whose groups are all loaded opens without a background load under the loading dialog.
        for (const char* group : {"Menu", "MainMenuBackground"})
            if (auto held = resources->AcquireGroup(group)) {
                held->LoadNow();
                heldGroups.push_back(held);
            }
        ASSERT_TRUE(resources->FindFont("FONT_MEDIUM")) << "the demo fonts of the build";
        appProfiles = app->GetProfileManager();
        ASSERT_TRUE(appProfiles);
    }
    void TearDown() override
    {
        heldGroups.clear();
        appProfiles.reset();
        MenuFixture::TearDown();
    }

    // Profiles created one second apart, in this order.
    void MakeProfiles(const std::vector<std::wstring>& names)
    {
        for (const auto& name : names) {
            ++now;
            ASSERT_TRUE(appProfiles->CreateProfile(name)) << Nimbo::WideToUtf8(name);
        }
    }
    std::vector<std::wstring> ListedNames() const
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < appProfiles->GetProfileCount(); ++i)
            names.push_back(appProfiles->GetProfileInfo(i)->GetName());
        return names;
    }
    std::wstring CurrentName() const
    {
        auto current = appProfiles->GetCurrentProfile();
        return current ? current->GetName() : L"<none>";
    }
    // The display names held by the readable profile files in the data folder, read through the Boost archive,
    // in the order of the list (by creation time).
    std::vector<std::wstring> NamesOnDisk() const
    {
        std::vector<std::pair<std::wstring, std::wstring>> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("Profile_", 0) != 0 || entry.path().extension() != ".xml")
                continue;
            Nimbo::PlayerProfile stored;
            if (Nimbo::ProfileArchive::Read(Nimbo::Utf8ToWide(ReadBytes(file)), stored) !=
                Nimbo::ProfileArchive::ReadResult::Ok)
                continue;
            const auto& vars = stored.GetVars();
            auto value = [&vars](const std::string& key) {
                auto it = vars.find("1." + key);
                return it == vars.end() ? std::wstring(L"<missing>") : it->second;
            };
            found.emplace_back(value("CreationTime"), value("Name"));
        }
        std::sort(found.begin(), found.end());
        std::vector<std::wstring> names;
        for (const auto& [time, name] : found)
            names.push_back(name);
        return names;
    }
    void Click(const std::shared_ptr<TMenuBase>& screen, const std::string& name)
    {
        auto button = screen->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->IsEnabled()) << name << " is disabled";
        screen->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    bool Enabled(const std::shared_ptr<TMenuBase>& screen, const std::string& name)
    {
        auto button = screen->FindButtonByName(name);
        return button && button->IsEnabled();
    }
    bool Shown(const std::shared_ptr<TMenuBase>& screen, const std::string& path)
    {
        auto clip = screen->GetScene()->GetRoot()->FindChild(path);
        return clip && clip->IsVisible();
    }
    // A frame of the application: screens, then the timed commands, then the menu manager.
    void AppFrame() { app->UpdateScreens(0.016f); }
    // A frame, and then as many as it takes for a background load of the screen's groups (the menus' shared
    // groups of the demo data) to end and its loading screen to close, so that the screen is set up.
    void Frame(float dt = 0.016f)
    {
        MenuFixture::Frame(dt);
        WaitForBackgroundLoad();
    }

    std::shared_ptr<Nimbo::ResourceManager> resources = std::make_shared<Nimbo::ResourceManager>();
    std::shared_ptr<TProfileManager> appProfiles;
    std::vector<std::shared_ptr<Nimbo::cResInstance>> heldGroups;
};

class ProfileTypingTest : public ProfileScreensTest
{
protected:
    void SetUp() override
    {
        ProfileScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"profiles", 0, 0, 1024, 768, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        std::shared_ptr<Nimbo::Platform::IWindowService> windows(&windows_, [](Nimbo::Platform::IWindowService*) {});
        input_ = Nimbo::Win32InputManager::Create(std::make_shared<Nimbo::Platform::SdlInputDevices>(windows));
        ASSERT_TRUE(input_);
        input_->SetGameWindow(window_);
        system->m_inputManager = input_;
        input_->AddListener(std::make_shared<Nimbo::WidgManInputListener>(app->GetWidgetManager()));
    }
    void TearDown() override
    {
        if (input_)
            system->m_inputManager.reset();
        input_.reset();
        if (window_)
            windows_.Destroy(window_);
        ProfileScreensTest::TearDown();
    }

    // Pushes the events into SDL's queue and hands every window message they become to the input manager.
    void Send(std::vector<SDL_Event> events) { NimboTest::SendToWindow(windows_, *input_, std::move(events)); }
    // Each character as the text a keyboard types (UTF-8, one event per character).
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            Send({NimboTest::TextEvent(window_, Nimbo::WideToUtf8(std::wstring(1, c)))});
    }
    void Press(SDL_Keycode key)
    {
        Send({NimboTest::KeyEvent(window_, true, key), NimboTest::KeyEvent(window_, false, key)});
    }

    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<Nimbo::Win32InputManager> input_;
};

} // namespace MenuTest
