// The main loop run by the platform object end to end: a real window under Xvfb, the settings file, the
// single-instance claim and the exit codes.

#include "engine/core/SystemMainLoopServices.h"

#include "TestApplication.h"
#include "TestSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/System.h"
#include "engine/core/WinMainLoop.h"
#include "engine/core/WinSystem.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"
#include "engine/ui/Win32InputManager.h"
#include "engine/ui/ZoomManager.h"
#include "platform/Environment.h"
#include "platform/InputDevices.h"
#include "platform/MessageBoxService.h"
#include "platform/SdlEventTranslator.h"
#include "platform/UnixSingleInstance.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/SdlInputTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// An application that ends its own run: Init records the window and queues a close event for it,
// so the main loop stops without a player. The fixture copies its flags in before Init is called.
class LoopApplication : public TestApplication
{
public:
    bool Init() override
    {
        NimboAppBase::Init();
        // Thrown before initialised is set, so that flag stays false after a failed start.
        if (throwOnInit)
            throw std::runtime_error("create back render target failed");
        initialised = true;
        auto loop = std::dynamic_pointer_cast<Nimbo::WinMainLoop>(Nimbo::System::GetMainLoop());
        if (!loop)
            return false;
        window = loop->GetWindow();
        // Read before any switch to windowed mode, so width and height describe the window as it
        // was opened.
        SDL_GetWindowSize(SDL_GetWindowFromID(window), &width, &height);
        // Alt+Enter before the first pass, then the player closes the window.
        if (toggleToWindowed)
            SetFullScreenToggled(false);
        // SDL copies the event into its queue, so a local is enough. It is handled once the loop
        // polls events, and windowID has to name the loop's own window.
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = window;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
        return true;
    }
    void RequestExit() override
    {
        // The count lets a test check that one close event leads to exactly one exit request.
        ++exitRequests;
        Quit();
    }

    bool throwOnInit = false, toggleToWindowed = false, initialised = false;
    std::uint32_t window = 0;
    int width = 0, height = 0, exitRequests = 0;
};

// A platform object whose main loop comes from CreateSystemMainLoop. It is assigned after the base
// class has made its services, so it is the loop that remains in place.
class LoopSystem : public Nimbo::WinSystem
{
public:
    void CreateServices() override
    {
        WinSystem::CreateServices();
        m_mainLoop = Nimbo::CreateSystemMainLoop();
    }
};

class SystemMainLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp with home still empty. TearDown still runs, and takes the
        // empty home as the sign that nothing was installed.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        // mkdtemp writes the folder's real name over the XXXXXX, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/systemloop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        runtime = home + "/run";
        // The XDG rules require the runtime folder to be open to its owner alone, hence mode 0700.
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // Both folders lie under the temporary home, which keeps settings and the instance claim
        // apart from those of the user running the tests.
        environment.Set("HOME", home);
        environment.Set("XDG_RUNTIME_DIR", runtime);
        Nimbo::Platform::SetSystemEnvironment(&environment);
        Nimbo::Platform::SetSystemMessageBoxes(&boxes);
        // The factory runs inside Run, so a test must set the two flags before that call. The
        // fixture keeps a second reference to the application, which leaves it open to inspection
        // after the platform object is gone.
        Nimbo::System::SetApplicationFactory([this](std::shared_ptr<NimboAppBase>& app) {
            auto made = std::make_shared<LoopApplication>();
            made->SetUp(made);
            made->SetNames("Tessmark", "Murkwell");
            made->throwOnInit = throwOnInit;
            made->toggleToWindowed = toggleToWindowed;
            application = made;
            app = made;
        });
    }
    void TearDown() override
    {
        if (home.empty())
            return;
        Nimbo::System::SetApplicationFactory(nullptr);
        Nimbo::Platform::SetSystemEnvironment(nullptr);
        Nimbo::Platform::SetSystemMessageBoxes(nullptr);
        Nimbo::SetDataFolder(L"");
        fs::remove_all(home);
    }

    int Run()
    {
        // argv needs writable characters, which the strings own until Run returns. The count of 2
        // leaves out the closing null.
        std::string program = "/opt/murkwell/murkwell", renderer = "-null_renderer";
        char* argv[] = {program.data(), renderer.data(), nullptr};
        // Each call builds a new platform object, so what a second run knows of the first comes
        // from the settings file.
        LoopSystem system;
        return system.Run(2, argv, 1);
    }

    std::string Settings() const
    {
        // The path is made of HOME and the two names given in the factory. A file that was not
        // written reads as an empty string.
        std::ifstream in(home + "/.local/share/Tessmark/Murkwell/globalcfg.xml");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Entry(const std::string& key, const std::string& value)
    {
        // Entry("ScreenMode", "0") looks for the key 1.ScreenMode followed by 0. The newline and
        // three tabs must match the saved layout exactly, or the search finds nothing.
        return "<first>1." + key + "</first>\n\t\t\t<second>" + value + "</second>";
    }

    bool throwOnInit = false, toggleToWindowed = false;
    std::shared_ptr<LoopApplication> application;
    Nimbo::Platform::FakeEnvironment environment;
    Nimbo::Platform::FakeMessageBoxService boxes;
    std::string home, runtime;
};

} // namespace

