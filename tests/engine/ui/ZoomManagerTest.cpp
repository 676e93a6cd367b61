/*
 * Checks how a window size, a layout and a zoom level become the rectangles and transforms that
 * WinZoomManager hands out. Coordinates pass through three spaces: window pixels, the view, and
 * the 1024x768 virtual screen. The tests change inputs through setters and call Recompute before
 * they compare a rectangle, with SizeFor giving a common starting state. Expected values are
 * worked out by hand, so a change to the fitting rules means new numbers here.
 */
#include "engine/ui/ZoomManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Rect
{
    double x, y, width, height;
};

// The tolerance of 0.01 covers expected values written with two decimals, such as 170.67 for
// 170.666...; a failed side is reported and the rest are still compared.
void ExpectRect(const Nimbo::LayoutRect& got, const Rect& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.width, want.width, 0.01) << what;
    EXPECT_NEAR(got.height, want.height, 0.01) << what;
}

// As the main loop sets it up for a window of the given size.
void SizeFor(Nimbo::WinZoomManager& zoom, int width, int height, bool expand)
{
    zoom.SetVirtualSize(1024, 768);
    zoom.SetViewCenter(512, 384);
    zoom.SetZoom(0);
    zoom.Init();
    zoom.SetWindowSize(width, height, expand);
    zoom.Recompute();
}

} // namespace

TEST(Zoom, WindowsAreFittedCroppedOrLetterboxed)
{
    struct Case
    {
        int width, height;
        bool expand;
        Rect view, clamped, destination;
    };
    // At 1920x1080 without expand the view keeps the width and crops the height: 1024 * 1080 /
    // 1920 = 576, starting at (768 - 576) / 2 = 96. With expand it keeps the height and widens to
    // 768 * 1920 / 1080 = 1365.33, starting at (1024 - 1365.33) / 2 = -170.67. Clamping cuts that
    // back to the virtual screen, which fills 1440 pixels of the window between bars of 240.
    const Case cases[] = {
        {1024, 768, false, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {2048, 1536, true, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 2048, 1536}},
        {1920, 1080, false, {0, 96, 1024, 576}, {0, 96, 1024, 576}, {0, 0, 1920, 1080}},
        {1920, 1080, true, {-170.67, 0, 1365.33, 768}, {0, 0, 1024, 768}, {240, 0, 1440, 1080}},
        {1280, 1024, false, {32, 0, 960, 768}, {32, 0, 960, 768}, {0, 0, 1280, 1024}},
        {1280, 1024, true, {0, -25.6, 1024, 819.2}, {0, 0, 1024, 768}, {0, 32, 1280, 960}},
        // Within 0.01 of the layout's aspect: no fitting; within 0.001 of the view's also no bars.
        {1030, 770, false, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {1.67, 0, 1026.67, 770}},
        {2049, 1536, false, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 2049, 1536}},
    };
    for (const Case& c : cases) {
        Nimbo::WinZoomManager zoom;
        SizeFor(zoom, c.width, c.height, c.expand);
        const std::string label =
            std::to_string(c.width) + "x" + std::to_string(c.height) + (c.expand ? " expand" : "");
        ExpectRect(zoom.GetViewRect(), c.view, (label + " view").c_str());
        ExpectRect(zoom.GetViewRectClamped(), c.clamped, (label + " clamped view").c_str());
        ExpectRect(zoom.GetDestinationRect(), c.destination, (label + " destination").c_str());
        ExpectRect(zoom.GetOutputRect(), c.destination, (label + " output").c_str());
    }
}

