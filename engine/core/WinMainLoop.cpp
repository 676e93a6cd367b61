#include "engine/core/WinMainLoop.h"

#include "Renderer/DrawChange.h"
#include "engine/core/Log.h"
#include "engine/core/OsData.h"
#include "platform/MessageExtraInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

namespace Nimbo {

using namespace Nimbo::Win;
using Platform::WindowId;
using Platform::WindowMessage;
using Platform::WindowStyle;

namespace {

WinMainLoop* g_mainLoop = nullptr;
std::uint32_t g_lastActivateTick = 0;
// Whether g_lastActivateTick holds a message's tick: 0 is a tick like any other, which the clock passes every 49.7
// days, so a first deactivation then is not taken for one that closely follows an activation.
bool g_activateSeen = false;
std::uint32_t g_lastSnapshotTick = 0;
bool g_sequelFlag = false;
bool g_newsletterFlag = false;
bool g_platformFlag = false;

// A quick deactivation right after an activation means the device was lost in a mode switch.
constexpr std::uint32_t kQuickReactivationMs = 5;
constexpr std::uint32_t kSnapshotIntervalMs = 15000;
// How long after a placing the loss of the focus is still taken as the placing's own, while the display server
// has not given the window its focus back.
constexpr std::uint32_t kPlacingFocusMs = 250;

bool IsDeferred(UINT m)
{
    return m == WM_MOVE || m == WM_SIZE || m == WM_CLOSE || m == WM_SYSCOLORCHANGE || m == WM_DISPLAYCHANGE ||
           m == WM_TIMER;
}

bool IsInput(UINT m)
{
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYUP ||
           m == WM_UNICHAR || (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL) || m == WM_TOUCH;
}

bool IsSnapshotKey(WPARAM key)
{
    switch (key) {
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return true;
    default:
        return false;
    }
}

// Our stand-in for the system's default window procedure: the window service already did what matters.
LRESULT DefWindowProc()
{
    return 0;
}

} // namespace

WinMainLoop::WinMainLoop(std::shared_ptr<MainLoopServices> services, std::shared_ptr<Platform::IWindowService> window,
                         std::shared_ptr<Platform::ISingleInstance> instance)
    : services_(std::move(services)), windowService_(std::move(window)), instance_(std::move(instance))
{
    g_mainLoop = this;
    g_lastActivateTick = 0;
    g_activateSeen = false;
    g_lastSnapshotTick = 0;
    g_sequelFlag = g_newsletterFlag = g_platformFlag = false;
}

WinMainLoop::~WinMainLoop()
{
    if (g_mainLoop == this)
        g_mainLoop = nullptr;
    if (instance_ && instanceHeld_)
        instance_->Release();
    if (window_ && windowService_)
        windowService_->Destroy(window_);
}

MainLoopStart WinMainLoop::Init()
{
    application_ = services_->GetApplication();
    if (!application_) {
        services_->LogWarning("main loop started without an application");
        return MainLoopStart::Failed;
    }
    IApplication& app = *application_;

    int screenMode = 0;
    if (services_->GetConfigInt("ScreenMode", screenMode))
        windowed_ = screenMode == 0;
    else
        windowed_ = !app.StartsFullScreen();
    if (!services_->GetConfigInt("PreferredX", preferredX_))
        preferredX_ = -1;
    if (!services_->GetConfigInt("PreferredY", preferredY_))
        preferredY_ = -1;
    settingsRead_ = true;

    // The window service opens the display first, so the OS services' size queries find it open.
    desktopDepth_ = windowService_->GetDisplayDepth();
    desktopWidth_ = services_->GetScreenWidth();
    desktopHeight_ = services_->GetScreenHeight();

    // One copy per user and product. A later copy asks the first to come forward and ends normally.
    const std::string name = "Notify" + app.GetProductName();
    notifyMessage_ = kNotifyMessage;
    switch (instance_ ? instance_->Acquire(name) : Platform::InstanceClaim::Unavailable) {
    case Platform::InstanceClaim::First:
        instanceHeld_ = true;
        break;
    case Platform::InstanceClaim::AlreadyRunning:
        if (app.AllowsInstanceNotify()) {
            // The log files are the running copy's.
            ReleaseLogFiles(false);
            NotifyRunningInstance();
            secondInstance_ = true;
            return MainLoopStart::SecondInstance;
        }
        break;
    case Platform::InstanceClaim::Unavailable:
        services_->LogWarning("running without the single-instance check: " +
                              (instance_ ? instance_->LastError() : std::string("no service")));
        break;
    }
    // This copy runs: the records so far start the log files.
    ReleaseLogFiles(true);

    RegisterWindowClass();
    fullScreenOnly_ = CannotRunWindowed();
    if (windowed_ && !fullScreenOnly_) {
        windowed_ = true;
        app.SetWindowedAllowed(true);
        app.SetToggleEnabled(true);
        app.SetFullScreenToggled(false);
    } else {
        windowed_ = false;
        app.SetWindowedAllowed(!fullScreenOnly_);
        app.SetToggleEnabled(true);
        app.SetFullScreenToggled(true);
    }

    // The data is made ready (the paks mounted, the texts read, the start-up pictures' decoding begun) on a
    // helper from the moment the window is made and its renderer started, while this thread shows the window:
    // the showing waits for the display server's answer (without a window manager, a tenth of a second). The
    // window is made with the title known before and takes the texts' title once they are read.
    const std::wstring firstTitle = app.GetTitle();
    {
        std::exception_ptr failure;
        const auto prepare = [&app, &failure] {
            try {
                app.PrepareData();
            } catch (...) {
                failure = std::current_exception();
            }
        };
        std::thread preparing;
        struct Joined
        {
            std::thread& thread;
            ~Joined()
            {
                if (thread.joinable())
                    thread.join();
            }
        } joined{preparing};
        windowMade_ = [&preparing, &prepare] {
            try {
                preparing = std::thread(prepare);
            } catch (const std::system_error&) {
                // No thread to be had: the data is prepared below, after the window, on this thread.
                NIMBO_LOG(LogWarning, "no thread for preparing the game's data: it is prepared after the window");
            }
        };
        PlaceWindow(firstTitle);
        windowMade_ = nullptr;
        if (preparing.joinable())
            preparing.join();
        else
            prepare();
        if (failure)
            std::rethrow_exception(failure);
    }
    if (window_) {
        const std::wstring title = app.GetTitle();
        if (title != firstTitle)
            windowService_->SetTitle(window_, title);
    }
    if (!window_) {
        // Without a window nothing could be shown or closed; end the run instead of spinning.
        services_->ShowMessage("The game window could not be opened.");
        return MainLoopStart::Failed;
    }
    if (!rendererStarted_)
        InitRenderer();
    if (services_->HasRenderer())
        services_->RendererSetVSync(true);

    const int width = app.GetWidth(), height = app.GetHeight();
    services_->ZoomSetVirtualSize(width, height);
    services_->ZoomSetViewCenter(width * 0.5f, height * 0.5f);
    services_->ZoomSetZoom(0);
    ApplyWindowSize();
    services_->ZoomInit();
    services_->AddZoomInputListener();

    services_->SetOwnerWindow(window_);
    if (window_)
        windowService_->BringToFront(window_);
    services_->SoundInit();

    // The application's start-up throws when the renderer cannot make its back render target.
    try {
        app.Init();
    } catch (const std::exception& e) {
        services_->LogWarning(std::string("application start-up failed: ") + e.what());
        services_->ShowMessage(e.what());
        return MainLoopStart::Failed;
    } catch (...) {
        services_->LogWarning("application start-up failed");
        services_->ShowMessage("application start-up failed");
        return MainLoopStart::Failed;
    }

    ShowMainWindow();
    // The repaint snapshot copies the last frame into a GDI bitmap; SDL redraws the GL surface instead.
    snapshotEnabled_ = false;
    return MainLoopStart::Ready;
}

void WinMainLoop::ApplyWindowSize()
{
    int width = 0, height = 0;
    if (windowed_) {
        services_->ZoomGetVirtualSize(width, height);
    } else {
        width = desktopWidth_;
        height = desktopHeight_;
    }
    services_->ZoomSetWindowSize(width, height, !windowed_);
    services_->RendererSetViewport(0, 0, width, height);
    if (services_->HasRenderer())
        services_->RendererSetFullScreen(!windowed_, width, height);
}

void WinMainLoop::NotifyRunningInstance()
{
    if (!application_ || !application_->AllowsInstanceNotify())
        return;
    if (!instance_->NotifyFirst())
        services_->LogWarning("could not reach the running copy: " + instance_->LastError());
}

void WinMainLoop::RestoreOnNotify(WPARAM wParam)
{
    if (wParam != 0 || !window_)
        return;
    if (windowService_->GetPlacement(window_).minimised)
        windowService_->Show(window_, SW_RESTORE);
    windowService_->BringToFront(window_);
}

void WinMainLoop::RegisterWindowClass()
{
    // There is no resource section to load numbered icons from; only an icon file can be used.
    icon_ = application_ ? application_->GetIconResource() : IconResource{};
}

bool WinMainLoop::CannotRunWindowed()
{
    if (!application_)
        return true;
    // A display whose size could not be read is no small display: the stored mode stands (forced to full screen,
    // a windowed game would also store full screen at its end).
    if (desktopWidth_ <= 0 || desktopHeight_ <= 0) {
        services_->LogWarning("the display's size could not be read; the window mode stays as stored");
        return false;
    }
    if (!(application_->GetWidth() < desktopWidth_ && application_->GetHeight() < desktopHeight_))
        return true;
    int width = 0, height = 0;
    services_->ZoomGetVirtualSize(width, height);
    const Platform::WinSize frame = windowService_->FrameSizeFor(width, height);
    const Platform::WinRect work = WorkArea();
    return !(frame.width < work.right && frame.height < work.bottom);
}

Platform::WinRect WinMainLoop::WorkArea()
{
    const Platform::WinRect work = windowService_->GetWorkArea();
    if (work.Width() > 0 && work.Height() > 0)
        return work;
    services_->LogWarning("the display's work area could not be read; the whole display is taken");
    return {0, 0, std::max(desktopWidth_, 0), std::max(desktopHeight_, 0)};
}

void WinMainLoop::PlaceWindow(const std::wstring& title)
{
    const bool created = window_ == 0;
    if (windowed_) {
        int width = 0, height = 0;
        services_->ZoomGetVirtualSize(width, height);
        const Platform::WinSize frame = windowService_->FrameSizeFor(width, height);
        const Platform::WinRect work = WorkArea();
        // Computed wide: a stored position near the integer limits must not overflow.
        long long x = 0, y = 0;
        if (work.Width() <= 0 || work.Height() <= 0) {
            // Nothing is known of the display: the top left corner.
        } else if (preferredX_ == -1) {
            x = work.left + (static_cast<long long>(work.Width()) - frame.width) / 2;
            y = work.top + static_cast<long long>((static_cast<double>(work.Height()) - frame.height) * 0.382);
        } else {
            x = std::max<long long>(preferredX_, work.left);
            y = std::max<long long>(preferredY_, work.top);
            if (x + frame.width >= work.right - 4LL)
                x = work.right - 4LL - frame.width;
            if (y + frame.height >= work.bottom - 4LL)
                y = work.bottom - 4LL - frame.height;
        }
        if (!window_) {
            window_ = windowService_->Create(title, static_cast<int>(x), static_cast<int>(y), frame.width, frame.height,
                                             WindowStyle::Framed);
            services_->SetOwnerWindow(window_);
            StartRendererOnNewWindow();
            if (windowMade_)
                windowMade_();
        } else {
            placing_ = true;
            windowService_->Show(window_, SW_HIDE);
            windowService_->SetStyle(window_, WindowStyle::Framed);
            windowService_->SetFrame(window_, static_cast<int>(x), static_cast<int>(y), frame.width, frame.height);
            windowService_->Show(window_, SW_SHOW);
            placing_ = false;
            NotePlaced();
        }
    } else {
        if (!window_) {
            // Made where it will stand, so that the style's switch below has nothing to move.
            window_ = windowService_->Create(title, 0, 0, services_->GetScreenWidth(), services_->GetScreenHeight(),
                                             WindowStyle::Borderless);
            services_->SetOwnerWindow(window_);
            StartRendererOnNewWindow();
            if (windowMade_)
                windowMade_();
        }
        placing_ = true;
        windowService_->Show(window_, SW_HIDE);
        windowService_->SetStyle(window_, WindowStyle::Borderless);
        windowService_->SetFrame(window_, 0, 0, services_->GetScreenWidth(), services_->GetScreenHeight());
        windowService_->Show(window_, SW_SHOW);
        placing_ = false;
        NotePlaced();
    }
    if (!window_) {
        services_->LogWarning("the game window could not be created: " + windowService_->LastError());
        return;
    }
    if (created && !icon_.path.empty() && !windowService_->SetIcon(window_, icon_.path))
        services_->LogWarning("window icon not set: " + windowService_->LastError());

    windowService_->Show(window_, SW_SHOWNORMAL);
    active_ = windowService_->GetActiveWindow() == window_;
    if (application_)
        application_->SetActive(active_);
    minimisedReported_ = minimisedNow_ = false;
    if (application_)
        application_->CallUserHook(!windowed_);
    windowService_->SetTimer(window_, kTimerId, 1000);
}

void WinMainLoop::SetWindowed(bool requested)
{
    const bool effective = fullScreenOnly_ ? false : requested;
    if (effective == windowed_)
        return;
    windowed_ = effective;
    if (windowed_) {
        ApplyWindowSize();
        PlaceWindow(application_ ? application_->GetTitle() : std::wstring());
    } else {
        PlaceWindow(application_ ? application_->GetTitle() : std::wstring());
        const int width = services_->GetScreenWidth(), height = services_->GetScreenHeight();
        if (width > 0 && height > 0) {
            desktopWidth_ = width;
            desktopHeight_ = height;
        } else {
            services_->LogWarning("the display's size could not be read; the last one known is kept");
        }
        ApplyWindowSize();
    }
    services_->ZoomRecompute();
    ShowMainWindow();
    services_->InputResetState();
}

// Showing a window waits for the display server (without a window manager, up to a tenth of a second for one to
// answer); a renderer started on the window before that gets its first frame's drawing ready meanwhile.
void WinMainLoop::StartRendererOnNewWindow()
{
    if (window_ && !rendererStarted_) {
        rendererStarted_ = true;
        if (InitRenderer())
            services_->RendererPrepareFirstFrame();
    }
}

bool WinMainLoop::InitRenderer()
{
    if (!services_->HasRenderer())
        return false;
    OsWinData data(window_);
    return services_->RendererInit(data, application_->GetWidth(), application_->GetHeight());
}

void WinMainLoop::ShowMainWindow()
{
    if (!window_)
        return;
    if (application_ && application_->ActivatesOnShow()) {
        windowService_->Show(window_, SW_SHOWNORMAL);
        windowService_->BringToFront(window_);
    } else {
        windowService_->Show(window_, SW_SHOWNOACTIVATE);
    }
}

LRESULT WinMainLoop::WindowProc(WindowId window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_mainLoop || !g_mainLoop->services_->GetApplication())
        return DefWindowProc();
    return g_mainLoop->HandleMessage(window, message, wParam, lParam);
}