TEST_F(SystemMainLoop, ClosingTheWindowSavesItsSettingsAndEndsWithZero)
{
    // A first start is full screen; Alt+Enter makes it windowed before the close.
    toggleToWindowed = true;
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(application->initialised);
    EXPECT_EQ(application->exitRequests, 1);
    // The width was taken before the switch to windowed mode, so it still shows full screen. The
    // test needs a display wider than 1024.
    EXPECT_GT(application->width, 1024) << "full screen covers the display";
    EXPECT_NE(Settings().find(Entry("ScreenMode", "0")), std::string::npos) << Settings();
    EXPECT_NE(Settings().find(Entry("PreferredX", "-1")), std::string::npos) << Settings();

    // The next start opens the stored windowed mode at the virtual screen's size.
    toggleToWindowed = false;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(application->width, 1024);
    EXPECT_EQ(application->height, 768);
    EXPECT_NE(Settings().find(Entry("ScreenMode", "0")), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SystemMainLoop, SecondCopyRaisesTheFirstAndEndsWithZero)
{
    // Uses the runtime folder that Run sees through the fake environment, and must stay alive
    // during Run to hold the claim. The name has to be the one the started copy claims, or both
    // would count as first.
    Nimbo::Platform::UnixSingleInstance first(runtime);
    ASSERT_EQ(first.Acquire("NotifyMurkwell"), Nimbo::Platform::InstanceClaim::First);
    EXPECT_EQ(Run(), 0);
    // The factory has made the application even in this case, so the pointer is valid although
    // Init was not reached.
    EXPECT_FALSE(application->initialised) << "no window, no application start";
    EXPECT_TRUE(first.TakeNotification());
    EXPECT_EQ(Settings().find("ScreenMode"), std::string::npos) << "the first copy's settings stay untouched";
}

TEST_F(SystemMainLoop, FailedApplicationStartIsShownAndEndsWithOne)
{
    throwOnInit = true;
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // This is the text of the exception thrown in LoopApplication::Init, carried unchanged to the
    // message box.
    EXPECT_EQ(boxes.shown[0].text, "create back render target failed");
    EXPECT_EQ(boxes.shown[0].caption, "2D Game Message");
}

namespace {

// A click and a key as SDL delivers them, turned into window messages and handed to the main loop's services
// the way the running game does.
struct InputPath : ::testing::Test
{
    // The fed events and SetOwnerWindow share this number, so the messages count as meant for the
    // game window. The fixture opens no real window for it.
    static constexpr std::uint32_t kWindow = 7;
    TestSystem system;
    EventLog log;
    std::shared_ptr<Nimbo::WidgetManager> manager = std::make_shared<Nimbo::WidgetManager>(nullptr);
    ProbeWidget button{"button", &log};
    Nimbo::SystemMainLoopServices services;
    Nimbo::Platform::SdlEventTranslator translator;

    void SetUp() override
    {
        auto input = Nimbo::Win32InputManager::Create(std::make_shared<Nimbo::Platform::FakeInputDevices>());
        ASSERT_TRUE(input);
        system.m_inputManager = input;
        Nimbo::System::ConnectWidgetServices();
        services.SetOwnerWindow(kWindow);
        input->AddListener(std::make_shared<Nimbo::WidgManInputListener>(manager));
        button.Resize(100, 100, 50, 50);
        manager->AddWidget(&button);
        // Drops whatever was logged while the button was set up, so a test sees just the results
        // of its own input.
        log.clear();
    }
    // The hooks are shared by the whole process. Putting empty ones back keeps them from reaching
    // for this test's platform object later.
    void TearDown() override { Nimbo::GetWidgetServices() = Nimbo::WidgetServices(); }

    void Feed(SDL_Event event)
    {
        // Here lParam comes before wParam, the reverse of the usual Win32 order, both in the
        // callback and in the service call.
        NimboTest::TranslateAndHandle(translator, event, [this](auto message, auto lParam, auto wParam, auto window) {
            services.InputHandleWindowMessage(message, lParam, wParam, window);
        });
    }
    void Button(bool down, int x, int y) { Feed(NimboTest::MouseButton(kWindow, down, x, y)); }
};

} // namespace

TEST_F(InputPath, AClickOnTheGameWindowReachesTheWidgetUnderIt)
{
    Button(true, 110, 120);
    Button(false, 110, 120);
    // Positions are relative to the button: 110,120 less its corner at 100,100 gives 10,20. The
    // press alone brings the enter and move entries, as no motion event was fed.
    EXPECT_EQ(log, (EventLog{"button:enter", "button:move 10,20", "button:press 10,20 0x1", "button:up 10,20 1"}));
    EXPECT_EQ(manager->GetHoverWidget(), &button);
}

// A screen with a layout of its own, as the stack hands it to the zoom manager when the screen comes on top.
TEST_F(InputPath, TheWidgetHooksHandScreenLayoutsToTheZoomManager)
{
    auto zoom = std::make_shared<Nimbo::WinZoomManager>();
    // SetUp connected the hooks before this manager existed, yet they reach it, so they look it up
    // when called and not when connected.
    system.m_zoomManager = zoom;
    // The window is as large as the virtual screen, so the layout's numbers should come back from
    // GetViewRect unscaled.
    zoom->SetWindowSize(1024, 768, false);
    zoom->Init();
    Nimbo::ScreenLayout layout = Nimbo::GetWidgetServices().DefaultScreenLayout();
    EXPECT_EQ(layout.inner.width, 1024.0);
    layout.inner = {100.0, 50.0, 512.0, 384.0};
    layout.outer = layout.inner;
    Nimbo::GetWidgetServices().ApplyScreenLayout(layout);
    const Nimbo::LayoutRect view = zoom->GetViewRect();
    EXPECT_EQ(std::vector<double>({view.x, view.y, view.width, view.height}),
              std::vector<double>({100.0, 50.0, 512.0, 384.0}));
    // Without a zoom manager the default layout is the whole virtual screen, and applying one does nothing.
    system.m_zoomManager.reset();
    EXPECT_EQ(Nimbo::GetWidgetServices().DefaultScreenLayout().outer.height, 768.0);
    Nimbo::GetWidgetServices().ApplyScreenLayout(layout);
}

TEST_F(InputPath, HeldKeysAreSeenThroughTheWidgetHooks)
{
    EXPECT_FALSE(Nimbo::GetWidgetServices().IsKeyDown(Nimbo::Win::VK_CONTROL));
    // The left key is fed, but the question is about the general VK_CONTROL code, so the
    // side-specific key must count for it too.
    Feed(NimboTest::KeyEvent(kWindow, true, SDLK_LCTRL));
    EXPECT_TRUE(Nimbo::GetWidgetServices().IsKeyDown(Nimbo::Win::VK_CONTROL));
    // No key-up event is fed, so the reset by itself has to release the held key.
    services.InputResetState();
    EXPECT_FALSE(Nimbo::GetWidgetServices().IsKeyDown(Nimbo::Win::VK_CONTROL));
}
