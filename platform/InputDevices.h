#pragma once
// What the Windows-style input handler asks of the pointer hardware and the window system: mouse and touch
// presence, pointer capture, the window under the pointer, client geometry, warping the pointer and the points of
// a touch message. The real service sits on SDL2; tests use the fake.

#include "platform/WindowService.h"

#include <map>
#include <memory>
#include <vector>

namespace Nimbo::Platform {

struct WinPoint
{
    int x = 0, y = 0;
};

class InputDevices
{
public:
    virtual ~InputDevices() = default;

    virtual bool MousePresent() = 0;
    // A touch screen is attached and ready.
    virtual bool TouchPresent() = 0;
    virtual void SetCapture(WindowId window) = 0;
    // 0 when no window holds the capture.
    virtual WindowId GetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // The window the pointer is over, 0 when none of ours.
    virtual WindowId WindowUnderPointer() = 0;
    // The client area's top-left corner in screen coordinates.
    virtual WinPoint ClientOrigin(WindowId window) = 0;
    virtual WinSize ClientSize(WindowId window) = 0;
    // Moves the system pointer to a client position of the window.
    virtual void WarpPointer(WindowId window, int x, int y) = 0;
    virtual bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) = 0;
    virtual void CloseTouchInput(Win::LPARAM handle) = 0;
};

// Touch points come from the window service's event translator.
class SdlInputDevices final : public InputDevices
{
public:
    explicit SdlInputDevices(std::shared_ptr<IWindowService> windows) : windows_(std::move(windows)) {}

    bool MousePresent() override;
    bool TouchPresent() override;
    void SetCapture(WindowId window) override;
    WindowId GetCapture() override { return captured_; }
    void ReleaseCapture() override;
    WindowId WindowUnderPointer() override;
    WinPoint ClientOrigin(WindowId window) override;
    WinSize ClientSize(WindowId window) override;
    void WarpPointer(WindowId window, int x, int y) override;
    bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) override;
    void CloseTouchInput(Win::LPARAM handle) override;

private:
    std::shared_ptr<IWindowService> windows_;
    WindowId captured_ = 0;
};

class FakeInputDevices final : public InputDevices
{
public:
    bool MousePresent() override { return mouse; }
    bool TouchPresent() override { return touch; }
    void SetCapture(WindowId window) override
    {
        captured = window;
        ++captureCalls;
    }
    WindowId GetCapture() override { return captured; }
    void ReleaseCapture() override
    {
        captured = 0;
        ++releaseCalls;
    }
    WindowId WindowUnderPointer() override { return under; }
    WinPoint ClientOrigin(WindowId) override { return origin; }
    WinSize ClientSize(WindowId) override { return client; }
    void WarpPointer(WindowId window, int x, int y) override { warps.push_back({window, x, y}); }
    bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) override
    {
        auto it = touches.find(handle);
        if (it == touches.end())
            return false;
        out = it->second;
        return true;
    }
    void CloseTouchInput(Win::LPARAM handle) override { closed.push_back(handle); }

    struct Warp
    {
        WindowId window;
        int x, y;
    };

    bool mouse = true;
    bool touch = false;
    WindowId captured = 0;
    int captureCalls = 0;
    int releaseCalls = 0;
    WindowId under = 0;
    WinPoint origin;
    WinSize client{1024, 768};
    std::vector<Warp> warps;
    std::map<Win::LPARAM, std::vector<TouchInput>> touches;
    std::vector<Win::LPARAM> closed;
};

} // namespace Nimbo::Platform
