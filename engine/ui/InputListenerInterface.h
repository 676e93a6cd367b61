#pragma once
// What the input manager hands its listeners, in registration order. Every operation does nothing by default.

namespace Nimbo {

class InputManager;

class InputListenerInterface
{
public:
    virtual ~InputListenerInterface() = default;

    virtual void OnKeyDown(int /*code*/) {}
    virtual void OnKeyUp(int /*code*/) {}
    virtual void OnChar(char16_t /*character*/) {}
    // Window coordinates; button codes 1 left, -1 right, 3 middle.
    virtual void OnPointerPress(float /*x*/, float /*y*/, int /*code*/) {}
    virtual void OnPointerRelease(float /*x*/, float /*y*/, int /*code*/) {}
    virtual void OnPointerMove(float /*x*/, float /*y*/) {}
    virtual void OnReservedPointer(float /*x*/, float /*y*/) {}
    virtual void OnPointerEnteredWindow() {}
    virtual void OnPointerLeftWindow() {}
    virtual void OnTouchBegin(int /*id*/, float /*x*/, float /*y*/, bool /*primary*/) {}
    virtual void OnTouchEnd(int /*id*/, float /*x*/, float /*y*/, bool /*primary*/) {}
    virtual void OnTouchMove(int /*id*/, float /*x*/, float /*y*/, bool /*primary*/) {}
    virtual void OnTouchCancel(int /*id*/, float /*x*/, float /*y*/, bool /*primary*/) {}
    virtual void OnTap(float /*x*/, float /*y*/) {}
    virtual void OnReservedGesture1(float /*x*/, float /*y*/) {}
    virtual void OnReservedGesture2(float /*x*/, float /*y*/) {}
    virtual void OnReservedValue1(float /*value*/) {}
    virtual void OnReservedValue2(float /*value*/) {}

    // Set by the input manager when the listener is registered; not owned.
    void SetInputManager(InputManager* manager) { m_inputManager = manager; }
    InputManager* GetInputManager() const { return m_inputManager; }

protected:
    InputManager* m_inputManager = nullptr;
};

} // namespace Nimbo
