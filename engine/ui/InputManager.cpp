/*
 * Filters raw key, mouse and touch events against the stored input state and passes what remains
 * to the listeners. An event first meets the suspension check, then, for mouse and touch, the
 * touch mode, which decides whether it moves the shared pointer, becomes a touch event, or both.
 * The key table, held-button mask and touch map pair beginnings with ends, so repeats and
 * unmatched ends are not reported as such. The handlers update this state before they dispatch, so
 * a listener that queries the manager from its callback sees the new state.
 */
#include "engine/ui/InputManager.h"

#include "engine/core/Log.h"
#include "engine/ui/InputListenerInterface.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {

namespace {

constexpr int kLeftButton = 1;

// Guards indexing into the 256-entry key table.
bool ValidKey(int code)
{
    return code >= 0 && code < 256;
}

// The mask keeps the shift within 0..31, which negative codes need: 1 gives bit 1, 3 gives bit 3,
// and -1 gives bit 31. Codes that differ by a multiple of 32 share a bit.
std::uint32_t ButtonBit(int code)
{
    return 1u << (static_cast<unsigned>(code) & 31u);
}

} // namespace

// Clears the input state without dispatching releases or cancels; listeners already registered
// stay.
bool InputManager::Init(const std::weak_ptr<InputManager>& self, bool mousePresent, bool capabilityA, bool capabilityB,
                        bool touchAvailable)
{
    m_self = self;
    m_mousePresent = mousePresent;
    m_capabilityA = capabilityA;
    m_capabilityB = capabilityB;
    m_touchAvailable = touchAvailable;
    m_suspended = false;
    m_textInput = false;
    m_touchMode = 0;
    m_pointerX = 0.0f;
    m_pointerY = 0.0f;
    m_heldButtons = 0;
    std::memset(m_keys, 0, sizeof(m_keys));
    m_touches.clear();
    return true;
}

void InputManager::AddListener(const std::shared_ptr<InputListenerInterface>& listener)
{
    if (!listener)
        return;
    // No check for duplicates: a listener added twice is called twice per event, and
    // RemoveListener takes out both entries.
    m_listeners.push_back(listener);
    listener->SetInputManager(this);
}

