#pragma once
// What a button widget reports, each call with the widget's id. Pointer button indices: 0 left, 1 right,
// 2 middle.

namespace Nimbo {

class ButtonListener
{
public:
    ButtonListener() = default;
    ButtonListener(const ButtonListener&) = delete;
    ButtonListener& operator=(const ButtonListener&) = delete;
    virtual ~ButtonListener() = default;

    virtual void OnPress(int /*id*/, int /*buttonIndex*/, int /*clickCount*/) {}
    // The two next operations are never called by a button widget; a listener may give them a meaning.
    virtual void OnReservedA(int id) { OnReservedB(id); }
    virtual void OnReservedB(int /*id*/) {}
    virtual void OnClick(int /*id*/, int /*buttonIndex*/) {}
    // Once per update while the button is held with the pointer over it.
    virtual void OnHeld(int /*id*/) {}
    virtual void OnEnter(int /*id*/) {}
    virtual void OnLeave(int /*id*/) {}
    virtual void OnMove(int /*id*/, int /*x*/, int /*y*/) {}
    virtual void OnDrag(int /*id*/, int /*x*/, int /*y*/) {}
};

} // namespace Nimbo