void WinMainLoop::Defer(WindowId window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!deferred_.empty()) {
        const UINT last = deferred_.back().message;
        // Nothing is queued behind a close, and a burst of timer ticks is one tick.
        if (last == WM_CLOSE || (message == WM_TIMER && last == WM_TIMER))
            return;
    }
    deferred_.push_back({window, message, wParam, lParam, 0});
}

LRESULT WinMainLoop::HandleMessage(WindowId window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Input, and whatever else the window is told, may change what the screen shows.
    Nimbo::NoteDrawChange();
    auto app = services_->GetApplication();
    if (IsDeferred(message)) {
        Defer(window, message, wParam, lParam);
        if (message == WM_SIZE)
            minimisedNow_ = wParam == SIZE_MINIMIZED;
        if (message == WM_CLOSE)
            return -1; // the application decides; the window stays
        return DefaultHandling(window, message, wParam);
    }
    switch (message) {
    case WM_KILLFOCUS:
        // The focus a placing takes away comes back with it: nothing to minimise.
        if (!placing_ && services_->HasRenderer() && services_->RendererIsFullScreen())
            windowService_->Show(window_, SW_MINIMIZE);
        return DefaultHandling(window, message, wParam);
    case WM_ENABLE:
        active_ = wParam != 0;
        app->SetActive(active_);
        return DefaultHandling(window, message, wParam);
    case WM_PAINT:
        return 0;
    case WM_QUERYOPEN:
        return app->ActivatesOnShow() ? DefaultHandling(window, message, wParam) : 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ENDSESSION:
        // Said in the log, once: the game then ends as a quit does, and nothing else would tell the two apart.
        if (!app->IsQuitting())
            services_->LogWarning("The game ends: the system asked it to (a termination signal or the session ending)");
        app->RequestClose();
        return DefaultHandling(window, message, wParam);
    case WM_ACTIVATEAPP: {
        if (window != window_)
            return DefaultHandling(window, message, wParam);
        const std::uint32_t now = services_->GetTickMs();
        if (wParam == 0 && g_activateSeen && now - g_lastActivateTick < kQuickReactivationMs &&
            services_->HasRenderer())
            services_->RendererResetDevice();
        g_lastActivateTick = now;
        g_activateSeen = true;
        const bool active = wParam != 0;
        if (!placing_)
            app->SetActive(active);
        active_ = active;
        return DefaultHandling(window, message, wParam);
    }
    case WM_SETCURSOR:
        return 1;
    case WM_NCLBUTTONDOWN:
        return DefWindowProc();
    case WM_SYSCHAR: {
        const int lower = std::tolower(static_cast<int>(wParam & 0xFF));
        if ((wParam & ~WPARAM(0xFF)) == 0 && (lower == '\r' || lower == 'r'))
            return 0; // no beep for Alt+Enter and Alt+R
        return DefaultHandling(window, message, wParam);
    }
    case WM_SYSCOMMAND: {
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_MONITORPOWER) {
            if (app->WantsPowerNotices()) {
                if (lParam == -1)
                    SetSuspended(0);
                else if (lParam == 1 || lParam == 2)
                    SetSuspended(1);
            }
            return DefWindowProc();
        }
        if (command == SC_SCREENSAVE)
            return app->AllowsScreenSaver() ? DefWindowProc() : 0;
        return DefaultHandling(window, message, wParam);
    }
    default:
        break;
    }
    if (IsInput(message)) {
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && IsSnapshotKey(wParam))
            SnapshotIfDue();
        if (services_->InputHandleWindowMessage(message, lParam, wParam, window))
            return 1;
    }
    return DefaultHandling(window, message, wParam);
}

