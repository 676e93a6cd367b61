/*
 * Keeps a movable, zoomable view of a virtual screen and works out where it lands in the window.
 * SetScreenLayout fits a layout's inner and outer rectangles to the window and takes them as the
 * two ends of the zoom range. SetZoom and SetViewCenter then adjust size and centre, and Recompute
 * derives the view position, the destination, their clamped copies and the matrices. Call
 * Recompute after any such change, because the point conversions read its stored results.
 */
#include "engine/ui/ZoomManager.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {

namespace {

// Aspect ratios this close are not refitted; the finer check in Recompute evens out the remainder
// with thin bars.
constexpr float kFitTolerance = 0.01f;
constexpr double kLetterboxTolerance = 0.001;
constexpr double kClampTolerance = 0.001;

// Besides empty rectangles this rejects infinite and NaN sizes, which would spread through the
// divisions by width and height.
bool HasArea(const LayoutRect& r)
{
    return std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0.0 && r.height > 0.0;
}

// Cuts one axis of the view to 0..limit, and the destination in proportion; true when anything was cut.
bool ClampAxis(double position, double size, double limit, double perUnit, double& clampedPosition, double& clampedSize,
               double& destinationPosition, double& destinationSize)
{
    bool cut = false;
    const double excess = position + size - limit;
    if (excess > kClampTolerance) {
        clampedSize -= excess;
        destinationSize -= perUnit * excess;
        cut = true;
    }
    // For a view at -170.67, 1365.33 wide, with limit 1024 and a 1920-pixel destination, perUnit
    // is 1.40625. The right side loses 170.67 units, or 240 pixels, and the left side the same.
    // What remains is 0 to 1024, drawn 1440 pixels wide from x = 240.
    if (position < -kClampTolerance) {
        clampedPosition = 0.0;
        clampedSize -= -position;
        destinationPosition += perUnit * -position;
        destinationSize -= perUnit * -position;
        cut = true;
    }
    return cut;
}

} // namespace

void IZoomManager::Init()
{
    SetScreenLayout(GetDefaultScreenLayout());
    Recompute();
}

void IZoomManager::SetVirtualSize(int width, int height)
{
    m_virtualWidth = width;
    m_virtualHeight = height;
    // The pan limits open up to the whole virtual screen until the next SetScreenLayout narrows
    // them to its inner rectangle.
    m_panLeft = 0.0f;
    m_panTop = 0.0f;
    m_panRight = static_cast<float>(width);
    m_panBottom = static_cast<float>(height);
}

void IZoomManager::SetWindowSize(int width, int height, bool expandToWindow)
{
    if (width <= 0 || height <= 0) {
        NIMBO_LOG(LogWarning, "zoom: window size %d x %d ignored", width, height);
        return;
    }
    m_windowWidth = width;
    m_windowHeight = height;
    m_expandToWindow = expandToWindow;
    // Only marks the work: the next Recompute refits the stored layout and the destination.
    m_layoutDirty = true;
}

// Gives the rectangle the window's aspect ratio around the same middle, by cropping or, with
// m_expandToWindow, by growing. In a 1920 x 1080 window, 1024 x 768 is cropped to 1024 x 576 at y
// = 96, or grown to 1365.33 x 768 at x = -170.67.
LayoutRect IZoomManager::FitToWindow(const LayoutRect& r) const
{
    LayoutRect fitted = r;
    if (m_windowWidth <= 0 || m_windowHeight <= 0)
        return fitted;
    const float a = static_cast<float>(m_windowWidth) / static_cast<float>(m_windowHeight);
    const float q = static_cast<float>(r.width / r.height);
    if (!m_expandToWindow) {
        if (a > q + kFitTolerance) {
            fitted.height = r.width / a;
            fitted.y += (r.height - fitted.height) / 2.0;
        } else if (a < q - kFitTolerance) {
            fitted.width = a * r.height;
            fitted.x += (r.width - fitted.width) / 2.0;
        }
    } else {
        if (a > q + kFitTolerance) {
            fitted.width = r.height * a;
            fitted.x -= (fitted.width - r.width) / 2.0;
        } else if (a < q - kFitTolerance) {
            fitted.height = r.width / a;
            fitted.y -= (fitted.height - r.height) / 2.0;
        }
    }
    return fitted;
}

