#include "platform/SdlEventTranslator.h"

#include <utility>

#include <algorithm>
#include <cmath>

namespace Nimbo::Platform {

using namespace Nimbo::Win;

namespace {

// Touch handles nobody closed are dropped oldest first beyond this many.
constexpr std::size_t kMaxOpenTouchHandles = 64;

WindowMessage Make(WindowId window, UINT message, WPARAM wParam, LPARAM lParam, std::uintptr_t extra = 0)
{
    WindowMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.extraInfo = extra;
    return m;
}

WPARAM MouseKeyFlags(Uint32 buttons, SDL_Keymod mod)
{
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    if (mod & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

std::uintptr_t MouseExtra(Uint32 which)
{
    return which == SDL_TOUCH_MOUSEID ? MOUSE_FROM_TOUCH_SIGNATURE : 0;
}

bool IsAltKey(SDL_Keycode k)
{
    return k == SDLK_LALT || k == SDLK_RALT;
}
bool IsCtrlKey(SDL_Keycode k)
{
    return k == SDLK_LCTRL || k == SDLK_RCTRL;
}

// Decodes one UTF-8 sequence at text[i]; returns 0xFFFD for a malformed one and always advances.
std::uint32_t NextCodePoint(const char* text, std::size_t size, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= size || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

} // namespace

SdlEventTranslator::SdlEventTranslator(ClientRectQuery clientRect) : clientRect_(std::move(clientRect)) {}

int SdlEventTranslator::VirtualKey(const SDL_Keysym& key)
{
    if ((key.mod & KMOD_NUM) == 0) {
        switch (key.sym) {
        case SDLK_KP_7:
            return VK_HOME;
        case SDLK_KP_8:
            return VK_UP;
        case SDLK_KP_9:
            return VK_PRIOR;
        case SDLK_KP_4:
            return VK_LEFT;
        case SDLK_KP_5:
            return VK_CLEAR;
        case SDLK_KP_6:
            return VK_RIGHT;
        case SDLK_KP_1:
            return VK_END;
        case SDLK_KP_2:
            return VK_DOWN;
        case SDLK_KP_3:
            return VK_NEXT;
        case SDLK_KP_0:
            return VK_INSERT;
        case SDLK_KP_PERIOD:
            return VK_DELETE;
        default:
            break;
        }
    }
    const int vk = VirtualKey(key.sym);
    if (vk != 0)
        return vk;
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + (key.scancode - SDL_SCANCODE_A);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    return 0;
}

int SdlEventTranslator::VirtualKey(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F24)
        return VK_F1 + 12 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    // Windows reports the generic modifier codes in key messages.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_LGUI:
        return VK_LWIN;
    case SDLK_RGUI:
        return VK_RWIN;
    case SDLK_APPLICATION:
        return VK_APPS;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
        return VK_SCROLL;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    default:
        return 0;
    }
}

void SdlEventTranslator::Translate(const SDL_Event& e, std::vector<WindowMessage>& out)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key, out);
        break;
    case SDL_TEXTINPUT:
        TranslateText(e.text, out);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindow(e.window, out);
        break;
    case SDL_MOUSEMOTION: {
        const auto& m = e.motion;
        out.push_back(Make(m.windowID, WM_MOUSEMOVE, MouseKeyFlags(m.state, SDL_GetModState()), MakeLParam(m.x, m.y),
                           MouseExtra(m.which)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const auto& b = e.button;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT msg = 0;
        if (b.button == SDL_BUTTON_LEFT)
            msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (b.button == SDL_BUTTON_RIGHT)
            msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (b.button == SDL_BUTTON_MIDDLE)
            msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (msg == 0)
            break;
        // The window class asks for no double clicks, so a second click is a plain press.
        out.push_back(Make(b.windowID, msg, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState()),
                           MakeLParam(b.x, b.y), MouseExtra(b.which)));
        break;
    }
    case SDL_MOUSEWHEEL: {
        const auto& w = e.wheel;
        int steps = w.y;
        if (w.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        if (steps == 0)
            break;
        // The wheel message carries the pointer's place on the screen. SDL's global query asks the display even
        // once video has been shut down, so it is asked only while video runs; otherwise the last place SDL knew
        // stands in, as SDL itself answers for drivers without a global query.
        int sx = 0, sy = 0;
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_GetGlobalMouseState(&sx, &sy);
        else
            SDL_GetMouseState(&sx, &sy);
        const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(steps * WHEEL_DELTA));
        const WPARAM wParam =
            (WPARAM(delta) << 16) | MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState());
        out.push_back(Make(w.windowID, WM_MOUSEWHEEL, wParam, MakeLParam(sx, sy), MouseExtra(w.which)));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        TranslateTouch(e.tfinger, out);
        break;
    case SDL_QUIT:
        // A termination request from outside (a signal, the session ending).
        out.push_back(Make(lastWindow_, WM_ENDSESSION, 1, 0));
        break;
    default:
        break;
    }
}

void SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& k, std::vector<WindowMessage>& out)
{
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Keycode sym = k.keysym.sym;
    if (IsAltKey(sym))
        altHeld_ = down;
    else if (IsCtrlKey(sym))
        ctrlHeld_ = down;
    else {
        altHeld_ = (k.keysym.mod & KMOD_ALT) != 0;
        ctrlHeld_ = (k.keysym.mod & KMOD_CTRL) != 0;
    }
    if (k.windowID)
        lastWindow_ = k.windowID;

    const int vk = VirtualKey(k.keysym);
    if (vk == 0)
        return;
    // Alt alone (or F10) makes a system key, as long as Control does not turn it into AltGr.
    const bool sysKey = (altHeld_ && !ctrlHeld_) || vk == VK_F10 || (!down && IsAltKey(sym) && !ctrlHeld_);
    LPARAM lParam = 1 | (LPARAM(k.keysym.scancode & 0xFF) << 16);
    if (altHeld_ || (!down && IsAltKey(sym)))
        lParam |= KF_ALTDOWN_BIT;
    if (!down)
        lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    else if (k.repeat)
        lParam |= LPARAM(1) << 30;
    UINT msg = down ? (sysKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sysKey ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back(Make(k.windowID, msg, static_cast<WPARAM>(vk), lParam));
    if (!down)
        return;
    altShortcutChar_ = 0;

    // The characters SDL's text input leaves out: the control characters of the edit field and Alt combinations.
    // Alt alone makes system characters, which the input handler ignores; with Control too (AltGr) no control
    // character goes out, so Ctrl+Alt+Backspace edits no text.
    if (altHeld_ && ctrlHeld_)
        return;
    WPARAM ch = 0;
    if (ctrlHeld_ && !altHeld_ && vk >= 'A' && vk <= 'Z')
        ch = static_cast<WPARAM>(vk - 'A' + 1);
    else if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_TAB)
        ch = 9;
    else if (vk == VK_RETURN)
        ch = 13;
    else if (vk == VK_ESCAPE)
        ch = 27;
    else if (altHeld_ && !ctrlHeld_ && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
        ch = static_cast<WPARAM>(vk >= 'A' ? vk - 'A' + 'a' : vk);
    if (ch == 0)
        return;
    const bool system = altHeld_ && !ctrlHeld_;
    if (system && ch >= '0')
        altShortcutChar_ = static_cast<std::uint32_t>(ch);
    out.push_back(Make(k.windowID, system ? WM_SYSCHAR : WM_CHAR, ch, lParam));
}

void SdlEventTranslator::TranslateText(const SDL_TextInputEvent& t, std::vector<WindowMessage>& out)
{
    // Text is typed text, also while Alt is held: on Linux AltGr arrives as right Alt without Control, and it
    // types "@", "{" or "ą". Only the echo of an Alt shortcut's own letter, already sent as a system character
    // from the key press, is dropped.
    const std::uint32_t shortcut = std::exchange(altShortcutChar_, 0);
    // Control alone types nothing: Ctrl+letter has made its control character from the key press already, and
    // Ctrl+digit or Ctrl+punctuation makes none, while the X server may still hand their symbols over as text.
    if (ctrlHeld_ && !altHeld_)
        return;
    const std::size_t size = SDL_strlen(t.text);
    if (shortcut && altHeld_ && !ctrlHeld_) {
        std::size_t at = 0;
        std::uint32_t cp = NextCodePoint(t.text, size, at);
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        if (at == size && cp == shortcut)
            return;
    }
    for (std::size_t i = 0; i < size;) {
        std::uint32_t cp = NextCodePoint(t.text, size, i);
        // Wide text holds one 16-bit unit per character.
        if (cp > 0xFFFF || cp < 0x20)
            continue;
        out.push_back(Make(t.windowID, WM_CHAR, cp, 1));
    }
}

void SdlEventTranslator::TranslateWindow(const SDL_WindowEvent& w, std::vector<WindowMessage>& out)
{
    const WindowId id = w.windowID;
    lastWindow_ = id;
    switch (w.event) {
    case SDL_WINDOWEVENT_MOVED:
        out.push_back(Make(id, WM_MOVE, 0, MakeLParam(w.data1, w.data2)));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.push_back(Make(id, WM_SIZE, SIZE_RESTORED, MakeLParam(w.data1, w.data2)));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.push_back(Make(id, WM_SIZE, SIZE_MINIMIZED, 0));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out.push_back(Make(id, WM_SIZE, SIZE_MAXIMIZED, 0));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        out.push_back(Make(id, WM_SIZE, SIZE_RESTORED, 0));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back(Make(id, WM_CLOSE, 0, 0));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.push_back(Make(id, WM_ACTIVATEAPP, 1, 0));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back(Make(id, WM_ACTIVATEAPP, 0, 0));
        out.push_back(Make(id, WM_KILLFOCUS, 0, 0));
        altHeld_ = ctrlHeld_ = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.push_back(Make(id, WM_PAINT, 0, 0));
        break;
    default:
        break;
    }
}

void SdlEventTranslator::TranslateTouch(const SDL_TouchFingerEvent& f, std::vector<WindowMessage>& out)
{
    const WindowId window = f.windowID ? f.windowID : lastWindow_;
    std::uint32_t flags = f.type == SDL_FINGERDOWN ? TOUCHEVENTF_DOWN
                          : f.type == SDL_FINGERUP ? TOUCHEVENTF_UP
                                                   : TOUCHEVENTF_MOVE;
    auto it = fingerIds_.find(f.fingerId);
    if (it == fingerIds_.end()) {
        if (f.type != SDL_FINGERDOWN)
            return; // a finger we never saw go down
        it = fingerIds_.emplace(f.fingerId, nextTouchId_++).first;
    }
    // The finger that has been down longest is the primary one.
    std::uint32_t oldest = it->second;
    for (const auto& entry : fingerIds_)
        oldest = std::min(oldest, entry.second);
    if (it->second == oldest)
        flags |= TOUCHEVENTF_PRIMARY;

    WinRect client = clientRect_ ? clientRect_(window) : WinRect{};
    TouchInput t;
    t.x = std::lround((client.left + double(f.x) * client.Width()) * 100.0);
    t.y = std::lround((client.top + double(f.y) * client.Height()) * 100.0);
    t.id = it->second;
    t.flags = flags;
    if (f.type == SDL_FINGERUP)
        fingerIds_.erase(it);

    while (touches_.size() >= kMaxOpenTouchHandles)
        touches_.erase(touches_.begin());
    const LPARAM handle = nextHandle_++;
    touches_[handle] = {t};
    out.push_back(Make(window, WM_TOUCH, 1, handle));
}

bool SdlEventTranslator::GetTouchInput(LPARAM handle, std::vector<TouchInput>& out) const
{
    auto it = touches_.find(handle);
    if (it == touches_.end())
        return false;
    out = it->second;
    return true;
}

void SdlEventTranslator::CloseTouchInput(LPARAM handle)
{
    touches_.erase(handle);
}

} // namespace Nimbo::Platform