LRESULT WinMainLoop::DefaultHandling(WindowId window, UINT message, WPARAM wParam)
{
    if (message == notifyMessage_ && notifyMessage_ != 0 && window == window_) {
        RestoreOnNotify(wParam);
        return 0;
    }
    return DefWindowProc();
}

bool WinMainLoop::ProcessWindowEvents(bool oneOnly)
{
    while (!deferred_.empty()) {
        const WindowMessage event = deferred_.front();
        deferred_.pop_front();
        auto app = services_->GetApplication();
        const bool main = event.window == window_;
        switch (event.message) {
        case WM_SIZE:
            if (main) {
                const bool minimised = event.wParam == SIZE_MINIMIZED;
                if (minimised != minimisedReported_) {
                    minimisedReported_ = minimised;
                    if (app)
                        app->SetMinimized(minimised);
                }
            }
            break;
        case WM_MOVE:
            if (main && windowed_) {
                const Platform::WindowPlacement p = windowService_->GetPlacement(window_);
                if (p.visible && !p.minimised) {
                    preferredX_ = p.normal.left;
                    preferredY_ = p.normal.top;
                }
            }
            break;
        case WM_CLOSE:
            if (main) {
                services_->InputEndSuspend();
                if (app)
                    app->OnWindowClose();
            }
            break;
        case WM_DISPLAYCHANGE:
            HandleDisplayChange(event.wParam, event.lParam);
            break;
        case WM_TIMER:
            if (app)
                app->OnSecondTimer();
            break;
        default:
            break;
        }
        if (oneOnly)
            break;
    }
    return !deferred_.empty();
}

