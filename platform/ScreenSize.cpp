#include "platform/ScreenSize.h"

#include <SDL.h>

namespace Nimbo::Platform {

bool PrimaryScreenSize(int& width, int& height)
{
    width = height = 0;
    // SDL counts subsystem users, so bringing video up for the question leaves the window's own use untouched.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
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