void InputManager::RemoveListener(const std::shared_ptr<InputListenerInterface>& listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void InputManager::SetTouchMode(int mode)
{
    if (mode == m_touchMode)
        return;
    // Runs before the mode changes, so listeners told of the cancelled touches still read the old
    // mode. Held buttons are forgotten without a release event.
    ClearPointer();
    CancelAllTouches();
    m_touchMode = mode;
}

bool InputManager::IsKeyDown(int code) const
{
    return ValidKey(code) && m_keys[code] != 0;
}

void InputManager::Poll()
{
    if (!m_suspended)
        UpdatePointerInside();
}

void InputManager::BeginTextInput(Widget* editWidget)
{
    // The platform's answer becomes the flag, so a refused request leaves text input inactive.
    m_textInput = BeginPlatformTextInput(editWidget);
}

void InputManager::EndTextInput()
{
    EndPlatformTextInput();
    m_textInput = false;
}

// Keys and touches end with events to the listeners, while the pointer and buttons are zeroed
// silently. The suspension flag is not consulted here.
void InputManager::ResetState()
{
    ClearPointer();
    ReleaseAllKeys();
    CancelAllTouches();
}

void InputManager::EndSuspension()
{
    if (!m_suspended)
        return;
    // Cleared before the cursor call, so that an event arriving during that call is not dropped.
    m_suspended = false;
    if (m_mousePresent || m_touchMode != 0)
        SetCursorPosition(m_pointerX, m_pointerY);
}

void InputManager::Resume()
{
    // Must come before the reset: it puts the cursor back at the stored position, which ResetState
    // then sets to 0, 0.
    EndSuspension();
    ResetState();
}

// Unlike Resume, keeps keys, touches and held buttons as they were.
void InputManager::EndSuspend()
{
    EndSuspension();
}

void InputManager::OnKeyDown(int code)
{
    if (m_suspended)
        return;
    if (!ValidKey(code)) {
        NIMBO_LOG(LogWarning, "key code %d is outside the key table; ignored", code);
        return;
    }
    if (m_keys[code])
        return; // auto-repeat
    m_keys[code] = 1;
    DispatchKeyDown(code);
}

void InputManager::OnKeyUp(int code)
{
    if (m_suspended)
        return;
    if (!ValidKey(code)) {
        NIMBO_LOG(LogWarning, "key code %d is outside the key table; ignored", code);
        return;
    }
    if (!m_keys[code])
        return;
    m_keys[code] = 0;
    DispatchKeyUp(code);
}

void InputManager::OnChar(char16_t character)
{
    if (!m_suspended)
        DispatchChar(character);
}

void InputManager::OnMouseMove(float x, float y)
{
    // In a touch mode the primary touch owns the pointer, so mouse input is ignored and cannot
    // disturb the same position and button bits.
    if (!m_suspended && m_touchMode == 0)
        MovePointer(x, y);
}

void InputManager::OnMouseDown(float x, float y, int code)
{
    if (!m_suspended && m_touchMode == 0)
        PressButton(x, y, code);
}

void InputManager::OnMouseUp(float x, float y, int code)
{
    if (!m_suspended && m_touchMode == 0)
        ReleaseButton(x, y, code);
}

void InputManager::OnPointerEnteredWindow()
{
    if (!m_suspended && m_touchMode == 0)
        DispatchPointerEnteredWindow();
}

void InputManager::OnPointerLeftWindow()
{
    if (!m_suspended && m_touchMode == 0)
        DispatchPointerLeftWindow();
}

bool InputManager::PrimaryTouchDrivesPointer(bool primary) const
{
    return m_touchMode != 0 && primary;
}

// Mode 0 reports every touch as a touch event. Mode 1 reports none: the primary drives the pointer
// and the others are dropped. Mode 2 sends the primary to the pointer and the others on as touch
// events. With any other mode the primary does both.
bool InputManager::TouchStopsAtPointer(bool primary) const
{
    return m_touchMode == 1 || (m_touchMode == 2 && primary);
}

void InputManager::OnTouchDown(std::int32_t id, float x, float y, bool primary)
{
    if (m_suspended)
        return;
    if (PrimaryTouchDrivesPointer(primary))
        PressButton(x, y, kLeftButton);
    if (TouchStopsAtPointer(primary))
        return;
    auto old = m_touches.find(id);
    if (old != m_touches.end()) {
        // Its end was lost: the old touch is cancelled before the new one begins.
        const Touch lost = old->second;
        // The entry was copied first because erasing invalidates the iterator, and the cancel
        // still needs its values.
        m_touches.erase(old);
        DispatchTouchCancel(id, lost.x, lost.y, lost.primary);
    }
    m_touches[id] = Touch{x, y, primary};
    DispatchTouchBegin(id, x, y, primary);
}

void InputManager::OnTouchMove(std::int32_t id, float x, float y, bool primary)
{
    if (m_suspended)
        return;
    if (PrimaryTouchDrivesPointer(primary))
        MovePointer(x, y);
    if (TouchStopsAtPointer(primary))
        return;
    auto found = m_touches.find(id);
    if (found == m_touches.end())
        return;
    DispatchTouchMove(id, x, y, primary);
}

void InputManager::OnTouchUp(std::int32_t id, float x, float y, bool primary)
{
    if (m_suspended)
        return;
    if (PrimaryTouchDrivesPointer(primary))
        ReleaseButton(x, y, kLeftButton);
    if (TouchStopsAtPointer(primary))
        return;
    auto found = m_touches.find(id);
    // An id that never began, or was already cancelled, produces no end event.
    if (found == m_touches.end())
        return;
    m_touches.erase(found);
    DispatchTouchEnd(id, x, y, primary);
}

void InputManager::CancelAllTouches()
{
    // Swapping empties the map before the first callback, so a callback that changes m_touches
    // cannot disturb this loop. Cancels go out in ascending id order.
    std::map<std::int32_t, Touch> cancelled;
    cancelled.swap(m_touches);
    for (const auto& entry : cancelled)
        DispatchTouchCancel(entry.first, entry.second.x, entry.second.y, entry.second.primary);
}

void InputManager::ReleaseAllKeys()
{
    // The table is cleared before any dispatch, so IsKeyDown is false for all keys from the first
    // callback on, and a key pressed inside a callback is not wiped afterwards.
    std::uint8_t was[256];
    std::memcpy(was, m_keys, sizeof(was));
    std::memset(m_keys, 0, sizeof(m_keys));
    for (int code = 0; code < 256; ++code) {
        if (was[code])
            DispatchKeyUp(code);
    }
}

void InputManager::ClearPointer()
{
    m_pointerX = 0.0f;
    m_pointerY = 0.0f;
    m_heldButtons = 0;
}

void InputManager::MovePointer(float x, float y)
{
    // Drops moves to the same spot, including a move to 0, 0 straight after ClearPointer.
    if (x == m_pointerX && y == m_pointerY)
        return;
    m_pointerX = x;
    m_pointerY = y;
    DispatchPointerMove(x, y);
}

void InputManager::PressButton(float x, float y, int code)
{
    const std::uint32_t bit = ButtonBit(code);
    // A second press of a held button counts as movement: left down at 10, 20 and again at 12, 20
    // gives one press and one move.
    if (m_heldButtons & bit) {
        MovePointer(x, y);
        return;
    }
    m_pointerX = x;
    m_pointerY = y;
    m_heldButtons |= bit;
    DispatchPointerPress(x, y, code);
}

void InputManager::ReleaseButton(float x, float y, int code)
{
    const std::uint32_t bit = ButtonBit(code);
    // A release without a recorded press, as after ClearPointer, becomes a move, so listeners get
    // no unmatched release.
    if (!(m_heldButtons & bit)) {
        MovePointer(x, y);
        return;
    }
    m_heldButtons &= ~bit;
    m_pointerX = x;
    m_pointerY = y;
    DispatchPointerRelease(x, y, code);
}

// Works on a copy, and keeps each listener alive during its call, so that listeners may add or drop listeners
// (themselves included) from inside a callback.
template <typename Call> void InputManager::Dispatch(Call call)
{
    // With this copy, a listener removed during the dispatch still receives the current event, and
    // one added waits for the next.
    const std::vector<std::shared_ptr<InputListenerInterface>> listeners = m_listeners;
    for (const auto& listener : listeners) {
        std::shared_ptr<InputListenerInterface> held = listener;
        call(*held);
    }
}

void InputManager::DispatchKeyDown(int code)
{
    Dispatch([&](InputListenerInterface& l) { l.OnKeyDown(code); });
}

void InputManager::DispatchKeyUp(int code)
{
    Dispatch([&](InputListenerInterface& l) { l.OnKeyUp(code); });
}

void InputManager::DispatchChar(char16_t character)
{
    Dispatch([&](InputListenerInterface& l) { l.OnChar(character); });
}

void InputManager::DispatchPointerPress(float x, float y, int code)
{
    Dispatch([&](InputListenerInterface& l) { l.OnPointerPress(x, y, code); });
}

void InputManager::DispatchPointerRelease(float x, float y, int code)
{
    Dispatch([&](InputListenerInterface& l) { l.OnPointerRelease(x, y, code); });
}

void InputManager::DispatchPointerMove(float x, float y)
{
    Dispatch([&](InputListenerInterface& l) { l.OnPointerMove(x, y); });
}

void InputManager::DispatchPointerEnteredWindow()
{
    Dispatch([&](InputListenerInterface& l) { l.OnPointerEnteredWindow(); });
}

void InputManager::DispatchPointerLeftWindow()
{
    Dispatch([&](InputListenerInterface& l) { l.OnPointerLeftWindow(); });
}

void InputManager::DispatchTouchBegin(std::int32_t id, float x, float y, bool primary)
{
    Dispatch([&](InputListenerInterface& l) { l.OnTouchBegin(id, x, y, primary); });
}

void InputManager::DispatchTouchEnd(std::int32_t id, float x, float y, bool primary)
{
    Dispatch([&](InputListenerInterface& l) { l.OnTouchEnd(id, x, y, primary); });
}

void InputManager::DispatchTouchMove(std::int32_t id, float x, float y, bool primary)
{
    Dispatch([&](InputListenerInterface& l) { l.OnTouchMove(id, x, y, primary); });
}

void InputManager::DispatchTouchCancel(std::int32_t id, float x, float y, bool primary)
{
    Dispatch([&](InputListenerInterface& l) { l.OnTouchCancel(id, x, y, primary); });
}

} // namespace Nimbo