void WinMainLoop::HandleDisplayChange(WPARAM wParam, LPARAM lParam)
{
    const int width = LoWord(static_cast<std::uintptr_t>(lParam));
    const int height = HiWord(static_cast<std::uintptr_t>(lParam));
    if (width <= 0 || height <= 0) {
        // A display of no size is a query that failed, not a display to fit: nothing changes.
        services_->LogWarning("display change without a size ignored");
        return;
    }
    const bool changed = width != desktopWidth_ || height != desktopHeight_;
    desktopWidth_ = width;
    desktopHeight_ = height;
    desktopDepth_ = static_cast<int>(wParam);
    if (windowed_ || !changed)
        return;
    // Judge the new desktop, not the old one: go windowed only when the framed window fits it, and tell the
    // application, whose own mode query would otherwise switch straight back on the next pass.
    fullScreenOnly_ = CannotRunWindowed();
    if (!fullScreenOnly_) {
        SetWindowed(true);
    } else {
        PlaceWindow(application_ ? application_->GetTitle() : std::wstring()); // cover the new desktop
        ApplyWindowSize();
        services_->ZoomRecompute();
    }
    if (application_) {
        application_->SetWindowedAllowed(!fullScreenOnly_);
        application_->SetFullScreenToggled(!windowed_);
    }
}