void IZoomManager::SetScreenLayout(const ScreenLayout& layout)
{
    if (!HasArea(layout.inner) || !HasArea(layout.outer)) {
        NIMBO_LOG(LogWarning, "zoom: a screen layout without area is ignored");
        return;
    }
    // Stored unfitted, so a later window size is applied to the original layout and not to an
    // already cropped one.
    m_storedLayout = layout;
    const LayoutRect inner = FitToWindow(layout.inner);
    // When expanding, both ends of the zoom range are the same, so zooming leaves the view size
    // unchanged.
    const LayoutRect outer = m_expandToWindow ? inner : FitToWindow(layout.outer);
    m_minimumView = inner;
    m_view = inner;
    m_maximumView = outer;
    // Panning is limited by the layout's own inner rectangle, not the fitted one, so a cropped
    // view can still move to the parts cut off.
    m_panLeft = static_cast<float>(layout.inner.x);
    m_panTop = static_cast<float>(layout.inner.y);
    m_panRight = static_cast<float>(layout.inner.x + layout.inner.width);
    m_panBottom = static_cast<float>(layout.inner.y + layout.inner.height);
    SetZoom(0.0);
    SetViewCenter(static_cast<float>(layout.inner.x + layout.inner.width / 2.0),
                  static_cast<float>(layout.inner.y + layout.inner.height / 2.0));
}

// Zoom 0 gives the minimum view and 1 the maximum, linearly between: widths of 800 and 1024 at
// zoom 0.5 give 912.
void IZoomManager::ComputeViewFromZoom()
{
    m_view.width = m_minimumView.width + (m_maximumView.width - m_minimumView.width) * m_zoom;
    m_view.height = m_minimumView.height + (m_maximumView.height - m_minimumView.height) * m_zoom;
    m_view.x = m_centerX - m_view.width / 2.0;
    m_view.y = m_centerY - m_view.height / 2.0;
}

void IZoomManager::SetZoom(double zoom)
{
    if (!std::isfinite(zoom))
        zoom = 0.0;
    m_zoom = std::min(1.0, std::max(0.0, zoom));
    ComputeViewFromZoom();
    // The view's size has changed, so the centre must be held to the pan limits again.
    SetViewCenter(m_centerX, m_centerY);
}

// Keeps the view inside the pan limits, or centres it on an axis where it is at least as large as
// they are. With limits 0 to 768 and a view 576 high, y stays within 288 to 480. Only the centre
// changes here; the view's corner follows in ComputeViewFromZoom.
void IZoomManager::SetViewCenter(float x, float y)
{
    const double halfWidth = m_view.width / 2.0;
    const double halfHeight = m_view.height / 2.0;
    if (m_panRight - m_panLeft <= m_view.width)
        x = (m_panLeft + m_panRight) / 2.0f;
    else
        x = static_cast<float>(std::min(std::max<double>(x, m_panLeft + halfWidth), m_panRight - halfWidth));
    if (m_panBottom - m_panTop <= m_view.height)
        y = (m_panTop + m_panBottom) / 2.0f;
    else
        y = static_cast<float>(std::min(std::max<double>(y, m_panTop + halfHeight), m_panBottom - halfHeight));
    m_centerX = x;
    m_centerY = y;
}

