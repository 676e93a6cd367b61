/*
 * Simulates a window system in memory: windows live in a map, requests that change them are mostly
 * logged as text, and messages wait in a queue until PeekMessage takes them. Focus works in one of
 * two ways. Without postsFocusChanges it moves at once; with it, Show, BringToFront and Focus only
 * change serverFocus_ and post a message, and active follows when PeekMessage delivers that
 * message. Calls for an unknown window leave the stored windows unchanged.
 */
#include "platform/FakeWindowService.h"

namespace Nimbo::Platform {

using namespace Nimbo::Win;

void FakeWindowService::Post(WindowId window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.push_back({window, message, wParam, lParam, 0});
}

// Matches plain text from the start of each entry, so "SetTimer 1" also finds "SetTimer 10 50".
std::vector<std::string> FakeWindowService::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

WindowId FakeWindowService::Create(const std::wstring& title, int x, int y, int width, int height, WindowStyle style)
{
    calls.push_back("Create " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + (style == WindowStyle::Framed ? " framed" : " borderless"));
    // The attempt is already logged, but a failed one uses up no id and stores no window.
    if (failCreate)
        return 0;
    const WindowId id = nextId_++;
    Window& w = windows[id];
    w.title = title;
    w.style = style;
    // The frame is kept as edges, not as a size: 640x480 at 10,20 becomes {10, 20, 650, 500}.
    w.frame = {x, y, x + width, y + height};
    return id;
}

void FakeWindowService::Destroy(WindowId window)
{
    calls.push_back("Destroy");
    windows.erase(window);
    if (active == window)
        active = 0;
}

void FakeWindowService::SetStyle(WindowId window, WindowStyle style)
{
    calls.push_back(style == WindowStyle::Framed ? "SetStyle framed" : "SetStyle borderless");
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    it->second.style = style;
    // A borderless window takes the whole display. Going back to framed keeps that frame until
    // SetFrame gives a new one.
    if (style == WindowStyle::Borderless)
        it->second.frame = {0, 0, display.width, display.height};
}

void FakeWindowService::SetFrame(WindowId window, int x, int y, int width, int height)
{
    calls.push_back("SetFrame " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                    std::to_string(height));
    auto it = windows.find(window);
    // Ignored for a borderless window, so when leaving full screen SetStyle must come before
    // SetFrame or the new frame is lost.
    if (it != windows.end() && it->second.style == WindowStyle::Framed)
        it->second.frame = {x, y, x + width, y + height};
}

void FakeWindowService::Show(WindowId window, int showCommand)
{
    calls.push_back("Show " + std::to_string(showCommand));
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    Window& w = it->second;
    switch (showCommand) {
    case SW_HIDE:
        w.visible = false;
        // Hiding takes the focus away only from the window that has it. The active window changes
        // later, when the posted WM_ACTIVATEAPP is read.
        if (postsFocusChanges && serverFocus_ == window) {
            serverFocus_ = 0;
            Post(window, WM_ACTIVATEAPP, 0);
            Post(window, WM_KILLFOCUS);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w.minimised = true;
        break;
    // Shows the window without giving it the focus, unlike SW_SHOWNORMAL below.
    case SW_RESTORE:
        w.minimised = false;
        w.visible = true;
        break;
    case SW_SHOWNORMAL:
        w.minimised = false;
        w.visible = true;
        if (focusFollowsShow)
            Focus(window);
        break;
    default:
        w.visible = true;
        break;
    }
}

void FakeWindowService::BringToFront(WindowId window)
{
    calls.push_back("BringToFront");
    if (focusFollowsShow && windows.count(window))
        Focus(window);
}

void FakeWindowService::Focus(WindowId window)
{
    if (!postsFocusChanges) {
        active = window;
    } else if (serverFocus_ != window) {
        serverFocus_ = window;
        Post(window, WM_ACTIVATEAPP, 1);
    }
}

WindowPlacement FakeWindowService::GetPlacement(WindowId window)
{
    WindowPlacement p;
    auto it = windows.find(window);
    if (it != windows.end()) {
        p.minimised = it->second.minimised;
        p.visible = it->second.visible;
        // Show never alters the frame, so a minimised window still reports the frame it had
        // before.
        p.normal = it->second.frame;
    }
    return p;
}

WinSize FakeWindowService::GetClientSize(WindowId window)
{
    auto it = windows.find(window);
    if (it == windows.end())
        return {};
    const WinRect& f = it->second.frame;
    if (it->second.style == WindowStyle::Borderless)
        return {f.Width(), f.Height()};
    // With borders of 8 left, right and bottom and 30 on top, an 816x638 frame has an 800x600
    // client area. FrameSizeFor does the reverse sum.
    return {f.Width() - borderLeft - borderRight, f.Height() - borderTop - borderBottom};
}

// The path is only recorded; the icon file is not opened.
bool FakeWindowService::SetIcon(WindowId window, const std::string& icoPath)
{
    calls.push_back("SetIcon " + icoPath);
    auto it = windows.find(window);
    if (it == windows.end())
        return false;
    it->second.icon = icoPath;
    return true;
}

void FakeWindowService::SetTitle(WindowId window, const std::wstring& title)
{
    calls.push_back("SetTitle");
    if (auto it = windows.find(window); it != windows.end())
        it->second.title = title;
}

WinSize FakeWindowService::FrameSizeFor(int clientWidth, int clientHeight)
{
    return {clientWidth + borderLeft + borderRight, clientHeight + borderTop + borderBottom};
}

void FakeWindowService::SetTimer(WindowId window, unsigned id, unsigned periodMs)
{
    calls.push_back("SetTimer " + std::to_string(id) + " " + std::to_string(periodMs));
    // Keyed by window and id, so setting the same timer again replaces its period. No timer
    // message is posted from here; a test posts its own.
    timers[{window, id}] = periodMs;
}

void FakeWindowService::KillTimer(WindowId window, unsigned id)
{
    timers.erase({window, id});
}

bool FakeWindowService::PeekMessage(WindowMessage& out)
{
    if (queue.empty())
        return false;
    out = queue.front();
    queue.pop_front();
    // A deactivation clears active only if it names the active window. When window 2 was activated
    // first and the message for window 1 losing focus arrives late, window 2 stays active.
    if (postsFocusChanges && out.message == WM_ACTIVATEAPP)
        active = out.wParam ? out.window : (active == out.window ? 0 : active);
    return true;
}

// The entry stays after reading, so the same handle can be read again. For an unknown handle the
// output is left untouched.
bool FakeWindowService::GetTouchInput(LPARAM handle, std::vector<TouchInput>& out)
{
    auto it = touches.find(handle);
    if (it == touches.end())
        return false;
    out = it->second;
    return true;
}

} // namespace Nimbo::Platform