void WinMainLoop::Dispatch(const WindowMessage& m)
{
    Platform::SetMessageExtraInfo(m.extraInfo);
    WindowProc(m.window, m.message, m.wParam, m.lParam);
    Platform::SetMessageExtraInfo(0);
}

bool WinMainLoop::RunPass()
{
    if (!application_)
        return false;
    // The focus changes of a placing reach the application only as the state they leave: an Alt+Enter in a
    // level would otherwise pause it, and the switch to full screen would minimise the window.
    const bool placed = placedFocusPending_;
    const bool activeBefore = active_;
    placing_ = placing_ || placed;
    WindowMessage message;
    while (windowService_->PeekMessage(message))
        Dispatch(message);
    if (placed)
        SettlePlacedFocus(activeBefore);
    if (instance_ && instanceHeld_ && instance_->TakeNotification())
        Dispatch({window_, notifyMessage_, 0, 0, 0});

    ProcessWindowEvents(false);
    if (suspended_ || !active_ || minimisedNow_) {
        services_->SleepMs(1);
        return true;
    }
    float frameTime = 0;
    if (application_->IsActive()) {
        services_->InputPoll();
        frameTime = application_->Update();
    }
    UpdateCursor(frameTime);
    application_->Draw();
    return true;
}

void WinMainLoop::NotePlaced()
{
    placedFocusPending_ = true;
    placedAt_ = services_->GetTickMs();
}

