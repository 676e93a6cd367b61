#include "platform/SdlWindowService.h"

#include "platform/ScreenSize.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>

using namespace Nimbo::Platform;
using namespace Nimbo::Win;

namespace {

std::vector<WindowMessage> Drain(SdlWindowService& service)
{
    std::vector<WindowMessage> out;
    WindowMessage m;
    while (service.PeekMessage(m))
        out.push_back(m);
    return out;
}

int Count(const std::vector<WindowMessage>& messages, UINT message)
{
    int n = 0;
    for (const auto& m : messages)
        n += m.message == message;
    return n;
}

// An environment variable set (or removed) for a scope, and put back as it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* was = std::getenv(name))
            m_was = was;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_was)
            setenv(m_name, m_was->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_was;
};

} // namespace

// A display server that refuses the connection (none listens on the display named here; an X server at its client
// limit refuses the same way) is no display, though SDL would run on its offscreen driver and its made-up 1024 x 768
// desktop: a window there is shown nowhere, and the desktop reads as too small for the framed window. That driver
// counts when SDL_VIDEODRIVER asks for it.
TEST(SdlWindowService, ADisplayThatCannotBeReachedIsNoDisplay)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "video is up in this process already";
    int number = 4000;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string name = ":" + std::to_string(number);
    const ScopedVariable display("DISPLAY", name.c_str());
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    {
        const ScopedVariable driver("SDL_VIDEODRIVER", nullptr);
        SdlWindowService service;
        EXPECT_FALSE(service.VideoAvailable());
        EXPECT_NE(service.LastError().find("could not be reached"), std::string::npos) << service.LastError();
        EXPECT_EQ(service.GetDisplaySize().width, 0);
        EXPECT_EQ(service.GetWorkArea().Width(), 0);
        EXPECT_EQ(service.Create(L"Murkwell", 0, 0, 1030, 797, WindowStyle::Framed), 0u);
        int width = -1, height = -1;
        EXPECT_FALSE(PrimaryScreenSize(width, height));
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "no use of the video is left";
    }
    const ScopedVariable driver("SDL_VIDEODRIVER", "offscreen");
    SdlWindowService asked;
    EXPECT_TRUE(asked.VideoAvailable()) << asked.LastError();
    EXPECT_GT(asked.GetDisplaySize().width, 0);
}

