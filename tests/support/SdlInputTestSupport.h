// Pointer and key events as SDL hands them to a window, and the two ways tests pass them on as the game does:
// pushed into SDL's queue of a real window, whose messages the window service then hands to the input manager, or
// turned into window messages by an event translator of the test's own and given to a handler.
#pragma once

#include "engine/ui/Win32InputManager.h"
#include "platform/MessageExtraInfo.h"
#include "platform/SdlEventTranslator.h"
#include "platform/SdlWindowService.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace NimboTest {

// The pointer moved to (x, y) of the window; with the left button held, for drags.
inline SDL_Event MouseMotion(std::uint32_t window, int x, int y, bool leftHeld = false, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.which = which;
    event.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// A button pressed or released at (x, y); which = SDL_TOUCH_MOUSEID for the copy SDL makes of a finger.
inline SDL_Event MouseButton(std::uint32_t window, bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                             Uint32 which = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window;
    event.button.which = which;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// A key pressed or released, with the modifiers held.
inline SDL_Event KeyEvent(std::uint32_t window, bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

// Text as a keyboard types it (UTF-8).
inline SDL_Event TextEvent(std::uint32_t window, const std::string& utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window;
    SDL_strlcpy(event.text.text, utf8.c_str(), sizeof(event.text.text));
    return event;
}

// Pushes the events into SDL's queue and hands every window message they become to the input manager, as the
// main loop does.
inline void SendToWindow(Nimbo::Platform::SdlWindowService& windows, Nimbo::Win32InputManager& input,
                         std::vector<SDL_Event> events)
{
    for (SDL_Event& event : events)
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    Nimbo::Platform::WindowMessage message;
    while (windows.PeekMessage(message))
        input.HandleWindowMessage(message.message, message.lParam, message.wParam, message.window);
}

// Turns the event into window messages and hands each to handle(message, lParam, wParam, window) with its extra
// information set, as the main loop does.
template <class Handle>
void TranslateAndHandle(Nimbo::Platform::SdlEventTranslator& translator, const SDL_Event& event, Handle handle)
{
    std::vector<Nimbo::Platform::WindowMessage> messages;
    translator.Translate(event, messages);
    for (const auto& m : messages) {
        Nimbo::Platform::SetMessageExtraInfo(m.extraInfo);
        handle(m.message, m.lParam, m.wParam, m.window);
        Nimbo::Platform::SetMessageExtraInfo(0);
    }
}

} // namespace NimboTest
