#pragma once
// The part of the virtual screen a screen wants to see, in the form the zoom manager takes it.

namespace Nimbo {

struct LayoutRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

struct ScreenLayout
{
    // The view at full zoom.
    LayoutRect outer;
    // The normal view and the area its centre may pan over.
    LayoutRect inner;
};

} // namespace Nimbo
