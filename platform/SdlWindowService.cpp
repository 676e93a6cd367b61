#include "platform/SdlWindowService.h"

#include "platform/DisplayWatch.h"
#include "platform/IcoFile.h"
#include "platform/ScreenSize.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Nimbo::Platform {

using namespace Nimbo::Win;

namespace {

constexpr std::streamsize kMaxIconBytes = 1 << 20;

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

SdlWindowService::SdlWindowService(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return SDL_GetTicks(); })),
      translator_([this](WindowId w) { return ClientRectOnScreen(w); })
{
}

SdlWindowService::~SdlWindowService()
{
    for (WindowId id : windows_)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            SDL_DestroyWindow(w);
    if (available_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowService::VideoAvailable()
{
    if (initialised_)
        return available_;
    initialised_ = true;
    // The window procedure alone decides whether a full-screen window minimises when it loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the window is a WM_CLOSE for the application to judge, not a request to quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    std::string error;
    available_ = StartDisplayVideo(error);
    if (!available_)
        lastError_ = "no display: " + error;
    else
        lastDisplay_ = GetDisplaySize();
    return available_;
}

SdlWindowService::Borders SdlWindowService::FrameBorders(WindowId window)
{
    if (SDL_Window* w = SDL_GetWindowFromID(window)) {
        Borders b;
        if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS) &&
            SDL_GetWindowBordersSize(w, &b.top, &b.left, &b.bottom, &b.right) == 0)
            knownBorders_ = b;
        else if (SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS)
            return Borders{};
    }
    return knownBorders_;
}

WinRect SdlWindowService::ClientRectOnScreen(WindowId window)
{
    WinRect r;
    if (SDL_Window* w = SDL_GetWindowFromID(window)) {
        int cw = 0, ch = 0;
        SDL_GetWindowPosition(w, &r.left, &r.top);
        SDL_GetWindowSize(w, &cw, &ch);
        r.right = r.left + cw;
        r.bottom = r.top + ch;
    }
    return r;
}

WindowId SdlWindowService::Create(const std::wstring& title, int x, int y, int width, int height, WindowStyle style)
{
    if (!VideoAvailable())
        return 0;
    const Borders b = style == WindowStyle::Framed ? knownBorders_ : Borders{};
    const int cw = std::max(1, width - b.left - b.right), ch = std::max(1, height - b.top - b.bottom);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (style == WindowStyle::Borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    const std::string utf8 = ToUtf8(title);
    // The window's pixel format is chosen with the window. Nothing is ever depth- or stencil-tested on it (render
    // targets that want depth bring their own), so it asks for neither: a depth buffer the size of the screen
    // would otherwise be made, and cleared, for nothing.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* w = SDL_CreateWindow(utf8.c_str(), x + b.left, y + b.top, cw, ch, flags);
    if (!w) {
        // A window without OpenGL still gives the null renderer a place to run.
        lastError_ = std::string("window creation failed: ") + SDL_GetError();
        w = SDL_CreateWindow(utf8.c_str(), x + b.left, y + b.top, cw, ch, flags & ~SDL_WINDOW_OPENGL);
        if (!w)
            return 0;
    }
    WatchDisplayOf(w);
    const WindowId id = SDL_GetWindowID(w);
    windows_.push_back(id);
    return id;
}

void SdlWindowService::Destroy(WindowId window)
{
    if (SDL_Window* w = SDL_GetWindowFromID(window))
        SDL_DestroyWindow(w);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
                  timers_.end());
}

void SdlWindowService::SetStyle(WindowId window, WindowStyle style)
{
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w)
        return;
    if (style == WindowStyle::Borderless) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        // Hidden windows keep their own size through the switch; give them the display's beforehand.
        // (Each change asks the display server and waits for its answer: one already in place is left.)
        const WinSize display = GetDisplaySize();
        int x = -1, y = -1, width = 0, height = 0;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &width, &height);
        if (x != 0 || y != 0)
            SDL_SetWindowPosition(w, 0, 0);
        if (width != std::max(1, display.width) || height != std::max(1, display.height))
            SDL_SetWindowSize(w, std::max(1, display.width), std::max(1, display.height));
        // Covers the display at the desktop's own mode: no video mode switch.
        if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            lastError_ = std::string("full screen refused: ") + SDL_GetError();
    } else {
        SDL_SetWindowFullscreen(w, 0);
        SDL_SetWindowBordered(w, SDL_TRUE);
    }
}

void SdlWindowService::SetFrame(WindowId window, int x, int y, int width, int height)
{
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w || (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
        return;
    const Borders b = FrameBorders(window);
    SDL_SetWindowSize(w, std::max(1, width - b.left - b.right), std::max(1, height - b.top - b.bottom));
    SDL_SetWindowPosition(w, x + b.left, y + b.top);
}

void SdlWindowService::Show(WindowId window, int showCommand)
{
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w)
        return;
    switch (showCommand) {
    case SW_HIDE:
        if (SDL_GetMouseFocus() == w) {
            // Taken from the window's place and the pointer's in it, which the events keep up to date (SDL's own
            // idea of the pointer on the screen is only refreshed by some kinds of motion).
            PointerAtHide at;
            at.window = window;
            int x = 0, y = 0, left = 0, top = 0;
            SDL_GetMouseState(&x, &y);
            SDL_GetWindowPosition(w, &left, &top);
            at.x = left + x;
            at.y = top + y;
            pointerAtHide_ = at;
        }
        SDL_HideWindow(w);
        return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SDL_MinimizeWindow(w);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(w);
        break;
    case SW_SHOWNORMAL:
        SDL_ShowWindow(w);
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(w);
        break;
    default:
        SDL_ShowWindow(w);
        break;
    }
    // Shown again after a hide that kept the pointer's place: the pointer goes back there, wherever the switch put it.
    if (pointerAtHide_ && pointerAtHide_->window == window)
        SDL_WarpMouseGlobal(pointerAtHide_->x, pointerAtHide_->y);
    pointerAtHide_.reset();
}

