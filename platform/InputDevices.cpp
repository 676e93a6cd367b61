/*
 * Answers the input handler's questions from SDL's mouse, touch and window calls, and passes
 * client sizes and touch messages to the window service. The only state changed here is the
 * captured window's id, which SetCapture stores and ReleaseCapture clears.
 */
#include "platform/InputDevices.h"

#include <SDL.h>

namespace Nimbo::Platform {

namespace {

SDL_Window* WindowFrom(WindowId id)
{
    return id ? SDL_GetWindowFromID(id) : nullptr;
}

} // namespace

bool SdlInputDevices::MousePresent()
{
    // SDL cannot list pointing devices; a desktop session is taken to have a mouse, whatever touch screen exists.
    return true;
}

bool SdlInputDevices::TouchPresent()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0;
}

void SdlInputDevices::SetCapture(WindowId window)
{
    // Stored even when SDL knows no such window, so GetCapture still reports it.
    captured_ = window;
    if (WindowFrom(window))
        SDL_CaptureMouse(SDL_TRUE);
}

void SdlInputDevices::ReleaseCapture()
{
    // SDL is called only if a capture was recorded and video is running; the id is cleared either
    // way.
    if (captured_ && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_CaptureMouse(SDL_FALSE);
    captured_ = 0;
}

WindowId SdlInputDevices::WindowUnderPointer()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    SDL_Window* focus = SDL_GetMouseFocus();
    return focus ? SDL_GetWindowID(focus) : 0;
}

WinPoint SdlInputDevices::ClientOrigin(WindowId window)
{
    WinPoint origin;
    // An unknown window leaves the origin at 0, 0.
    if (SDL_Window* w = WindowFrom(window))
        SDL_GetWindowPosition(w, &origin.x, &origin.y);
    return origin;
}

WinSize SdlInputDevices::ClientSize(WindowId window)
{
    return windows_ ? windows_->GetClientSize(window) : WinSize{};
}

void SdlInputDevices::WarpPointer(WindowId window, int x, int y)
{
    if (SDL_Window* w = WindowFrom(window))
        SDL_WarpMouseInWindow(w, x, y);
}

bool SdlInputDevices::GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out)
{
    return windows_ && windows_->GetTouchInput(handle, out);
}

void SdlInputDevices::CloseTouchInput(Win::LPARAM handle)
{
    if (windows_)
        windows_->CloseTouchInput(handle);
}

} // namespace Nimbo::Platform
