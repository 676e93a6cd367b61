#pragma once
// The main loop: owns the one game window, keeps it windowed or full screen, allows one running copy per user,
// defers window events to the start of a pass and runs update and draw while the window is active.

#include "engine/core/IMainLoop.h"
#include "engine/core/MainLoopServices.h"
#include "platform/SingleInstance.h"
#include "platform/WindowService.h"

#include <deque>
#include <functional>
#include <memory>

namespace Nimbo {

class WinMainLoop : public IMainLoop
{
public:
    // The number the window procedure knows the single-instance notice by.
    static constexpr Win::UINT kNotifyMessage = 0xC0DE;
    static constexpr unsigned kTimerId = 100;

    WinMainLoop(std::shared_ptr<MainLoopServices> services, std::shared_ptr<Platform::IWindowService> window,
                std::shared_ptr<Platform::ISingleInstance> instance);
    ~WinMainLoop() override;
    WinMainLoop(const WinMainLoop&) = delete;
    WinMainLoop& operator=(const WinMainLoop&) = delete;

    MainLoopStart Init() override;
    void Run(int flag, char** argv) override;
    void Shutdown() override;
    bool IsFullScreen() override { return !windowed_; }
    void SnapshotBackBuffer() override {}

    void SetWindowed(bool windowed);
    // Makes the window (with the given title) or places the one there for the current mode.
    void PlaceWindow(const std::wstring& title);
    // True when the display cannot hold the framed window; false when its size could not be read (logged).
    bool CannotRunWindowed();
    // The window service's work area, or the whole desktop when it could not be read (logged).
    Platform::WinRect WorkArea();
    void RegisterWindowClass();
    bool InitRenderer();
    // Starts the renderer on the window just made, before it is first shown; once only.
    void StartRendererOnNewWindow();
    void ShowMainWindow();
    // Remembers that the window was just placed (see placedFocusPending_).
    void NotePlaced();
    // After a pass that took the messages of a placing as its own: once the window has its focus back, or the
    // focus has stayed away too long for a placing, the application is told the state they left.
    void SettlePlacedFocus(bool activeBefore);
    void NotifyRunningInstance();
    void RestoreOnNotify(Win::WPARAM wParam);

    // The window procedure; reaches the loop through the one process-wide instance.
    static Win::LRESULT WindowProc(Platform::WindowId window, Win::UINT message, Win::WPARAM wParam,
                                   Win::LPARAM lParam);
    // Handles the deferred events, all of them or only the oldest; true when some remain.
    bool ProcessWindowEvents(bool oneOnly);
    bool RunPass();
    void UpdateCursor(float seconds);
    void SnapshotIfDue();

    void SetSequelFlag() override;
    bool GetSequelFlag() override;
    void ClearSequelFlag() override;
    void ShowNewsletterSignup() override;
    bool IsNewsletterSignupShown() override;
    void ClearNewsletterFlag() override;
    void SetPlatformFlag() override;
    bool GetPlatformFlag() override;
    void ClearPlatformFlag() override;
    void RefreshTopScreen() override;
    // Handled here: the top screen refreshes its active state.
    bool RequestRating() override;
    bool IsMoreGamesEnabled() override { return true; }
    int GetUsedMemory() override { return 0; }
    int GetFreeMemory() override { return 0; }
    bool GetPlatformText(const std::string&, std::wstring&) override { return false; }
    bool SignInAccount(std::function<void(bool)> callback) override;

    // State the tests and the platform object look at.
    Platform::WindowId GetWindow() const { return window_; }
    bool IsActiveWindow() const { return active_; }
    bool IsMinimisedNow() const { return minimisedNow_; }
    bool IsFullScreenOnly() const { return fullScreenOnly_; }
    int GetPreferredX() const { return preferredX_; }
    int GetPreferredY() const { return preferredY_; }
    int GetDesktopWidth() const { return desktopWidth_; }
    int GetDesktopHeight() const { return desktopHeight_; }
    const std::deque<Platform::WindowMessage>& GetDeferredEvents() const { return deferred_; }

private:
    Win::LRESULT HandleMessage(Platform::WindowId window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);
    Win::LRESULT DefaultHandling(Platform::WindowId window, Win::UINT message, Win::WPARAM wParam);
    void Defer(Platform::WindowId window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);
    void HandleDisplayChange(Win::WPARAM wParam, Win::LPARAM lParam);
    void ApplyWindowSize();
    void Dispatch(const Platform::WindowMessage& message);

    std::shared_ptr<MainLoopServices> services_;
    std::shared_ptr<Platform::IWindowService> windowService_;
    std::shared_ptr<Platform::ISingleInstance> instance_;

    Platform::WindowId window_ = 0;
    bool snapshotEnabled_ = false;
    int desktopWidth_ = 0, desktopHeight_ = 0;
    int desktopDepth_ = 0;
    bool placing_ = false;
    // The window was hidden and shown again to be placed, and its focus has not been seen back since. The display
    // server tells of the focus lost and found on the way only when a later pass takes its messages, after the
    // placing is over: those passes still take them as part of the placing (see RunPass).
    bool placedFocusPending_ = false;
    std::uint32_t placedAt_ = 0;
    // The renderer was started on the new window, before the window was first shown.
    bool rendererStarted_ = false;
    // Called once the window is made and its renderer started, before it is first shown.
    std::function<void()> windowMade_;
    bool active_ = true;
    bool windowed_ = false;
    bool minimisedReported_ = false;
    bool minimisedNow_ = false;
    bool fullScreenOnly_ = false;
    int preferredX_ = -1, preferredY_ = -1;
    Win::UINT notifyMessage_ = 0;
    bool instanceHeld_ = false;
    bool secondInstance_ = false;
    bool settingsRead_ = false;
    IconResource icon_;
    std::deque<Platform::WindowMessage> deferred_;
    std::shared_ptr<IApplication> application_;
};

} // namespace Nimbo