void SdlWindowService::BringToFront(WindowId window)
{
    if (SDL_Window* w = SDL_GetWindowFromID(window)) {
        SDL_RaiseWindow(w);
        // Without a window manager nobody else hands out the keyboard focus.
        SDL_SetWindowInputFocus(w);
    }
}

WindowPlacement SdlWindowService::GetPlacement(WindowId window)
{
    WindowPlacement p;
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w)
        return p;
    const Uint32 flags = SDL_GetWindowFlags(w);
    p.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    p.visible = (flags & SDL_WINDOW_SHOWN) != 0;
    const WinRect client = ClientRectOnScreen(window);
    const Borders b = FrameBorders(window);
    p.normal = {client.left - b.left, client.top - b.top, client.right + b.right, client.bottom + b.bottom};
    return p;
}

WinSize SdlWindowService::GetClientSize(WindowId window)
{
    WinSize s;
    if (SDL_Window* w = SDL_GetWindowFromID(window))
        SDL_GetWindowSize(w, &s.width, &s.height);
    return s;
}

WindowId SdlWindowService::GetActiveWindow()
{
    SDL_Window* w = available_ ? SDL_GetKeyboardFocus() : nullptr;
    return w ? SDL_GetWindowID(w) : 0;
}

void SdlWindowService::SetTitle(WindowId window, const std::wstring& title)
{
    if (SDL_Window* w = SDL_GetWindowFromID(window))
        SDL_SetWindowTitle(w, ToUtf8(title).c_str());
}

bool SdlWindowService::SetIcon(WindowId window, const std::string& icoPath)
{
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w)
        return false;
    std::ifstream file(icoPath, std::ios::binary);
    if (!file) {
        lastError_ = "cannot open icon " + icoPath;
        return false;
    }
    // Read as it comes: an icon is a few kilobytes, and a buffer of the limit's size would be made up front.
    std::vector<std::uint8_t> bytes;
    char chunk[16384];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > static_cast<std::size_t>(kMaxIconBytes)) {
            lastError_ = "icon too large: " + icoPath;
            return false;
        }
    }
    IcoImage image;
    std::string error;
    if (!DecodeIco(bytes, image, error)) {
        lastError_ = error + ": " + icoPath;
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        lastError_ = SDL_GetError();
        return false;
    }
    SDL_SetWindowIcon(w, surface);
    SDL_FreeSurface(surface);
    return true;
}

WinSize SdlWindowService::FrameSizeFor(int clientWidth, int clientHeight)
{
    return {clientWidth + knownBorders_.left + knownBorders_.right,
            clientHeight + knownBorders_.top + knownBorders_.bottom};
}

WinRect SdlWindowService::GetWorkArea()
{
    SDL_Rect r{0, 0, 0, 0};
    if (VideoAvailable() && SDL_GetDisplayUsableBounds(0, &r) != 0)
        SDL_GetDisplayBounds(0, &r);
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

WinSize SdlWindowService::GetDisplaySize()
{
    SDL_DisplayMode mode{};
    if (!VideoAvailable() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return {};
    return {mode.w, mode.h};
}

int SdlWindowService::GetDisplayDepth()
{
    SDL_DisplayMode mode{};
    if (!VideoAvailable() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

void SdlWindowService::SetTimer(WindowId window, unsigned id, unsigned periodMs)
{
    KillTimer(window, id);
    periodMs = std::max(periodMs, 1u);
    timers_.push_back({window, id, periodMs, clock_() + periodMs});
}

void SdlWindowService::KillTimer(WindowId window, unsigned id)
{
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; }),
                  timers_.end());
}

void SdlWindowService::Pump()
{
    if (!available_)
        return;
    std::vector<WindowMessage> messages;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        translator_.Translate(event, messages);
    queue_.insert(queue_.end(), messages.begin(), messages.end());

    // A late pass gets one WM_TIMER per timer, never a burst to catch up.
    const std::uint32_t now = clock_();
    for (Timer& t : timers_) {
        if (static_cast<std::int32_t>(now - t.due) >= 0) {
            queue_.push_back({t.window, WM_TIMER, t.id, 0, 0});
            t.due = now + t.period;
        }
    }
    // A query that failed (no size) is no change of display.
    const WinSize display = GetDisplaySize();
    if (display.width > 0 && display.height > 0 &&
        (display.width != lastDisplay_.width || display.height != lastDisplay_.height)) {
        lastDisplay_ = display;
        const WindowId target = windows_.empty() ? 0 : windows_.front();
        queue_.push_back({target, WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDisplayDepth()),
                          MakeLParam(display.width, display.height), 0});
    }
}

bool SdlWindowService::PeekMessage(WindowMessage& out)
{
    // One pump per drain, so a caller looping until false never spins on a busy event source.
    if (queue_.empty() && !pumped_) {
        Pump();
        pumped_ = true;
    }
    if (queue_.empty()) {
        pumped_ = false;
        return false;
    }
    out = queue_.front();
    queue_.pop_front();
    return true;
}

bool SdlWindowService::GetTouchInput(LPARAM handle, std::vector<TouchInput>& out)
{
    return translator_.GetTouchInput(handle, out);
}

void SdlWindowService::CloseTouchInput(LPARAM handle)
{
    translator_.CloseTouchInput(handle);
}

} // namespace Nimbo::Platform
