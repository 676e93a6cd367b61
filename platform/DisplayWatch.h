#pragma once
// Keeps watch over the connections to the display server that the game's windows live on. When the server goes
// away, Xlib's own handler would end the process from inside whatever call noticed it, running every destructor
// while the game's threads (and Xlib's other callers, which wait for the dead connection for ever) are still in
// the middle of their work: the process then crashes or hangs. Instead the action given here runs once, on the
// thread that noticed, and the process ends at once with exit code 1.

#include <functional>

struct SDL_Window;

namespace Nimbo::Platform {

// Watches the display connections of SDL's video driver once one of its windows exists (X11 only; other drivers
// are left alone). Safe to call for every window.
void WatchDisplayOf(SDL_Window* window);
// What to do before the process ends when the display goes away: say so and keep what can be kept. It must not
// touch the display (no window, cursor or OpenGL calls).
void SetDisplayLostAction(std::function<void()> action);

} // namespace Nimbo::Platform
