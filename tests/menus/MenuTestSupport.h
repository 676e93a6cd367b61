#pragma once
// A started game application without a window: the real profile store in a fresh folder, a data folder mounted
// in the pak layer for layout scenes, resource manifests accepted as they are, and every reported event kept.

#include "app/Application.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/PakFileSystem.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuRegistry.h"

#include "../app/GameProfileTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace MenuTest {

class AcceptingResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
};

class MenuFixture : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, false));
        system->m_resourceManager = std::make_shared<AcceptingResources>();
        ASSERT_TRUE(app->Init());
        menus = app->GetMenuManager();
        ASSERT_TRUE(menus);
        // Whatever the application opened first is closed: each test starts from an empty menu stack. A plain
        // screen stays at the bottom of the screen stack, which would otherwise run empty and end the game.
        app->PushScreen(std::make_shared<Nimbo::Widget>(), false);
        menus->SwitchTo(ID_NONE);
        while (!menus->GetStack().empty())
            menus->ShowDialog(ID_BACK);
        Frame();
        Nimbo::SetEventObserver([this](const std::string& category, const std::string& parameters) {
            events.push_back(category + " " + parameters);
        });
    }
    void TearDown() override
    {
        Nimbo::SetEventObserver({});
        menus.reset();
        app->Shutdown();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // One pass of what the application does per frame for the screens: the deferred pushes and removals, then
    // the activation walk.
    void Frame(float dt = 0.016f)
    {
        app->UpdateScreens(dt);
        menus->Update(dt);
    }
    // Frames until a background load of menu groups (the main menu starts the first) has ended and its loading
    // screen has closed: that screen closes the top entry when it ends, so a dialog opened before it would go.
    void WaitForBackgroundLoad()
    {
        for (int i = 0; i < 1000 && (app->IsLoadingScreenOpen() || app->GetPendingCount() > 0); ++i) {
            Nimbo::SleepMs(2);
            Frame(0.0f);
        }
    }
    // A hotel level opens its briefing over the game screen: frames run until it is up, then the player starts.
    void PassBriefing(int frames = 20)
    {
        for (int i = 0; i < frames; ++i) {
            // The level's groups load under a loading screen first, however long that takes on a busy machine.
            WaitForBackgroundLoad();
            const MenuStackEntry* top = menus->GetTopEntry();
            if (top && top->number == ID_BREIFING && top->screen && top->screen->IsOnScreen()) {
                menus->ShowDialog(ID_BACK);
                Frame();
                return;
            }
            Frame();
        }
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (const MenuStackEntry& entry : menus->GetStack())
            numbers.push_back(entry.number);
        return numbers;
    }
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }
    void PutFile(const std::string& path, const std::string& text) { NimboTest::WriteFile(data.Path() / path, text); }
    // A question's layout at that path with nothing but its Yes and No buttons.
    void PutYesNoLayout(const std::string& path)
    {
        PutFile(path, R"(<scene>
  <variables>
    <struct name="YesButton" clip="Yes"/>
    <struct name="NoButton" clip="No"/>
  </variables>
  <root><clip name="Yes"/><clip name="No"/></root>
</scene>
)");
    }
    bool OnScreenStack(const std::shared_ptr<TMenuBase>& screen) const
    {
        for (const auto& stacked : app->GetScreens()) {
            if (stacked == screen)
                return true;
        }
        return false;
    }

    NimboTest::TempDir data;
    std::shared_ptr<TMenuManager> menus;
    std::vector<std::string> events;
};

} // namespace MenuTest