void WinMainLoop::SettlePlacedFocus(bool activeBefore)
{
    placing_ = false;
    const bool focused = windowService_->GetActiveWindow() == window_;
    if (!focused && services_->GetTickMs() - placedAt_ < kPlacingFocusMs) {
        // The focus is on its way back: the application goes on as it was told.
        active_ = activeBefore;
        return;
    }
    placedFocusPending_ = false;
    active_ = focused;
    if (active_ != activeBefore && application_)
        application_->SetActive(active_);
}

void WinMainLoop::Run(int /*flag*/, char** /*argv*/)
{
    if (!application_ || application_->IsQuitting())
        return;
    for (;;) {
        // Alt+Enter and the settings dialog change the application's wish; the window follows here.
        if (windowed_ && application_->WantsFullScreen())
            SetWindowed(false);
        if (!windowed_ && !application_->WantsFullScreen())
            SetWindowed(true);
        if (!RunPass())
            break;
        if (application_->IsQuitting())
            break;
    }
}

void WinMainLoop::Shutdown()
{
    if (instance_ && instanceHeld_) {
        instance_->Release();
        instanceHeld_ = false;
    }
    application_.reset();
    if (window_) {
        windowService_->KillTimer(window_, kTimerId);
        windowService_->Show(window_, SW_HIDE);
        windowService_->Destroy(window_);
        window_ = 0;
    }
    // Only settings that were read can be written back: a loop that never started (the arguments were refused)
    // or a second copy would overwrite the stored mode and position with defaults.
    if (settingsRead_ && !secondInstance_ && services_->HasConfiguration()) {
        services_->SetConfigInt("ScreenMode", windowed_ ? 0 : 1);
        services_->SetConfigInt("PreferredX", preferredX_);
        services_->SetConfigInt("PreferredY", preferredY_);
        services_->SaveConfig();
    }
}

