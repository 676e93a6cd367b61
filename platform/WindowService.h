#pragma once
// The one game window as the engine's main loop sees it: Windows-style messages out, a handful of window
// operations in. The real service sits on SDL2; tests use the recording fake.

#include "platform/WinDefs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Nimbo::Platform {

// 0 is "no window"; otherwise the SDL window id.
using WindowId = std::uint32_t;

struct WindowMessage
{
    WindowId window = 0;
    Win::UINT message = 0;
    Win::WPARAM wParam = 0;
    Win::LPARAM lParam = 0;
    // MOUSE_FROM_TOUCH_SIGNATURE on mouse messages synthesised from touch, else 0.
    std::uintptr_t extraInfo = 0;
};

struct WinRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct WinSize
{
    int width = 0, height = 0;
};

enum class WindowStyle
{
    Framed,    // caption, system menu and minimise box; not resizable
    Borderless // covers the whole display; no video mode switch
};

struct WindowPlacement
{
    bool minimised = false;
    bool visible = false;
    WinRect normal; // outer frame of the window in its normal (restored) state
};

// One touch point of a WM_TOUCH message, positions in hundredths of a screen pixel.
struct TouchInput
{
    long x = 0, y = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0; // TOUCHEVENTF_*
};

class IWindowService
{
public:
    virtual ~IWindowService() = default;

    // Creates a hidden window whose outer frame has the given position and size; 0 on failure.
    virtual WindowId Create(const std::wstring& title, int x, int y, int width, int height, WindowStyle style) = 0;
    virtual void Destroy(WindowId window) = 0;
    virtual void SetStyle(WindowId window, WindowStyle style) = 0;
    // Moves and sizes the outer frame.
    virtual void SetFrame(WindowId window, int x, int y, int width, int height) = 0;
    virtual void Show(WindowId window, int showCommand) = 0; // SW_*
    // Raises the window above the others and gives it the keyboard focus.
    virtual void BringToFront(WindowId window) = 0;
    virtual WindowPlacement GetPlacement(WindowId window) = 0;
    virtual WinSize GetClientSize(WindowId window) = 0;
    // The window that has the keyboard focus, 0 when none of ours has it.
    virtual WindowId GetActiveWindow() = 0;
    virtual bool SetIcon(WindowId window, const std::string& icoPath) = 0;
    virtual void SetTitle(WindowId window, const std::wstring& title) = 0;

    // Outer frame size of a framed window with the given client size.
    virtual WinSize FrameSizeFor(int clientWidth, int clientHeight) = 0;
    virtual WinRect GetWorkArea() = 0;
    virtual WinSize GetDisplaySize() = 0;
    virtual int GetDisplayDepth() = 0;

    // A WM_TIMER with this id every period until killed; only the latest timer per id counts.
    virtual void SetTimer(WindowId window, unsigned id, unsigned periodMs) = 0;
    virtual void KillTimer(WindowId window, unsigned id) = 0;

    // Takes the next pending message; false when none is waiting.
    virtual bool PeekMessage(WindowMessage& out) = 0;
    // The points of a WM_TOUCH message (its lParam); the handle is released by CloseTouchInput.
    virtual bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) = 0;
    virtual void CloseTouchInput(Win::LPARAM handle) = 0;

    // Why the last failed call failed, for the log.
    virtual std::string LastError() const = 0;
};

} // namespace Nimbo::Platform
