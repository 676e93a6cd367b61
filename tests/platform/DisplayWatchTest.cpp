#include "platform/DisplayWatch.h"

// Google Test before Xlib's header, whose macros (None, Bool) would rename Google Test's own names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::vector<int> g_handledErrors;

// Stands for the handler in place before the watch (SDL's, which ends the process through Xlib's): it notes the
// error and lets the test go on.
int NoteError(Display*, XErrorEvent* error)
{
    g_handledErrors.push_back(error->error_code);
    return 0;
}

} // namespace

// An error the display server reports for a request (here a pixmap that does not exist, freed) is described to the
// report, naming the error, and then goes on to the handler that was in place before the watch.
TEST(DisplayWatch, AnErrorOfTheDisplayIsReportedAndHandledAsBefore)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("watch", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "not an X display";
    }
    Display* display = info.info.x11.display;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto setHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(library, "XSetErrorHandler"));
    const auto freePixmap = reinterpret_cast<int (*)(Display*, Pixmap)>(dlsym(library, "XFreePixmap"));
    const auto sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(library, "XSync"));
    ASSERT_TRUE(setHandler && freePixmap && sync);

    std::vector<std::string> reports;
    Nimbo::Platform::SetDisplayErrorReport([&reports](const std::string& text) { reports.push_back(text); });
    const XErrorHandler found = setHandler(&NoteError);
    Nimbo::Platform::WatchDisplayOf(window);
    // Watched again, as every new window is: the error is still reported once and handled once.
    Nimbo::Platform::WatchDisplayOf(window);
    g_handledErrors.clear();
    const int badPixmap = 4;
    const Pixmap missing = 0x7FFFFF;
    freePixmap(display, missing);
    sync(display, 0);

    EXPECT_EQ(g_handledErrors, std::vector<int>{badPixmap});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("The display server reports error 4 (BadPixmap"), 0u) << reports[0];
    EXPECT_NE(reports[0].find("for request 54.0 on resource 0x7fffff"), std::string::npos) << reports[0];

    setHandler(found);
    Nimbo::Platform::SetDisplayErrorReport(nullptr);
    dlclose(library);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#endif