void IZoomManager::Recompute()
{
    // After a window size change this refit also sets the zoom back to 0 and the centre to the
    // middle of the layout.
    if (m_layoutDirty && HasArea(m_storedLayout.inner))
        SetScreenLayout(m_storedLayout);
    ComputeViewFromZoom();

    if (m_layoutDirty && m_windowWidth > 0 && m_windowHeight > 0 && HasArea(m_view)) {
        const double windowWidth = m_windowWidth;
        const double windowHeight = m_windowHeight;
        const double a = windowWidth / windowHeight;
        const double v = m_view.width / m_view.height;
        LayoutRect d{0.0, 0.0, windowWidth, windowHeight};
        // A window wider than the view gets bars left and right, a narrower one above and below.
        if (a > v + kLetterboxTolerance) {
            d.width = v * windowHeight;
        } else if (a < v - kLetterboxTolerance) {
            d.height = windowWidth / v;
        }
        d.x = (windowWidth - d.width) / 2.0;
        d.y = (windowHeight - d.height) / 2.0;
        m_destination = d;
        m_layoutDirty = false;
    }

    // Clamping works on copies; the full view and destination stay whole for the point
    // conversions.
    m_clampedView = m_view;
    m_clampedDestination = m_destination;
    m_clamped = false;
    if (HasArea(m_view)) {
        m_clamped |=
            ClampAxis(m_view.x, m_view.width, m_virtualWidth, m_destination.width / m_view.width, m_clampedView.x,
                      m_clampedView.width, m_clampedDestination.x, m_clampedDestination.width);
        m_clamped |=
            ClampAxis(m_view.y, m_view.height, m_virtualHeight, m_destination.height / m_view.height, m_clampedView.y,
                      m_clampedView.height, m_clampedDestination.y, m_clampedDestination.height);
    }
    m_output = m_clampedDestination;

    if (m_transformsEnabled && m_virtualWidth > 0 && m_virtualHeight > 0 && HasArea(m_view)) {
        m_viewTransform.MakeScale(static_cast<float>(m_view.width / m_virtualWidth),
                                  static_cast<float>(m_view.height / m_virtualHeight));
        m_viewTransform.Translate(static_cast<float>(m_view.x), static_cast<float>(m_view.y));
        // Inverted on a copy, so that m_viewTransform keeps the forward matrix.
        Matrix3 inverse = m_viewTransform;
        m_inverseViewTransform = inverse.Invert();
    }
}

void IZoomManager::TrackPointer(float windowX, float windowY)
{
    m_pointerWindow = {windowX, windowY};
    m_pointerView = WindowToView(windowX, windowY);
}

// Uses the unclamped pair, so points in the cut-off margins map outside the virtual screen. With
// the view at -170.67, 1365.33 wide, over 1920 pixels, x = 960 gives 512 and x = 0 gives -170.67.
// Without a destination the point comes back unchanged.
ZoomPoint IZoomManager::WindowToView(float x, float y) const
{
    if (!HasArea(m_destination))
        return {x, y};
    const float dx = static_cast<float>(m_destination.x);
    const float dy = static_cast<float>(m_destination.y);
    const float dw = static_cast<float>(m_destination.width);
    const float dh = static_cast<float>(m_destination.height);
    return {((x - dx) / dw) * static_cast<float>(m_view.width) + static_cast<float>(m_view.x),
            ((y - dy) / dh) * static_cast<float>(m_view.height) + static_cast<float>(m_view.y)};
}

// Goes through window pixels, then scales the clamped destination to the full virtual size. For a
// 1024 x 576 view at y = 96 on a 1024 x 768 virtual screen, y = 96 becomes 0 and y = 672 becomes
// 768.
ZoomPoint IZoomManager::ViewToVirtual(float x, float y) const
{
    if (!HasArea(m_view) || !HasArea(m_clampedDestination))
        return {x, y};
    const double windowX = (x - m_view.x) / m_view.width * m_destination.width + m_destination.x;
    const double windowY = (y - m_view.y) / m_view.height * m_destination.height + m_destination.y;
    return {static_cast<float>((windowX - m_clampedDestination.x) / m_clampedDestination.width * m_virtualWidth),
            static_cast<float>((windowY - m_clampedDestination.y) / m_clampedDestination.height * m_virtualHeight)};
}

void WinZoomManager::Init()
{
    // Must precede the base Init, whose Recompute builds the matrices only while transforms are
    // enabled.
    SetTransformsEnabled(true);
    IZoomManager::Init();
}

void WinZoomManager::GetVirtualSize(int& width, int& height) const
{
    width = 1024;
    height = 768;
}

ScreenLayout WinZoomManager::GetDefaultScreenLayout() const
{
    ScreenLayout layout;
    layout.outer = {0.0, 0.0, 1024.0, 768.0};
    // Equal rectangles leave the zoom no range until another layout is set.
    layout.inner = layout.outer;
    return layout;
}

} // namespace Nimbo
