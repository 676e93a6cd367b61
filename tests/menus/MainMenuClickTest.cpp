// The main menu of the demo data in a real window under Xvfb: pointer and key events pushed into SDL travel
// through the event translator, the window's input manager and the widget manager's listener to the menu's
// buttons, which open what they name through the menu manager. The click positions come from
// data/properties/menu/MenuMain.xml (big buttons 260 x 48 centred on x 300, from y 300 in steps of 64).

#include "MenuTestSupport.h"

#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "app/Profile.h"
#include "engine/content/Clip.h"
#include "engine/content/RectRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/OsData.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/Win32InputManager.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuMain.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"

#include "tests/support/DemoManifestsTestSupport.h"
#include "tests/support/SdlInputTestSupport.h"

#include <SDL.h>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

constexpr int W = 1024, H = 768;

class MainMenuClickTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        if (!windows.VideoAvailable())
            GTEST_SKIP() << "no display";
        window = windows.Create(L"main menu", 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window, 0u);
        renderer = std::make_shared<Nimbo::GlWinRenderer>();
        system->m_renderer = renderer;
        Nimbo::OsWinData osData(window);
        ASSERT_TRUE(renderer->Init(&osData, W, H));

        // The built demo data: its manifests, the groups the menu draws with and its string tables.
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        auto resources = std::make_shared<Nimbo::ResourceManager>();
        system->m_resourceManager = resources;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources));
        for (const char* group :
             {"Init", "TitleScreen", "Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel",
              "MenuSelectLevelHQ", "MenuSelectLevelLocalized", "MenuSimpleButtons"})
            resources->LoadGroup(group);
        app->LoadLocalization();

        std::shared_ptr<Nimbo::Platform::IWindowService> service(&windows, [](Nimbo::Platform::IWindowService*) {});
        input = Nimbo::Win32InputManager::Create(std::make_shared<Nimbo::Platform::SdlInputDevices>(service));
        ASSERT_TRUE(input);
        input->SetGameWindow(window);
        system->m_inputManager = input;
        app->GetWidgetManager()->SetScreenArea({0, 0, W, H}, {0, 0, W, H});
        input->AddListener(std::make_shared<Nimbo::WidgManInputListener>(app->GetWidgetManager()));
    }
    void TearDown() override
    {
        menu.reset();
        if (input)
            system->m_inputManager.reset();
        input.reset();
        // The application shuts down with the renderer still in place; the window goes last.
        MenuFixture::TearDown();
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        if (window)
            windows.Destroy(window);
    }

    // A frame as the game runs it: screens, widgets and a drawing.
    void Step()
    {
        Frame();
        app->GetWidgetManager()->UpdateFrameTimed(0.016f);
        app->Draw();
    }
    void Send(std::vector<SDL_Event> events)
    {
        NimboTest::SendToWindow(windows, *input, std::move(events));
        Step();
    }
    void Click(int x, int y)
    {
        Send({NimboTest::MouseMotion(window, x, y)});
        Send({NimboTest::MouseButton(window, true, x, y), NimboTest::MouseButton(window, false, x, y)});
    }
    void PressEscape()
    {
        Send({NimboTest::KeyEvent(window, true, SDLK_ESCAPE), NimboTest::KeyEvent(window, false, SDLK_ESCAPE)});
    }

    Nimbo::Platform::SdlWindowService windows;
    Nimbo::Platform::WindowId window = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer;
    std::shared_ptr<Nimbo::Win32InputManager> input;
    std::shared_ptr<TMenuMain> menu;
};

constexpr int kColumnX = 300, kNewGameY = 300, kEndlessY = 364, kSettingsY = 428, kCreditsY = 492, kQuitY = 556;

} // namespace

