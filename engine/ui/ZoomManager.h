#pragma once
// Maps the virtual screen, in which every screen is laid out, onto the window's client area and pointer positions
// back. A screen's layout is fitted to the window aspect (cropped or expanded), kept inside the virtual screen and
// letterboxed; the application copies the frame from the clamped view to the destination rectangle.

#include "engine/core/Matrix3.h"
#include "engine/ui/InputListenerInterface.h"
#include "engine/ui/ScreenLayout.h"

#include <cstdint>

namespace Nimbo {

struct ZoomPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

class IZoomManager
{
public:
    IZoomManager() = default;
    IZoomManager(const IZoomManager&) = delete;
    IZoomManager& operator=(const IZoomManager&) = delete;
    virtual ~IZoomManager() = default;

    virtual void Init();
    virtual void Shutdown() {}
    virtual void GetVirtualSize(int& width, int& height) const = 0;
    virtual ScreenLayout GetDefaultScreenLayout() const = 0;

    void SetVirtualSize(int width, int height);
    // Sizes that are not positive are ignored: there is nothing to map onto.
    void SetWindowSize(int width, int height, bool expandToWindow);
    // A layout whose rectangles have no area is ignored.
    void SetScreenLayout(const ScreenLayout& layout);
    void Recompute();
    void SetZoom(double zoom);
    void SetViewCenter(float x, float y);
    double GetZoom() const { return m_zoom; }
    ZoomPoint GetViewCenter() const { return {m_centerX, m_centerY}; }

    void TrackPointer(float windowX, float windowY);
    ZoomPoint GetPointerPosition() const { return m_pointerView; }
    ZoomPoint GetWindowPointerPosition() const { return m_pointerWindow; }
    ZoomPoint WindowToView(float x, float y) const;
    ZoomPoint ViewToVirtual(float x, float y) const;

    LayoutRect GetViewRectClamped() const { return m_clampedView; }
    LayoutRect GetDestinationRect() const { return m_clamped ? m_clampedDestination : m_destination; }
    LayoutRect GetOutputRect() const { return m_output; }
    LayoutRect GetViewRect() const { return m_view; }
    const Matrix3& GetViewTransform() const { return m_viewTransform; }
    const Matrix3& GetInverseViewTransform() const { return m_inverseViewTransform; }
    void StepZoomAnimation(float /*frameTime*/) {}

    void SetTransformsEnabled(bool enabled) { m_transformsEnabled = enabled; }
    bool IsClamped() const { return m_clamped; }

protected:
    // Fits r to the window aspect, keeping its centre.
    LayoutRect FitToWindow(const LayoutRect& r) const;
    void ComputeViewFromZoom();

    std::int32_t m_virtualWidth = -1;
    std::int32_t m_virtualHeight = -1;
    std::int32_t m_windowWidth = -1;
    std::int32_t m_windowHeight = -1;
    bool m_layoutDirty = true;
    float m_panLeft = 0.0f;
    float m_panTop = 0.0f;
    float m_panRight = 0.0f;
    float m_panBottom = 0.0f;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    double m_zoom = 1.0;
    LayoutRect m_minimumView{0, 0, -1, -1};
    LayoutRect m_maximumView{0, 0, -1, -1};
    LayoutRect m_view{0, 0, -1, -1};
    LayoutRect m_clampedView{0, 0, -1, -1};
    LayoutRect m_destination{0, 0, -1, -1};
    bool m_clamped = false;
    LayoutRect m_clampedDestination{0, 0, -1, -1};
    LayoutRect m_output{0, 0, 0, 0};
    ZoomPoint m_pointerWindow;
    ZoomPoint m_pointerView;
    bool m_transformsEnabled = false;
    Matrix3 m_viewTransform;
    Matrix3 m_inverseViewTransform;
    ScreenLayout m_storedLayout;
    bool m_expandToWindow = false;
};

// The zoom manager of the game window: a 1024 x 768 virtual screen shown whole by default.
class WinZoomManager : public IZoomManager
{
public:
    void Init() override;
    void GetVirtualSize(int& width, int& height) const override;
    ScreenLayout GetDefaultScreenLayout() const override;
};

// Registered by the main loop; it reacts to nothing.
class WinZoomInputListener : public InputListenerInterface
{
public:
    explicit WinZoomInputListener(IZoomManager* zoom) : m_zoom(zoom) {}
    IZoomManager* GetZoomManager() const { return m_zoom; }

private:
    IZoomManager* m_zoom = nullptr;
};

} // namespace Nimbo
