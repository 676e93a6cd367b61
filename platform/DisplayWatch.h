#pragma once
// Keeps watch over the connections to the display server that the game's windows live on. When the server goes
// away, Xlib's own handler would end the process from inside whatever call noticed it, running every destructor
// while the game's threads (and Xlib's other callers, which wait for the dead connection for ever) are still in
// the middle of their work: the process then crashes or hangs. Instead the action given here runs once, on the
// thread that noticed, and the process ends at once with exit code 1. An error the server reports for a request is
// described to the report given here before it is handled as it was.

#include <functional>
#include <string>

struct SDL_Window;

namespace Nimbo::Platform {

// Watches the display connections of SDL's video driver once one of its windows exists (X11 only; other drivers
// are left alone). Safe to call for every window.
void WatchDisplayOf(SDL_Window* window);
// What to do before the process ends when the display goes away: say so and keep what can be kept. It must not
// touch the display (no window, cursor or OpenGL calls).
void SetDisplayLostAction(std::function<void()> action);
// What to do with the description of an error the display server reports for one of the process's requests, before
// the handler that was in place runs (SDL's, then Xlib's own, which prints it on standard error and ends the process
// with exit code 1; a library that expects an error puts a handler of its own in place meanwhile). The same rule as
// for the action above: no display calls.
void SetDisplayErrorReport(std::function<void(const std::string&)> report);
// What to do when that handler ends the process: it calls exit(), which would tear the program's objects down from
// inside the error's callback (on any thread, halfway through a frame). Instead this action runs first, from the
// exit, and the process ends there with exit code 1. The same rule: keep what can be kept, no display calls.
void SetDisplayErrorEndAction(std::function<void()> action);

} // namespace Nimbo::Platform
