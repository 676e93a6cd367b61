#pragma once
// The root of the widget tree: its children are the screens. It tracks the widget under the pointer (hover),
// the one that took a button press (pressed) and the one with the keyboard focus, runs the update passes once
// per frame and draws the dirty screens followed by the overlays asked for during the draw.

#include "engine/ui/WidgetContainer.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace Nimbo {

class IApplication;

class WidgetManager : public WidgetContainer
{
public:
    explicit WidgetManager(IApplication* application);
    ~WidgetManager() override;

    void RemoveWidget(Widget* widget) override;
    void ForgetWidget(Widget* widget) override;
    void FocusWidget(Widget* widget) override;

    void SetScreenArea(const WidgetRect& gameArea, const WidgetRect& mouseArea);
    bool UpdateFrame();
    bool UpdateFrameTimed(float frameTime);
    bool DrawScreen();
    void QueueOverlayPass(Widget* widget, int priority);
    void RunOverlayPasses(int maximumPriority);
    // The topmost widget that takes the hit at a virtual-screen point, and the point in that widget's coordinates.
    Widget* FindWidgetAt(int x, int y, std::uint32_t flags, int& localX, int& localY) const;
    Widget* GetWidgetAt(int x, int y, int& localX, int& localY) const;
    void UpdateHover(int x, int y);
    void RecheckHover();

    bool OnPointerPress(int x, int y, int code);
    bool OnPointerRelease(int x, int y, int code);
    bool OnPointerMove(int x, int y);
    bool OnPointerDrag(int x, int y);
    bool OnPointerLeftWindow();
    bool OnKeyDown(int code);
    bool OnKeyUp(int code);
    bool OnChar(char16_t character);
    void OnAppFocusGained();
    void OnAppFocusLost();
    void ReleaseHeldButtons();
    bool IsRightButtonDown() const { return (m_heldButtons & 2) != 0; }
    void SetPointerHeld(bool held) { m_pointerHeld = held; }
    bool IsPointerHeld() const { return m_pointerHeld; }

    IApplication* GetApplication() const { return m_application; }
    Graphics* GetCurrentGraphics() const { return m_currentGraphics; }
    Widget* GetFocusWidget() const { return m_focusWidget; }
    Widget* GetPressedWidget() const { return m_pressedWidget; }
    Widget* GetHoverWidget() const { return m_hoverWidget; }
    int GetLastPointerX() const { return m_lastPointerX; }
    int GetLastPointerY() const { return m_lastPointerY; }
    bool IsPointerInside() const { return m_pointerInside; }
    std::uint32_t GetPressedButtons() const { return m_pressedButtons; }
    std::uint32_t GetHeldButtons() const { return m_heldButtons; }
    bool IsAppFocused() const { return m_appFocused; }
    const WidgetRect& GetGameArea() const { return m_gameArea; }
    const WidgetRect& GetMouseArea() const { return m_mouseArea; }
    std::uint32_t GetDefaultFlags() const { return m_defaultFlags; }

private:
    struct OverlayRequest
    {
        Widget* widget;
        int priority;
        bool served;
    };

    static Widget* FindIn(const WidgetContainer& container, int x, int y, std::uint32_t flags, int& localX,
                          int& localY);
    void Enter(Widget* widget);
    void Leave(Widget* widget);
    void DropHover();
    void ReleaseButtonsOn(Widget* widget, std::uint32_t mask);

    IApplication* m_application;
    Graphics* m_currentGraphics = nullptr;
    std::vector<OverlayRequest> m_overlayRequests;
    int m_lowestPendingPriority = INT_MAX;
    bool m_appFocused = true;
    Widget* m_focusWidget = nullptr;
    Widget* m_pressedWidget = nullptr;
    Widget* m_hoverWidget = nullptr;
    WidgetRect m_gameArea;
    WidgetRect m_mouseArea;
    bool m_pointerInside = false;
    int m_lastPointerX = 0;
    int m_lastPointerY = 0;
    std::uint32_t m_pressedButtons = 0;
    std::uint32_t m_heldButtons = 0;
    std::uint32_t m_defaultFlags = WIDGETFLAGS_DEFAULT;
    bool m_pointerHeld = false;
};

} // namespace Nimbo
