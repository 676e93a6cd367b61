#include "platform/DisplayWatch.h"

// Google Test before Xlib's header, whose macros (None, Bool) would rename Google Test's own names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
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

// Stands for Xlib's own handler, which ends the process with exit().
int EndProcess(Display*, XErrorEvent*)
{
    std::exit(1);
}

// The calls into Xlib the tests make, looked up as the watch looks them up.
struct Xlib
{
    Xlib() : library(dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        if (!library)
            return;
        setHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(library, "XSetErrorHandler"));
        freePixmap = reinterpret_cast<int (*)(Display*, Pixmap)>(dlsym(library, "XFreePixmap"));
        sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(library, "XSync"));
    }
    ~Xlib()
    {
        if (library)
            dlclose(library);
    }
    bool Found() const { return setHandler && freePixmap && sync; }
    // A request the server answers with an error: a pixmap that does not exist, freed.
    void FreeMissingPixmap(Display* display) const
    {
        freePixmap(display, 0x7FFFFF);
        sync(display, 0);
    }

    void* library;
    XErrorHandler (*setHandler)(XErrorHandler) = nullptr;
    int (*freePixmap)(Display*, Pixmap) = nullptr;
    int (*sync)(Display*, int) = nullptr;
};

// The display of an SDL window on X (SDL's video started), or none on another video driver.
Display* X11DisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// A window on X, watched, whose first error is handed on to a handler that ends the process; the end action says so.
// An exit handler registered before the error stands for the program's objects, which exit() would tear down.
void EndThroughAnError()
{
    std::atexit([] { std::fputs(" torn down", stderr); });
    Nimbo::Platform::SetDisplayErrorEndAction([] { std::fputs("kept", stderr); });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_Window* window = SDL_CreateWindow("watch", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    Display* display = X11DisplayOf(window);
    const Xlib xlib;
    if (!display || !xlib.Found())
        return;
    xlib.setHandler(&EndProcess);
    Nimbo::Platform::WatchDisplayOf(window);
    xlib.FreeMissingPixmap(display);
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
    Display* display = X11DisplayOf(window);
    if (!display) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "not an X display";
    }
    const Xlib xlib;
    ASSERT_TRUE(xlib.Found());

    std::vector<std::string> reports;
    Nimbo::Platform::SetDisplayErrorReport([&reports](const std::string& text) { reports.push_back(text); });
    bool ended = false;
    Nimbo::Platform::SetDisplayErrorEndAction([&ended] { ended = true; });
    const XErrorHandler found = xlib.setHandler(&NoteError);
    Nimbo::Platform::WatchDisplayOf(window);
    // Watched again, as every new window is: the error is still reported once and handled once.
    Nimbo::Platform::WatchDisplayOf(window);
    g_handledErrors.clear();
    const int badPixmap = 4;
    xlib.FreeMissingPixmap(display);

    EXPECT_EQ(g_handledErrors, std::vector<int>{badPixmap});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("The display server reports error 4 (BadPixmap"), 0u) << reports[0];
    EXPECT_NE(reports[0].find("for request 54.0 on resource 0x7fffff"), std::string::npos) << reports[0];
    // The handler let the process go on: nothing ends.
    EXPECT_FALSE(ended);

    xlib.setHandler(found);
    Nimbo::Platform::SetDisplayErrorReport(nullptr);
    Nimbo::Platform::SetDisplayErrorEndAction(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A handler that ends the process with exit(), as Xlib's own does, would have exit() tear the program down from
// inside the error's callback. The end action runs first instead, and the process ends there with code 1: what
// exit() would tear down is left alone.
TEST(DisplayWatchDeathTest, AnErrorThatEndsTheProcessRunsTheEndActionInsteadOfTheTearDown)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The process that ends starts afresh, with no connection or thread of this one's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndThroughAnError(), ::testing::ExitedWithCode(1), "kept$");
}

#endif
