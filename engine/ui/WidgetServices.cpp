/*
 * Forwards each request to its hook when one is set and otherwise gives a fixed answer or does
 * nothing, so callers need not test the hooks themselves.
 */
#include "engine/ui/WidgetServices.h"

namespace Nimbo {

ScreenLayout WidgetServices::DefaultScreenLayout() const
{
    if (defaultScreenLayout)
        return defaultScreenLayout();
    ScreenLayout layout;
    layout.outer = {0.0, 0.0, 1024.0, 768.0};
    layout.inner = layout.outer;
    return layout;
}

void WidgetServices::ApplyScreenLayout(const ScreenLayout& layout) const
{
    if (applyScreenLayout)
        applyScreenLayout(layout);
}

void WidgetServices::SetCursorIndex(int index) const
{
    if (setCursorIndex)
        setCursorIndex(index);
}

bool WidgetServices::IsKeyDown(int code) const
{
    return isKeyDown ? isKeyDown(code) : false;
}

void WidgetServices::ComputeScreenTransform(Widget* widget) const
{
    if (computeScreenTransform)
        computeScreenTransform(widget);
}

void WidgetServices::TrackPointer(float windowX, float windowY, float& virtualX, float& virtualY) const
{
    // Filled in before the hook runs, so the outputs hold the window position even when no hook is
    // set.
    virtualX = windowX;
    virtualY = windowY;
    if (trackPointer)
        trackPointer(windowX, windowY, virtualX, virtualY);
}

bool WidgetServices::IsTouchActive() const
{
    return isTouchActive ? isTouchActive() : false;
}

WidgetServices& GetWidgetServices()
{
    // Built on the first call; callers share it by reference, so a hook set through one call is
    // seen by the next.
    static WidgetServices services;
    return services;
}

} // namespace Nimbo
