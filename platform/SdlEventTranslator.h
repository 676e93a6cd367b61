#pragma once
// Turns SDL events into the Windows messages the engine's window procedure expects.

#include "platform/WindowService.h"

#include <SDL.h>

#include <functional>
#include <map>
#include <vector>

namespace Nimbo::Platform {

class SdlEventTranslator
{
public:
    // Screen rectangle of a window's client area; used to place touch points on the screen.
    using ClientRectQuery = std::function<WinRect(WindowId)>;

    explicit SdlEventTranslator(ClientRectQuery clientRect = {});

    // Appends the messages one event produces (none for events the window procedure has no use for).
    void Translate(const SDL_Event& event, std::vector<WindowMessage>& out);

    bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) const;
    void CloseTouchInput(Win::LPARAM handle);
    std::size_t OpenTouchHandles() const { return touches_.size(); }

    // The Windows virtual-key code of an SDL key, 0 when there is none.
    static int VirtualKey(SDL_Keycode key);
    // The code Windows reports for a pressed key: the keypad's navigation keys while Num Lock is off, and the
    // letter or digit of the key's place where the layout's own symbol has none (other alphabets, the digits of a
    // French keyboard).
    static int VirtualKey(const SDL_Keysym& key);

private:
    void TranslateKey(const SDL_KeyboardEvent& key, std::vector<WindowMessage>& out);
    void TranslateText(const SDL_TextInputEvent& text, std::vector<WindowMessage>& out);
    void TranslateWindow(const SDL_WindowEvent& window, std::vector<WindowMessage>& out);
    void TranslateTouch(const SDL_TouchFingerEvent& finger, std::vector<WindowMessage>& out);

    ClientRectQuery clientRect_;
    WindowId lastWindow_ = 0;
    bool altHeld_ = false;
    bool ctrlHeld_ = false;
    // The letter or digit an Alt shortcut just sent as a system character; SDL may echo it as typed text.
    std::uint32_t altShortcutChar_ = 0;
    std::map<SDL_FingerID, std::uint32_t> fingerIds_;
    std::uint32_t nextTouchId_ = 1;
    Win::LPARAM nextHandle_ = 1;
    std::map<Win::LPARAM, std::vector<TouchInput>> touches_;
};

} // namespace Nimbo::Platform
