#include "platform/ScreenSize.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace Nimbo::Platform {

bool StartDisplayVideo(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool screenless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // The hint falls back to the environment's SDL_VIDEODRIVER.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (screenless && !(asked && std::strstr(asked, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* display = std::getenv("DISPLAY");
        error = std::string("the display ") + (display ? display : "(none named)") +
                " could not be reached (SDL would run on its " + driver + " driver, which has no screen)";
        return false;
    }
    return true;
}

bool PrimaryScreenSize(int& width, int& height)
{
    width = height = 0;
    // SDL counts subsystem users, so bringing video up for the question leaves the window's own use untouched.
    std::string error;
    if (!StartDisplayVideo(error))
        return false;
    SDL_DisplayMode mode{};
    bool found = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (found) {
        width = mode.w;
        height = mode.h;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return found;
}

} // namespace Nimbo::Platform
