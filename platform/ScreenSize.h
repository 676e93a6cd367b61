#pragma once
// The size of the primary display in pixels, and SDL's video brought up on a real display.

#include <string>

namespace Nimbo::Platform {

// False (and both sizes 0) when no display can be reached.
bool PrimaryScreenSize(int& width, int& height);

// Brings SDL's video up (a use SDL counts; SDL_QuitSubSystem ends it). False, with the reason, when no display can
// be reached. SDL then falls back to its offscreen driver, which has no screen and makes up a 1024 x 768 desktop:
// an X server at its client limit refuses a connection, and a window made then would be shown nowhere, on a
// desktop too small for it. That driver, or the dummy one, counts only when SDL_VIDEODRIVER asks for it.
bool StartDisplayVideo(std::string& error);

} // namespace Nimbo::Platform