// Opens a real window; scripts/test runs the suite under Xvfb.
TEST(SdlWindowService, RealWindowPlacesStylesAndTicks)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    std::uint32_t now = 1000;
    SdlWindowService service([&] { return now; });
    ASSERT_TRUE(service.VideoAvailable()) << service.LastError();
    const WinSize display = service.GetDisplaySize();
    ASSERT_GT(display.width, 0);
    const WinRect work = service.GetWorkArea();
    EXPECT_LE(work.Width(), display.width);

    const WinSize frame = service.FrameSizeFor(1024, 768);
    const WindowId id = service.Create(L"Murkwell \u00e9", 10, 20, frame.width, frame.height, WindowStyle::Framed);
    ASSERT_NE(id, 0u) << service.LastError();
    service.Show(id, SW_SHOWNORMAL);
    service.BringToFront(id);
    Drain(service);
    const WinSize client = service.GetClientSize(id);
    EXPECT_EQ(client.width, 1024);
    EXPECT_EQ(client.height, 768);
    EXPECT_TRUE(service.GetPlacement(id).visible);

    // Timers tick once per period, and a late pass gets one tick rather than a burst.
    service.SetTimer(id, 100, 1000);
    Drain(service);
    now += 999;
    EXPECT_EQ(Count(Drain(service), WM_TIMER), 0);
    now += 1;
    EXPECT_EQ(Count(Drain(service), WM_TIMER), 1);
    now += 5000;
    EXPECT_EQ(Count(Drain(service), WM_TIMER), 1);
    service.KillTimer(id, 100);
    now += 5000;
    EXPECT_EQ(Count(Drain(service), WM_TIMER), 0);

    // Borderless covers the display without a mode switch; framed again gives the 1024 x 768 client back.
    service.SetStyle(id, WindowStyle::Borderless);
    Drain(service);
    EXPECT_EQ(service.GetClientSize(id).width, display.width);
    EXPECT_EQ(service.GetClientSize(id).height, display.height);
    service.SetStyle(id, WindowStyle::Framed);
    service.SetFrame(id, 10, 20, frame.width, frame.height);
    Drain(service);
    EXPECT_EQ(service.GetClientSize(id).width, 1024);

    // A close request from the window arrives as WM_CLOSE for the main loop to judge; the window stays.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    auto messages = Drain(service);
    EXPECT_EQ(Count(messages, WM_CLOSE), 1);
    EXPECT_EQ(Count(messages, WM_ENDSESSION), 0) << "closing the last window is no request to quit";
    EXPECT_NE(SDL_GetWindowFromID(id), nullptr);

    EXPECT_FALSE(service.SetIcon(id, "/nonexistent/icon.ico"));
    EXPECT_FALSE(service.LastError().empty());
    // An icon that ImageMagick wrote is taken whole; the same bytes grown past the 1 MB limit are refused.
    const std::string icon = std::string(NIMBO_SOURCE_DIR) + "/fuzz/corpus/ico/two_sizes.ico";
    EXPECT_TRUE(service.SetIcon(id, icon)) << service.LastError();
    std::ifstream in(icon, std::ios::binary);
    std::string grown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(grown.empty());
    grown.resize((1 << 20) + 1, '\0');
    const std::string large = ::testing::TempDir() + "nimbo_large_icon.ico";
    std::ofstream(large, std::ios::binary) << grown;
    EXPECT_FALSE(service.SetIcon(id, large));
    EXPECT_NE(service.LastError().find("icon too large"), std::string::npos) << service.LastError();
    grown.resize(1 << 20);
    std::ofstream(large, std::ios::binary | std::ios::trunc) << grown;
    EXPECT_TRUE(service.SetIcon(id, large)) << "exactly the limit: " << service.LastError();
    std::remove(large.c_str());
    service.Destroy(id);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}

// Switching between a window and full screen (the main loop hides the window, changes its style and frame and shows
// it again) leaves the pointer where it stood on the screen, either way, whatever the window's move: a click made
// without moving the mouse lands where the player sees the pointer.
TEST(SdlWindowService, SwitchingToAndFromFullScreenLeavesThePointerWhereItStood)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    SdlWindowService service([] { return 0u; });
    ASSERT_TRUE(service.VideoAvailable()) << service.LastError();
    const WinSize display = service.GetDisplaySize();
    if (display.width < 1024 + 256 || display.height < 768 + 200)
        GTEST_SKIP() << "the display has no room for a window away from its corner";
    const WinSize frame = service.FrameSizeFor(1024, 768);
    const WinRect windowed{128, 97, 128 + frame.width, 97 + frame.height};
    const WindowId id = service.Create(L"pointer", windowed.left, windowed.top, frame.width, frame.height,
                                       WindowStyle::Framed);
    ASSERT_NE(id, 0u) << service.LastError();
    service.Show(id, SW_SHOWNORMAL);
    Drain(service);

    struct Switch
    {
        const char* name;
        WindowStyle style;
        WinRect frame;
    };
    const Switch switches[] = {{"to full screen", WindowStyle::Borderless, {0, 0, display.width, display.height}},
                               {"back to the window", WindowStyle::Framed, windowed}};
    for (const Switch& to : switches) {
        SCOPED_TRACE(to.name);
        // Over the window in either state, so that the window has the mouse.
        SDL_WarpMouseGlobal(300, 250);
        Drain(service);
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        ASSERT_EQ(x, 300);
        ASSERT_EQ(y, 250);
        service.Show(id, SW_HIDE);
        service.SetStyle(id, to.style);
        service.SetFrame(id, to.frame.left, to.frame.top, to.frame.Width(), to.frame.Height());
        service.Show(id, SW_SHOW);
        Drain(service);
        SDL_GetGlobalMouseState(&x, &y);
        EXPECT_EQ(x, 300);
        EXPECT_EQ(y, 250);
    }
    service.Destroy(id);
}
