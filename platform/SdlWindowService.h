#pragma once
// The window service on SDL2: one video subsystem, windows by SDL id, translated events, a synthesised
// once-a-period WM_TIMER and WM_DISPLAYCHANGE when the desktop size changes.

#include "platform/SdlEventTranslator.h"
#include "platform/WindowService.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Nimbo::Platform {

class SdlWindowService : public IWindowService
{
public:
    using Clock = std::function<std::uint32_t()>;
    // The clock drives the synthesised timers; SDL's millisecond clock unless a test gives its own.
    explicit SdlWindowService(Clock clock = {});
    ~SdlWindowService() override;
    SdlWindowService(const SdlWindowService&) = delete;
    SdlWindowService& operator=(const SdlWindowService&) = delete;

    // False when no display can be opened; every query then answers its empty default.
    bool VideoAvailable();
    std::string LastError() const override { return lastError_; }

    WindowId Create(const std::wstring& title, int x, int y, int width, int height, WindowStyle style) override;
    void Destroy(WindowId window) override;
    void SetStyle(WindowId window, WindowStyle style) override;
    void SetFrame(WindowId window, int x, int y, int width, int height) override;
    void Show(WindowId window, int showCommand) override;
    void BringToFront(WindowId window) override;
    WindowPlacement GetPlacement(WindowId window) override;
    WinSize GetClientSize(WindowId window) override;
    WindowId GetActiveWindow() override;
    bool SetIcon(WindowId window, const std::string& icoPath) override;
    void SetTitle(WindowId window, const std::wstring& title) override;
    WinSize FrameSizeFor(int clientWidth, int clientHeight) override;
    WinRect GetWorkArea() override;
    WinSize GetDisplaySize() override;
    int GetDisplayDepth() override;
    void SetTimer(WindowId window, unsigned id, unsigned periodMs) override;
    void KillTimer(WindowId window, unsigned id) override;
    bool PeekMessage(WindowMessage& out) override;
    bool GetTouchInput(Win::LPARAM handle, std::vector<TouchInput>& out) override;
    void CloseTouchInput(Win::LPARAM handle) override;

private:
    struct Timer
    {
        WindowId window;
        unsigned id;
        unsigned period;
        std::uint32_t due;
    };
    struct Borders
    {
        int top = 0, left = 0, bottom = 0, right = 0;
    };

    void Pump();
    Borders FrameBorders(WindowId window);
    WinRect ClientRectOnScreen(WindowId window);

    Clock clock_;
    bool initialised_ = false;
    bool available_ = false;
    std::string lastError_;
    SdlEventTranslator translator_;
    std::deque<WindowMessage> queue_;
    bool pumped_ = false;
    std::vector<Timer> timers_;
    std::vector<WindowId> windows_;
    Borders knownBorders_;
    WinSize lastDisplay_;
    // Where the pointer stood on the screen when a window that had it was hidden, and that window: SDL puts the
    // pointer back at its place in a window whose style it changed, which moves it on the screen when the window
    // moved meanwhile; the window shown again puts it back here.
    struct PointerAtHide
    {
        WindowId window = 0;
        int x = 0, y = 0;
    };
    std::optional<PointerAtHide> pointerAtHide_;
};

} // namespace Nimbo::Platform
