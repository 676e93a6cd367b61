#include "platform/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace Nimbo::Platform {

namespace {

std::mutex g_actionLock;
std::function<void()>& Action()
{
    static std::function<void()> action;
    return action;
}

std::function<void(const std::string&)>& ErrorReport()
{
    static std::function<void(const std::string&)> report;
    return report;
}

std::function<void()>& ErrorEndAction()
{
    static std::function<void()> action;
    return action;
}

std::atomic<bool> g_watching{false};
std::atomic<bool> g_ending{false};

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's handler for a broken connection (any of them: SDL keeps more than the window's). It never returns: after
// it Xlib would end the process itself.
int OnDisplayLost(Display* /*display*/)
{
    // A second connection breaking on another thread waits for the first to end the process.
    if (g_ending.exchange(true)) {
        for (;;)
            pause();
    }
    std::function<void()> action;
    {
        const std::lock_guard<std::mutex> hold(g_actionLock);
        action = Action();
    }
    if (action)
        action();
    _exit(1);
}

using GetErrorText = int (*)(Display*, int, char*, int);
// Xlib's error text, looked up with the handlers; none when the library lacks it.
std::atomic<GetErrorText> g_errorText{nullptr};
// The error handler that was in place before this one, which every error still goes to.
std::atomic<XErrorHandler> g_previousErrorHandler{nullptr};

// Set while an error is handed to the handler that was in place before: an exit() from inside it is the end that
// handler chose for the process.
std::atomic<bool> g_errorEnds{false};

// Runs among the exit handlers of an exit() made by the previous error handler, before the program's objects are
// torn down (it is registered after they were made): what can be kept is kept, and the process ends here with exit
// code 1, as Xlib's own handler ends it.
void EndAfterDisplayError()
{
    if (!g_errorEnds.load())
        return;
    std::function<void()> action;
    {
        const std::lock_guard<std::mutex> hold(g_actionLock);
        action = ErrorEndAction();
    }
    if (action)
        action();
    std::fflush(nullptr);
    _exit(1);
}

// Xlib's handler for an error the server reports: the error is described to the report, then handled as before.
int OnDisplayError(Display* display, XErrorEvent* error)
{
    char name[128] = "";
    if (const GetErrorText text = g_errorText.load())
        text(display, error->error_code, name, sizeof name);
    char description[320];
    std::snprintf(description, sizeof description,
                  "The display server reports error %d (%s) for request %d.%d on resource 0x%lx", error->error_code,
                  name, error->request_code, error->minor_code, static_cast<unsigned long>(error->resourceid));
    std::function<void(const std::string&)> report;
    {
        const std::lock_guard<std::mutex> hold(g_actionLock);
        report = ErrorReport();
    }
    if (report)
        report(description);
    const XErrorHandler previous = g_previousErrorHandler.load();
    if (!previous)
        return 0;
    // Registered at the first error, after everything the program made before it, so that it runs before their
    // destructors.
    static const bool watchingExit = std::atexit(&EndAfterDisplayError) == 0;
    g_errorEnds = watchingExit;
    const int handled = previous(display, error);
    g_errorEnds = false;
    return handled;
}
#endif

} // namespace

void SetDisplayLostAction(std::function<void()> action)
{
    const std::lock_guard<std::mutex> hold(g_actionLock);
    Action() = std::move(action);
}

void SetDisplayErrorReport(std::function<void(const std::string&)> report)
{
    const std::lock_guard<std::mutex> hold(g_actionLock);
    ErrorReport() = std::move(report);
}

void SetDisplayErrorEndAction(std::function<void()> action)
{
    const std::lock_guard<std::mutex> hold(g_actionLock);
    ErrorEndAction() = std::move(action);
}

void WatchDisplayOf(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL has loaded the library already; it is looked up rather than linked, so that other video drivers need
    // none.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    if (!g_watching.exchange(true)) {
        using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
        if (const auto set = reinterpret_cast<SetHandler>(dlsym(library, "XSetIOErrorHandler")))
            set(&OnDisplayLost);
    }
    // The error handler goes in place for every window: SDL puts back the one it found when its video ends, and
    // puts its own in place again when the video starts again.
    g_errorText = reinterpret_cast<GetErrorText>(dlsym(library, "XGetErrorText"));
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"))) {
        const XErrorHandler previous = set(&OnDisplayError);
        if (previous != &OnDisplayError)
            g_previousErrorHandler = previous;
    }
    dlclose(library);
#else
    (void)window;
#endif
}

} // namespace Nimbo::Platform
