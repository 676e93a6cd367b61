#pragma once
// A window service without a display: keeps the state a real window would have, records every call in order,
// and hands out the messages a test queues.

#include "platform/WindowService.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Nimbo::Platform {

class FakeWindowService : public IWindowService
{
public:
    struct Window
    {
        std::wstring title;
        WindowStyle style = WindowStyle::Framed;
        WinRect frame;
        bool visible = false;
        bool minimised = false;
        std::string icon;
    };

    // What the display looks like; tests change these before or during a run.
    WinSize display{1920, 1080};
    int depth = 32;
    WinRect workArea{0, 0, 1920, 1040};
    int borderLeft = 3, borderTop = 26, borderRight = 3, borderBottom = 3;
    // Whether showing or raising a window gives it the focus at once.
    bool focusFollowsShow = true;
    // Whether the focus a window loses when hidden and gains when shown is told as a display server tells it:
    // as messages that the next pass takes, after the call that caused them; the active window changes only
    // when they are taken.
    bool postsFocusChanges = false;
    bool failCreate = false;

    std::vector<std::string> calls;
    std::map<WindowId, Window> windows;
    std::deque<WindowMessage> queue;
    WindowId active = 0;
    std::map<std::pair<WindowId, unsigned>, unsigned> timers;
    std::map<Win::LPARAM, std::vector<TouchInput>> touches;

    void Post(WindowId window, Win::UINT message, Win::WPARAM wParam = 0, Win::LPARAM lParam = 0);
    // Every recorded call whose text starts with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    WindowId Create(const std::wstring& title, int x, int y, int width, int height, WindowStyle style) override;
    void Destroy(WindowId window) override;
    void SetStyle(WindowId window, WindowStyle style) override;
    void SetFrame(WindowId window, int x, int y, int width, int height) override;
    void Show(WindowId window, int showCommand) override;
    void BringToFront(WindowId window) override;
    WindowPlacement GetPlacement(WindowId window) override;
    WinSize GetClientSize(WindowId window) override;
    WindowId GetActiveWindow() override { return active; }
    bool SetIcon(WindowId window, const std::string& icoPath) override;
    void SetTitle(WindowId window, const std::wstring& title) override;
    WinSize FrameSizeFor(int clientWidth, int clientHeight) override;
    WinRect GetWorkArea() override { return workArea; }
    WinSize GetDisplaySize() override { return display; }
    int GetDisplayDepth() override { return depth; }
    void SetTimer(WindowId window, unsigned id, unsigned periodMs) override;
    void KillTimer(WindowId window, unsigned id) override;
    bool PeekMessage(WindowMessage& out) override;
    bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) override;
    void CloseTouchInput(Win::LPARAM handle) override { touches.erase(handle); }
    std::string LastError() const override { return failCreate ? "creation refused" : ""; }

private:
    // Gives the window the focus, telling of it when so asked.
    void Focus(WindowId window);

    WindowId nextId_ = 1;
    // Where the display server has put the focus, told or not (with postsFocusChanges).
    WindowId serverFocus_ = 0;
};

} // namespace Nimbo::Platform
