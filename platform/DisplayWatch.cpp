#include "platform/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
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
#endif

} // namespace

void SetDisplayLostAction(std::function<void()> action)
{
    const std::lock_guard<std::mutex> hold(g_actionLock);
    Action() = std::move(action);
}

void WatchDisplayOf(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    if (g_watching.exchange(true))
        return;
    // SDL has loaded the library already; it is looked up rather than linked, so that other video drivers need
    // none.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(library, "XSetIOErrorHandler")))
        set(&OnDisplayLost);
    dlclose(library);
#else
    (void)window;
#endif
}

} // namespace Nimbo::Platform