TEST(Zoom, PointersConvertBothWays)
{
    struct Case
    {
        int width, height;
        bool expand;
        float windowX, windowY;
        float viewX, viewY;       // WindowToView
        float virtualX, virtualY; // ViewToVirtual of the view point
    };
    // The point in the left bar: 100 is 140 pixels left of the picture's edge at 240, and 1024 /
    // 1440 view units per pixel make that -99.56. It is not clamped to 0.
    const Case cases[] = {
        {1024, 768, false, 100, 200, 100, 200, 100, 200},
        {1920, 1080, false, 960, 540, 512, 384, 512, 384},
        {1920, 1080, false, 0, 0, 0, 96, 0, 0},
        // Expanded: the bars left and right of the picture lie outside the virtual screen.
        {1920, 1080, true, 240, 0, 0, 0, 0, 0},
        {1920, 1080, true, 100, 540, -99.56f, 384, -99.56f, 384},
        {1920, 1080, true, 1680, 1080, 1024, 768, 1024, 768},
        {1280, 1024, true, 640, 32, 512, 0, 512, 0},
    };
    for (const Case& c : cases) {
        Nimbo::WinZoomManager zoom;
        SizeFor(zoom, c.width, c.height, c.expand);
        zoom.TrackPointer(c.windowX, c.windowY);
        const Nimbo::ZoomPoint view = zoom.GetPointerPosition();
        EXPECT_NEAR(view.x, c.viewX, 0.05) << c.width << " " << c.windowX;
        EXPECT_NEAR(view.y, c.viewY, 0.05) << c.width << " " << c.windowY;
        // Compared exactly, because the window position is to come back as it was given, without a
        // conversion.
        EXPECT_EQ(zoom.GetWindowPointerPosition().x, c.windowX);
        const Nimbo::ZoomPoint virt = zoom.ViewToVirtual(view.x, view.y);
        EXPECT_NEAR(virt.x, c.virtualX, 0.05) << c.width << " " << c.windowX;
        EXPECT_NEAR(virt.y, c.virtualY, 0.05) << c.width << " " << c.windowY;
    }
}

TEST(Zoom, ViewTransformMapsTheVirtualScreenOntoTheView)
{
    Nimbo::WinZoomManager zoom;
    SizeFor(zoom, 1920, 1080, false);
    // The cropped view is 576 high for 768 virtual units, so y is scaled by 0.75 and moved down by
    // 96: 768 becomes 672.
    const Nimbo::NimboVector2 corner = zoom.GetViewTransform().TransformPoint({1024, 768});
    EXPECT_NEAR(corner.x, 1024, 0.01);
    EXPECT_NEAR(corner.y, 96 + 576, 0.01);
    const Nimbo::NimboVector2 back = zoom.GetInverseViewTransform().TransformPoint({0, 96});
    EXPECT_NEAR(back.x, 0, 0.01);
    EXPECT_NEAR(back.y, 0, 0.01);
}

TEST(Zoom, LayoutsPanInsideTheirBoundsAndZoomOut)
{
    Nimbo::WinZoomManager zoom;
    SizeFor(zoom, 1024, 768, false);
    Nimbo::ScreenLayout layout;
    layout.outer = {0, 0, 1024, 768};
    layout.inner = {256, 192, 512, 384};
    zoom.SetScreenLayout(layout);
    zoom.Recompute();
    ExpectRect(zoom.GetViewRect(), {256, 192, 512, 384}, "inner view");
    // At zoom 0 the view is as large as the inner rectangle, which leaves no room to pan, so even
    // a far-off centre gives the same view.
    zoom.SetViewCenter(0, 10000); // clamped to the inner rectangle
    zoom.Recompute();
    ExpectRect(zoom.GetViewRect(), {256, 192, 512, 384}, "still inside");
    zoom.SetZoom(5); // clamped to 1: the outer rectangle
    // Read before Recompute: the limit applies as soon as the zoom is set.
    EXPECT_EQ(zoom.GetZoom(), 1.0);
    zoom.Recompute();
    ExpectRect(zoom.GetViewRect(), {0, 0, 1024, 768}, "zoomed out");
}

TEST(Zoom, SizesWithoutAreaAreIgnoredAndGiveNoNaN)
{
    Nimbo::WinZoomManager zoom;
    SizeFor(zoom, 1920, 1080, false);
    // Both refused sizes pass expand as true. If the flag were kept from either, the view would
    // widen to 1365.33 and the check below would fail.
    zoom.SetWindowSize(0, 1080, true);
    zoom.SetWindowSize(1920, -5, true);
    Nimbo::ScreenLayout empty;
    zoom.SetScreenLayout(empty);
    Nimbo::ScreenLayout flat;
    flat.outer = {0, 0, 1024, 0};
    flat.inner = flat.outer;
    zoom.SetScreenLayout(flat);
    // NaN compares false with both limits, so a plain clamp to 0..1 would let it through.
    zoom.SetZoom(std::nan(""));
    // Recomputed so that a bad value kept by one of the setters would show in the view.
    zoom.Recompute();
    ExpectRect(zoom.GetViewRect(), {0, 96, 1024, 576}, "unchanged");
    const Nimbo::ZoomPoint p = zoom.WindowToView(10, 10);
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));

    // Before any window size is known nothing divides by zero either.
    Nimbo::WinZoomManager fresh;
    fresh.Init();
    fresh.TrackPointer(5, 6);
    const Nimbo::ZoomPoint q = fresh.ViewToVirtual(fresh.GetPointerPosition().x, fresh.GetPointerPosition().y);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y));
}