void WinMainLoop::UpdateCursor(float seconds)
{
    services_->CursorTick(seconds);
}

void WinMainLoop::SnapshotIfDue()
{
    if (!snapshotEnabled_)
        return;
    const std::uint32_t now = services_->GetTickMs();
    if (application_ && application_->UsesBackBuffer() && now - g_lastSnapshotTick >= kSnapshotIntervalMs) {
        g_lastSnapshotTick = now;
        SnapshotBackBuffer();
    }
}

void WinMainLoop::SetSequelFlag()
{
    g_sequelFlag = true;
    RefreshTopScreen();
}
bool WinMainLoop::RequestRating()
{
    RefreshTopScreen();
    return true;
}
bool WinMainLoop::GetSequelFlag()
{
    return g_sequelFlag;
}
void WinMainLoop::ClearSequelFlag()
{
    g_sequelFlag = false;
    RefreshTopScreen();
}
void WinMainLoop::ShowNewsletterSignup()
{
    g_newsletterFlag = true;
    RefreshTopScreen();
}
bool WinMainLoop::IsNewsletterSignupShown()
{
    return g_newsletterFlag;
}
void WinMainLoop::ClearNewsletterFlag()
{
    g_newsletterFlag = false;
    RefreshTopScreen();
}
void WinMainLoop::SetPlatformFlag()
{
    g_platformFlag = true;
    RefreshTopScreen();
}
bool WinMainLoop::GetPlatformFlag()
{
    return g_platformFlag;
}
void WinMainLoop::ClearPlatformFlag()
{
    g_platformFlag = false;
    RefreshTopScreen();
}
void WinMainLoop::RefreshTopScreen()
{
    services_->RefreshTopScreen();
}

bool WinMainLoop::SignInAccount(std::function<void(bool)> /*callback*/)
{
    // No account service here: the callback is dropped uncalled.
    return false;
}

} // namespace Nimbo