TEST_F(MainMenuClickTest, ClicksAndKeysThroughTheDemoMainMenu)
{
    // The first start: no player yet, so the menu greets a blank and asks for a first profile.
    menus->SwitchTo(ID_MAIN);
    Step();
    Step();
    // The game groups load on the loader thread behind the loading screen, and the menu asks for a profile once
    // that has closed: a busy machine takes more frames for it.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Numbers() != std::vector<int>{ID_MAIN, ID_CREATE_PROFILE} && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step();
    }
    menu = std::dynamic_pointer_cast<TMenuMain>(menus->GetStack().front().screen);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->GetScene() && menu->GetScene()->GetRoot());
    auto welcome = Nimbo::ClipContentAsText(menu->GetScene()->GetRoot()->FindChild("WelcomeText"));
    ASSERT_TRUE(welcome);
    // The name is a single blank, which the text clip closes up with the blank before it.
    EXPECT_EQ(welcome->GetWideText(), L"Welcome to the hotel, !");
    EXPECT_EQ(menu->FindButtonByName("ProfileNameButton")->GetText(), L" ");
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREATE_PROFILE}));
    // That greeting of nobody lies under the naming dialog's panel, which covers it whole.
    const auto panel = menus->GetTopScreen()->GetScene()->FindClip("_root.Dialog.Box");
    const auto box = panel ? std::dynamic_pointer_cast<Nimbo::TRectRenderable>(panel->GetContent()) : nullptr;
    ASSERT_TRUE(box);
    welcome->Layout();
    ASSERT_GT(welcome->GetWidestLine(), 0.0f);
    const auto line = menu->GetScene()->GetRoot()->FindChild("WelcomeText")->GetWorldPosition();
    const auto centre = panel->GetWorldPosition();
    EXPECT_GE(line.x - welcome->GetWidestLine() / 2, centre.x - box->GetWidth() / 2);
    EXPECT_LE(line.x + welcome->GetWidestLine() / 2, centre.x + box->GetWidth() / 2);
    EXPECT_GE(line.y - welcome->GetTextHeight() / 2, centre.y - box->GetHeight() / 2);
    EXPECT_LE(line.y + welcome->GetTextHeight() / 2, centre.y + box->GetHeight() / 2);

    // The profile is made and its dialog closes: the difficulty question follows, answered by a click on its
    // "NormalButton" (the panel's left button at 422, 474).
    ASSERT_TRUE(app->GetProfileManager()->CreateProfile(L"Ann"));
    menus->ShowDialog(ID_BACK);
    Step();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CHOOSE_DIFFICULTY_DIALOG}));
    Click(422, 474);
    Step();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_FALSE(app->IsExpertMode());
    EXPECT_EQ(welcome->GetWideText(), L"Welcome to the hotel, Ann!");
    EXPECT_EQ(menu->FindButtonByName("ProfileNameButton")->GetText(), L"Ann");

    Click(kColumnX, kEndlessY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_TRUE(app->IsEndlessMode());
    menus->SwitchTo(ID_MAIN);
    Step();
    EXPECT_FALSE(app->IsEndlessMode());

    Click(kColumnX, kNewGameY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_FALSE(app->IsEndlessMode());
    EXPECT_TRUE(app->IsPlaySessionActive());
    menus->SwitchTo(ID_MAIN);
    Step();

    // Buttons that act through their layout values.
    Click(kColumnX, kSettingsY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
    menus->ShowDialog(ID_BACK);
    Step();
    Click(kColumnX, kCreditsY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREDITS}));
    menus->SwitchTo(ID_MAIN);
    Step();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));

    // Quit asks first; the question's No closes it again (its panel's No button lies at 602, 449).
    Click(kColumnX, kQuitY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    Click(602, 449);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));

    // Escape asks the same question.
    PressEscape();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    EXPECT_FALSE(app->IsQuitting());
    Click(602, 449);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));

    // The window loses the input with a button held down on "Settings": the press is let go without a click,
    // and the release that comes after the focus returned clicks nothing either.
    Send({NimboTest::MouseMotion(window, kColumnX, kSettingsY)});
    Send({NimboTest::MouseButton(window, true, kColumnX, kSettingsY)});
    const auto widgets = app->GetWidgetManager();
    ASSERT_NE(widgets->GetPressedWidget(), nullptr);
    app->SetActive(false);
    EXPECT_FALSE(widgets->IsAppFocused());
    EXPECT_EQ(widgets->GetPressedWidget(), nullptr);
    EXPECT_EQ(widgets->GetHeldButtons(), 0u);
    Step();
    app->SetActive(true);
    EXPECT_TRUE(widgets->IsAppFocused());
    Send({NimboTest::MouseButton(window, false, kColumnX, kSettingsY)});
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // The next whole click works as ever.
    Click(kColumnX, kSettingsY);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
}
