#pragma once
// What the widget tree, the screen stack and the input listener ask of the services around them: the zoom
// manager, the cursor manager, the input manager and the application's screen transform. The owner of those
// services fills the hooks at start-up; an unset hook falls back to the default noted beside it, so the tree also runs
// on its own (in tests, or before the services exist).

#include "engine/ui/ScreenLayout.h"

#include <functional>

namespace Nimbo {

class Widget;

struct WidgetServices
{
    // The zoom manager's default layout; unset: the whole 1024 x 768 virtual screen.
    std::function<ScreenLayout()> defaultScreenLayout;
    // The zoom manager's SetScreenLayout followed by Recompute; unset: nothing.
    std::function<void(const ScreenLayout&)> applyScreenLayout;
    // The cursor manager's cursor index (0 the arrow, 1 the hand); unset: nothing.
    std::function<void(int)> setCursorIndex;
    // The input manager's key table by virtual-key code; unset: no key is down.
    std::function<bool(int)> isKeyDown;
    // The zoom manager's TrackPointer followed by GetPointerPosition: a window position in, the virtual-screen
    // position out; unset: the position unchanged.
    std::function<void(float, float, float&, float&)> trackPointer;
    // The input manager's IsTouchActive; unset: false.
    std::function<bool()> isTouchActive;
    // The application's screen transform for a widget that draws with its own layout; unset: nothing.
    std::function<void(Widget*)> computeScreenTransform;

    ScreenLayout DefaultScreenLayout() const;
    void ApplyScreenLayout(const ScreenLayout& layout) const;
    void SetCursorIndex(int index) const;
    bool IsKeyDown(int code) const;
    void ComputeScreenTransform(Widget* widget) const;
    void TrackPointer(float windowX, float windowY, float& virtualX, float& virtualY) const;
    bool IsTouchActive() const;
};

// The one set of hooks, main thread only.
WidgetServices& GetWidgetServices();

} // namespace Nimbo
