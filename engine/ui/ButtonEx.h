#pragma once
// A button widget with five callbacks (left press, right press, left release, enter, leave) and a cursor shown
// while the pointer is over it.

#include "engine/ui/ButtonWidget.h"

#include <functional>

namespace Nimbo {

class ButtonEx : public ButtonWidget
{
public:
    using Callback = std::function<void()>;

    ButtonEx(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}
    ~ButtonEx() override;

    void OnPointerEnter() override;
    void OnPointerLeave() override;
    void OnPointerPress(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerRelease(int x, int y, int buttonIndex, int clickCount) override;

    Callback m_onLeftPress;
    Callback m_onRightPress;
    Callback m_onLeftRelease;
    Callback m_onEnter;
    Callback m_onLeave;
    // -1: the cursor stays as it is.
    int m_hoverCursor = -1;

private:
    static void Run(const Callback& callback);

    int m_savedCursor = -1;
};

} // namespace Nimbo
