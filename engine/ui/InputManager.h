#pragma once
// The platform-neutral input state: pointer position and held buttons, the key table, the active touches and the
// touch mode. The platform layer feeds it raw events; it filters them and hands each accepted one to its listeners
// in registration order.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Nimbo {

class InputListenerInterface;
class Widget;

class InputManager
{
public:
    struct Touch
    {
        float x = 0.0f;
        float y = 0.0f;
        bool primary = false;
    };

    InputManager() = default;
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;
    virtual ~InputManager() = default;

    // Per-frame check whether the pointer is over the window.
    virtual void UpdatePointerInside() {}
    virtual bool QueryReserved(int /*a*/, int /*b*/) { return false; }
    virtual bool BeginPlatformTextInput(Widget* /*editWidget*/) { return false; }
    virtual void EndPlatformTextInput() {}
    // Moves the system pointer to a window position.
    virtual void SetCursorPosition(float /*x*/, float /*y*/) {}
    virtual bool IsPointInside(float /*x*/, float /*y*/) { return true; }

    bool Init(const std::weak_ptr<InputManager>& self, bool mousePresent, bool capabilityA, bool capabilityB,
              bool touchAvailable);
    void AddListener(const std::shared_ptr<InputListenerInterface>& listener);
    // Takes the listener out; one being called right now still finishes its call.
    void RemoveListener(const std::shared_ptr<InputListenerInterface>& listener);
    void SetTouchMode(int mode);
    int GetTouchMode() const { return m_touchMode; }
    bool HasMouse() const { return m_mousePresent; }
    bool HasTouch() const { return m_touchAvailable; }
    bool IsTouchActive() const { return m_touchAvailable && m_touchMode != 0; }
    // False for codes outside 0..255.
    bool IsKeyDown(int code) const;
    bool IsShiftDown() const { return IsKeyDown(16); }
    bool IsControlDown() const { return IsKeyDown(17); }
    bool IsAltDown() const { return IsKeyDown(18); }
    void Poll();
    bool IsPointerInWindow() { return IsPointInside(m_pointerX, m_pointerY); }
    void BeginTextInput(Widget* editWidget);
    void EndTextInput();
    bool IsTextInputActive() const { return m_textInput; }
    void ResetState();
    void Resume();
    void EndSuspend();
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }

    float GetPointerX() const { return m_pointerX; }
    float GetPointerY() const { return m_pointerY; }
    std::uint32_t GetHeldButtons() const { return m_heldButtons; }
    const std::map<std::int32_t, Touch>& GetTouches() const { return m_touches; }

    // Events from the platform layer; each is dropped while suspended.
    void OnKeyDown(int code);
    void OnKeyUp(int code);
    void OnChar(char16_t character);
    void OnMouseMove(float x, float y);
    void OnMouseDown(float x, float y, int code);
    void OnMouseUp(float x, float y, int code);
    void OnPointerEnteredWindow();
    void OnPointerLeftWindow();
    void OnTouchDown(std::int32_t id, float x, float y, bool primary);
    void OnTouchMove(std::int32_t id, float x, float y, bool primary);
    void OnTouchUp(std::int32_t id, float x, float y, bool primary);

    void CancelAllTouches();
    void ReleaseAllKeys();
    void ClearPointer();

protected:
    void MovePointer(float x, float y);
    void PressButton(float x, float y, int code);
    void ReleaseButton(float x, float y, int code);

    void DispatchKeyDown(int code);
    void DispatchKeyUp(int code);
    void DispatchChar(char16_t character);
    void DispatchPointerPress(float x, float y, int code);
    void DispatchPointerRelease(float x, float y, int code);
    void DispatchPointerMove(float x, float y);
    void DispatchPointerEnteredWindow();
    void DispatchPointerLeftWindow();
    void DispatchTouchBegin(std::int32_t id, float x, float y, bool primary);
    void DispatchTouchEnd(std::int32_t id, float x, float y, bool primary);
    void DispatchTouchMove(std::int32_t id, float x, float y, bool primary);
    void DispatchTouchCancel(std::int32_t id, float x, float y, bool primary);

    template <typename Call> void Dispatch(Call call);

    std::weak_ptr<InputManager> m_self;
    std::vector<std::shared_ptr<InputListenerInterface>> m_listeners;
    bool m_mousePresent = false;
    bool m_capabilityA = false;
    bool m_capabilityB = false;
    bool m_touchAvailable = false;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
    std::uint32_t m_heldButtons = 0;
    std::uint8_t m_keys[256] = {};
    std::map<std::int32_t, Touch> m_touches;
    bool m_suspended = false;
    bool m_textInput = false;
    std::int32_t m_touchMode = 0;

private:
    void EndSuspension();
    // In a touch mode the primary touch acts as the left button and the pointer.
    bool PrimaryTouchDrivesPointer(bool primary) const;
    // Whether a touch ends there and makes no touch event.
    bool TouchStopsAtPointer(bool primary) const;
};

} // namespace Nimbo
