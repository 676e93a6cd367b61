/*
 * Runs the main loop through starts, passes, mode switches and shutdowns against fakes held in
 * memory, so that a test sets the display, the clock and the application's wishes and then reads
 * what the loop did. Messages reach the loop in two ways: straight into the window procedure, or
 * through the window service's queue, which the next pass empties. Many messages only queue a
 * deferred event, so their effect on the application shows after a pass. A test sets up the fakes
 * before it starts the loop, because the start already reads the settings and the display. The
 * last test uses a real SDL window instead.
 */
#include "engine/core/WinMainLoop.h"

#include "engine/core/OsData.h"
#include "platform/FakeSingleInstance.h"
#include "platform/FakeWindowService.h"
#include "platform/MessageExtraInfo.h"
#include "platform/SdlWindowService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <stdexcept>

using namespace Nimbo;
using namespace Nimbo::Win;
using Platform::FakeSingleInstance;
using Platform::FakeWindowService;
using Platform::InstanceClaim;
using Platform::WindowStyle;

namespace {

// Records what the main loop tells the application and answers as the engine base does.
class FakeApplication : public IApplication
{
public:
    // The loop sets these three through the setters below and reads them back as one answer from
    // WantsFullScreen, so the fake can disagree with the loop just as a real application could.
    bool windowedAllowed = false, toggleEnabled = false, fullScreenToggled = false;
    bool active = true, minimised = false, quitting = false;
    bool throwOnInit = false;
    int quitAfterDraws = 0; // 0: never
    // A close of the window and a request to end from the system are counted apart, since they
    // reach the application through different calls.
    int updates = 0, draws = 0, closes = 0, secondTicks = 0, closeRequests = 0;
    std::vector<std::string> calls;
    std::vector<bool> userHooks;
    // The whole history is kept because the current flag would hide a change that was undone
    // within the same run.
    std::vector<bool> minimisedCalls;
    std::vector<bool> activeCalls;
    IconResource icon;

    bool ParseArguments(int, char**) override { return true; }
    std::wstring title = L"Murkwell";
    std::wstring preparedTitle; // the title the texts give, once read; empty: the same
    void PrepareData() override
    {
        calls.push_back("PrepareData");
        // The title changes only here, so a test can tell the title known before the preparation
        // from the one known after it.
        if (!preparedTitle.empty())
            title = preparedTitle;
    }
    bool Init() override
    {
        calls.push_back("Init");
        // The text of this exception is what the loop is expected to show to the player.
        if (throwOnInit)
            throw std::runtime_error("create back render target failed");
        return true;
    }
    void Shutdown() override {}
    float Update() override
    {
        ++updates;
        return 0.016f;
    }
    void Draw() override
    {
        // The count runs over the whole life of the object and is matched exactly. A test that
        // runs the loop again must clear quitting and set a number above the present count; with 0
        // nothing matches, as the first draw already counts 1.
        if (++draws == quitAfterDraws)
            quitting = true;
    }
    void Quit() override { quitting = true; }
    // Only counts and does not quit, so a test can go on sending messages after a close has been
    // handled.
    void OnWindowClose() override { ++closes; }
    void RequestClose() override { ++closeRequests; }
    void OnSecondTimer() override { ++secondTicks; }
    bool IsQuitting() override { return quitting; }
    // Full screen is wanted until windowed mode is allowed. After that the toggle counts only
    // while it is enabled: allowed, enabled and toggled gives true, but allowed and toggled
    // without enabled gives false.
    bool WantsFullScreen() override { return !windowedAllowed || (toggleEnabled && fullScreenToggled); }
    bool IsActive() override { return active; }
    void SetActive(bool a) override
    {
        active = a;
        activeCalls.push_back(a);
    }
    void SetMinimized(bool m) override
    {
        minimised = m;
        minimisedCalls.push_back(m);
    }
    bool IsRunning() override { return active && !minimised; }
    bool AllowsScreenSaver() override { return false; }
    bool WantsPowerNotices() override { return false; }
    bool IsMouseInputIgnored() override { return false; }
    bool AllowsInstanceNotify() override { return true; }
    std::wstring GetTitle() override { return title; }
    // Gives the key itself as the text, widened character by character.
    std::wstring GetText(const std::string& key) override { return std::wstring(key.begin(), key.end()); }
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
    void CallUserHook(bool fullScreen) override { userHooks.push_back(fullScreen); }
    void SetToggleEnabled(bool e) override { toggleEnabled = e; }
    void SetWindowedAllowed(bool a) override { windowedAllowed = a; }
    void SetFullScreenToggled(bool t) override { fullScreenToggled = t; }
    bool ActivatesOnShow() override { return true; }
    void SetAppFlag(bool) override {}
    bool GetAppFlag() override { return true; }
    bool IsLoadingNow() override { return false; }
    std::string GetCompanyName() override { return "Tessmark"; }
    std::string GetProductName() override { return "Murkwell"; }
    std::string GetCodeName() override { return ""; }
    std::string GetDistributorProductId() override { return ""; }
    void ReleaseHiddenScreenGroups() override {}
    bool IsReleasingGroups() override { return false; }
    bool UsesBackBuffer() override { return true; }
    bool StartsFullScreen() override { return true; }
    IconResource GetIconResource() override { return icon; }
    std::shared_ptr<IZoomManager> CreateZoomManager() override { return nullptr; }
};

// The platform object's other services, with a settable clock and a settings map.
class FakeServices : public MainLoopServices
{
public:
    std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>();
    // Not owned. A test that replaces the window service must set this again, or the screen size
    // would be read from the old one.
    FakeWindowService* window = nullptr; // to follow the display size
    bool hasConfig = true, hasRenderer = true, rendererFullScreen = false, inputHandles = true;
    std::map<std::string, int> config;
    int saves = 0;
    // Moves only when a test adds to it, so gaps between messages are exact.
    std::uint32_t tick = 100000;
    std::vector<unsigned> sleeps;
    std::vector<std::string> messages, warnings;
    int resets = 0, inputResets = 0, endSuspends = 0, polls = 0, cursorTicks = 0, topScreenRefreshes = 0;
    int virtualWidth = 1024, virtualHeight = 768;
    int zoomWidth = 0, zoomHeight = 0;
    bool zoomFit = false;
    bool rendererInitialised = false;
    std::uint32_t rendererWindow = 0;
    int rendererStarts = 0;
    int showsBeforeRenderer = -1;    // the window's Show calls when the renderer started
    int showsBeforePreparation = -1; // and when it was asked to prepare its first frame
    std::vector<UINT> inputMessages;
    std::vector<std::uintptr_t> inputExtra;

    std::shared_ptr<IApplication> GetApplication() override { return app; }
    bool HasConfiguration() override { return hasConfig; }
    // On failure the value is left as it was, so the caller keeps its own default. Without a
    // configuration even stored keys are not found.
    bool GetConfigInt(const std::string& key, int& value) override
    {
        auto it = config.find(key);
        if (!hasConfig || it == config.end())
            return false;
        value = it->second;
        return true;
    }
    void SetConfigInt(const std::string& key, int value) override { config[key] = value; }
    void SaveConfig() override { ++saves; }
    std::uint32_t GetTickMs() override { return tick; }
    int screenWidth = 0, screenHeight = 0; // used when no fake window service gives the display
    int GetScreenWidth() override { return window ? window->display.width : screenWidth; }
    int GetScreenHeight() override { return window ? window->display.height : screenHeight; }
    void SetOwnerWindow(std::uint32_t) override {}
    // Records the wait without waiting and without moving the clock, so rules based on elapsed
    // time do not come due by sleeping.
    void SleepMs(unsigned ms) override
    {
        sleeps.push_back(ms);
        // A run whose passes only sleep would never reach the draws a test waits for: it ends instead.
        if (sleeps.size() % 1000 == 0)
            app->quitting = true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    // Looks for a part of the text, so a test does not depend on the full wording.
    bool Warned(const std::string& part) const
    {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& w) { return w.find(part) != std::string::npos; });
    }
    bool HasRenderer() override { return hasRenderer; }
    bool RendererInit(OsData& data, int, int) override
    {
        rendererInitialised = true;
        // The cast is to a reference, so it throws if the loop hands over platform data of another
        // kind.
        rendererWindow = dynamic_cast<const OsWinData&>(data).window;
        ++rendererStarts;
        // Counts the Show calls made so far; searching backwards from position 0 matches only at
        // the start of the string. A result of 0 proves that the renderer started while the window
        // was still hidden.
        if (window)
            showsBeforeRenderer =
                int(std::count_if(window->calls.begin(), window->calls.end(),
                                  [](const std::string& call) { return call.rfind("Show", 0) == 0; }));
        return true;
    }
    void RendererPrepareFirstFrame() override
    {
        // Counted only once the renderer has started. A preparation asked for too early leaves -1
        // and fails the check for 0.
        if (window && rendererInitialised)
            showsBeforePreparation =
                int(std::count_if(window->calls.begin(), window->calls.end(),
                                  [](const std::string& call) { return call.rfind("Show", 0) == 0; }));
    }
    void RendererSetVSync(bool) override {}
    void RendererSetViewport(int, int, int, int) override {}
    // Only keeps the flag, which the loop reads back through RendererIsFullScreen, so a test may
    // also set the field directly.
    void RendererSetFullScreen(bool fullScreen, int, int) override { rendererFullScreen = fullScreen; }
    bool RendererIsFullScreen() override { return rendererFullScreen; }
    void RendererResetDevice() override { ++resets; }
    int RendererBackendKind() override { return 0; }
    void ZoomSetVirtualSize(int w, int h) override
    {
        virtualWidth = w;
        virtualHeight = h;
    }
    void ZoomGetVirtualSize(int& w, int& h) override
    {
        w = virtualWidth;
        h = virtualHeight;
    }
    void ZoomSetViewCenter(float, float) override {}
    void ZoomSetZoom(float) override {}
    void ZoomSetWindowSize(int w, int h, bool fit) override
    {
        zoomWidth = w;
        zoomHeight = h;
        zoomFit = fit;
    }
    void ZoomInit() override {}
    void ZoomRecompute() override {}
    void AddZoomInputListener() override {}
    // The extra information is read during the call because it belongs to the message being
    // dispatched and is gone afterwards.
    bool InputHandleWindowMessage(UINT message, LPARAM, WPARAM, std::uint32_t) override
    {
        inputMessages.push_back(message);
        inputExtra.push_back(Platform::GetMessageExtraInfo());
        return inputHandles;
    }
    void InputPoll() override { ++polls; }
    void InputResetState() override { ++inputResets; }
    void InputEndSuspend() override { ++endSuspends; }
    void CursorTick(float) override { ++cursorTicks; }
    void SoundInit() override {}
    void RefreshTopScreen() override { ++topScreenRefreshes; }
};

// Holds one loop and the fakes it works on. The loop is declared last and so destroyed first,
// while the services' plain pointer to the window is still valid.
class WinMainLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { services->window = window.get(); }

    // Builds a new loop from whatever the three fakes are at this moment, so a test changes them
    // first. A loop left from an earlier start is destroyed after the new one is constructed and
    // before the new one's Init.
    MainLoopStart Start()
    {
        loop = std::make_unique<WinMainLoop>(services, window, instance);
        return loop->Init();
    }
    // Calls the window procedure at once, without the queue, as happens to a message that arrives
    // in the middle of a frame. It needs a started loop, since the window handle comes from it.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return WinMainLoop::WindowProc(loop->GetWindow(), message, wParam, lParam);
    }
    // Throws if the loop has no window, which ends the test with an error rather than reading a
    // wrong one.
    const FakeWindowService::Window& Win() { return window->windows.at(loop->GetWindow()); }

    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    std::shared_ptr<FakeWindowService> window = std::make_shared<FakeWindowService>();
    std::shared_ptr<FakeSingleInstance> instance = std::make_shared<FakeSingleInstance>();
    std::unique_ptr<WinMainLoop> loop;
};

} // namespace

// Checks the choice of the first mode and that everyone is told the same: window, application,
// zoom, renderer and user hook must agree.
TEST_F(WinMainLoopTest, StartsInTheStoredModeUnlessTheDisplayCannotHoldTheWindow)
{
    struct Case
    {
        const char* label;
        // A stored 0 is windowed and 1 is full screen. The stored wish yields only to a display
        // known to be too small: a frame 797 high does not fit above a work area ending at 760,
        // even on a desktop 800 high.
        int screenMode; // -1: not stored
        int displayW, displayH, workBottom;
        bool windowed, fullScreenOnly;
    } cases[] = {
        {"first start is full screen", -1, 1920, 1080, 1040, false, false},
        {"stored windowed", 0, 1920, 1080, 1040, true, false},
        {"stored full screen", 1, 1920, 1080, 1040, false, false},
        {"desktop of the application's size", 0, 1024, 768, 728, false, true},
        {"work area too low for the frame", 0, 1280, 800, 760, false, true},
        // A display query that failed is no small display: the stored mode stands.
        {"display size unread, stored windowed", 0, 0, 0, 0, true, false},
        {"display size unread, stored full screen", 1, 0, 0, 0, false, false},
        {"work area unread: the whole desktop", 0, 1920, 1080, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        services = std::make_shared<FakeServices>();
        window = std::make_shared<FakeWindowService>();
        services->window = window.get();
        window->display = {c.displayW, c.displayH};
        // A bottom of 0 makes the area empty, which counts as unread; the whole desktop is then
        // used for the fit.
        window->workArea = {0, 0, c.displayW, c.workBottom};
        if (c.screenMode >= 0)
            services->config["ScreenMode"] = c.screenMode;

        ASSERT_EQ(Start(), MainLoopStart::Ready);
        EXPECT_EQ(loop->IsWindowed(), c.windowed);
        EXPECT_EQ(loop->IsFullScreenOnly(), c.fullScreenOnly);
        EXPECT_EQ(Win().style, c.windowed ? WindowStyle::Framed : WindowStyle::Borderless);
        EXPECT_TRUE(Win().visible);
        EXPECT_EQ(services->app->WantsFullScreen(), !c.windowed) << "the application's wish matches the window";
        EXPECT_EQ(services->app->windowedAllowed, !c.fullScreenOnly);
        // In a window the zoom gets the client size the application asks for, 1024 x 768; in full
        // screen it gets the desktop and has to fit the picture into it.
        EXPECT_EQ(services->zoomWidth, c.windowed ? 1024 : c.displayW);
        EXPECT_EQ(services->zoomHeight, c.windowed ? 768 : c.displayH);
        EXPECT_EQ(services->zoomFit, !c.windowed);
        EXPECT_EQ(services->rendererFullScreen, !c.windowed);
        ASSERT_FALSE(services->app->userHooks.empty());
        EXPECT_EQ(services->app->userHooks.back(), !c.windowed);
        // The data must be prepared before the application starts.
        EXPECT_EQ(services->app->calls, (std::vector<std::string>{"PrepareData", "Init"}));
        EXPECT_EQ(services->rendererWindow, loop->GetWindow());
        EXPECT_EQ(services->rendererStarts, 1);
        EXPECT_EQ(services->showsBeforeRenderer, 0) << "the renderer starts before the window is first shown";
        EXPECT_EQ(services->showsBeforePreparation, 0);
        EXPECT_EQ(instance->claimedName, "NotifyMurkwell");
        EXPECT_EQ(window->timers.at({loop->GetWindow(), WinMainLoop::kTimerId}), 1000u);
        // The warning must appear in the rows with an unread size and in no other, so a merely
        // small display is not reported as a failed query.
        EXPECT_EQ(services->Warned("could not be read"), c.displayW == 0 || c.workBottom == 0);
        loop.reset();
    }
}

TEST_F(WinMainLoopTest, WindowTakesTheTitleOfTheTextsReadBesideItsMaking)
{
    // The data is prepared on a helper while the window is made: the window starts with the title known before
    // and is renamed only when the texts give another.
    for (const std::wstring& prepared : {std::wstring(L"Murkwell: Das Hotel"), std::wstring()}) {
        window = std::make_shared<FakeWindowService>();
        services->window = window.get();
        // The services are shared by both rounds and the preparation may have replaced the title,
        // so the starting title is set again.
        services->app->title = L"Murkwell";
        services->app->preparedTitle = prepared;
        ASSERT_EQ(Start(), MainLoopStart::Ready);
        EXPECT_EQ(Win().title, prepared.empty() ? L"Murkwell" : prepared);
        // An empty prepared title leaves the old one, and an equal title must cause no call to the
        // window.
        EXPECT_EQ(window->CallsStartingWith("SetTitle").size(), prepared.empty() ? 0u : 1u);
        loop.reset();
    }
}

// Checks where a new window goes: a stored position is used after being moved inside the work
// area, and -1 for both coordinates asks for the default place.
TEST_F(WinMainLoopTest, FramedWindowIsPlacedInsideTheWorkArea)
{
    // The frame is 1030 x 797 for the 1024 x 768 client.
    struct Case
    {
        const char* label;
        // A stored position may lie off any edge. At the right and bottom 4 pixels stay free: 1920
        // - 1030 - 4 = 886 and 1040 - 797 - 4 = 239. At the left and top the window may touch the
        // edge.
        int preferredX, preferredY;
        Platform::WinRect work;
        // Centred: (1920 - 1030) / 2 = 445, and (1040 - 797) * 0.382 = 92.8, cut to 92. In the
        // offset area the corner is added: 100 + (1820 - 1030) / 2 = 495 and 30 + 81 = 111.
        int x, y;
    } cases[] = {
        {"centred, top at 0.382 of the free height", -1, -1, {0, 0, 1920, 1040}, 445, 92},
        {"centred in an offset work area", -1, -1, {100, 30, 1920, 1040}, 495, 111},
        {"far right stays 4 pixels inside", 5000, 10, {0, 0, 1920, 1040}, 886, 10},
        {"above and left of the work area", -50, -20, {0, 0, 1920, 1040}, 0, 0},
        {"integer limits do not overflow", INT_MAX, INT_MIN, {0, 0, 1920, 1040}, 886, 0},
        {"far down stays 4 pixels inside", 10, 900, {0, 0, 1920, 1040}, 10, 239},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        window = std::make_shared<FakeWindowService>();
        services->window = window.get();
        window->workArea = c.work;
        // Replaces the whole map, so no position from the row before is left in it.
        services->config = {{"ScreenMode", 0}, {"PreferredX", c.preferredX}, {"PreferredY", c.preferredY}};
        ASSERT_EQ(Start(), MainLoopStart::Ready);
        EXPECT_EQ(Win().frame.left, c.x);
        EXPECT_EQ(Win().frame.top, c.y);
        // Moving the window inside the area must not shrink it.
        EXPECT_EQ(Win().frame.Width(), 1030);
        EXPECT_EQ(Win().frame.Height(), 797);
        loop.reset();
    }
}

TEST_F(WinMainLoopTest, SecondCopyNotifiesTheFirstAndEndsWithoutTouchingAnything)
{
    // The claim on the single instance is answered before anything else is done, so a second copy
    // sends its notice and leaves no trace.
    instance->answer = InstanceClaim::AlreadyRunning;
    services->config = {{"ScreenMode", 0}, {"PreferredX", 7}};
    EXPECT_EQ(Start(), MainLoopStart::SecondInstance);
    EXPECT_EQ(instance->notifiesSent, 1);
    EXPECT_TRUE(window->windows.empty()) << "no window before the check";
    EXPECT_TRUE(services->app->calls.empty());
    // Shutting down after a refused start must not write, because the settings belong to the copy
    // that is still running.
    loop->Shutdown();
    EXPECT_EQ(services->saves, 0) << "the running copy's window settings stay as they are";
    // Two keys were put in; writing a vertical position as well would make three.
    EXPECT_EQ(services->config.size(), 2u);

    // Without a place for the claim the game still runs.
    instance->answer = InstanceClaim::Unavailable;
    // A claim that cannot be made is only worth a warning, unlike one that is already held.
    EXPECT_EQ(Start(), MainLoopStart::Ready);
    EXPECT_FALSE(services->warnings.empty());
}

TEST_F(WinMainLoopTest, FailedApplicationStartIsShownAndReported)
{
    services->app->throwOnInit = true;
    // The exception must not leave Init; it turns into a result and one message for the player.
    EXPECT_EQ(Start(), MainLoopStart::Failed);
    EXPECT_EQ(services->messages, (std::vector<std::string>{"create back render target failed"}));
    loop->Shutdown();
    // The window was already made when the application failed, so Shutdown has to take down both
    // it and the claim.
    EXPECT_TRUE(window->windows.empty());
    EXPECT_FALSE(instance->held);
}

TEST_F(WinMainLoopTest, NoWindowEndsTheStartInsteadOfRunningBlind)
{
    window->failCreate = true;
    EXPECT_EQ(Start(), MainLoopStart::Failed);
    EXPECT_EQ(services->messages.size(), 1u);
    EXPECT_FALSE(services->warnings.empty());
    // The preparation runs beside the making of the window, so it has happened although no window
    // came of it. The application's own start must not follow.
    EXPECT_EQ(services->app->calls, (std::vector<std::string>{"PrepareData"})) << "no application start";
}

TEST_F(WinMainLoopTest, CloseIsQueuedOnceAndNothingAfterIt)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    // The answer -1 tells the sender that the message was taken; a repeated close gets the same
    // answer but adds no event.
    EXPECT_EQ(Send(WM_CLOSE), -1);
    EXPECT_EQ(Send(WM_CLOSE), -1);
    Send(WM_TIMER);
    Send(WM_MOVE);
    Send(WM_SIZE, SIZE_MINIMIZED);
    // The timer, the move and the minimising are dropped as well, since a close is already
    // waiting: five messages leave one event.
    ASSERT_EQ(loop->GetDeferredEvents().size(), 1u);
    // The default handling in Windows would destroy the window on this message. Here the
    // application decides what a close means.
    EXPECT_TRUE(window->windows.count(loop->GetWindow())) << "closing never destroys the window";

    loop->RunPass();
    EXPECT_EQ(services->app->closes, 1);
    EXPECT_EQ(services->endSuspends, 1);
    // The timer message that came after the close was not merely delayed but never queued.
    EXPECT_EQ(services->app->secondTicks, 0);
    // Once handled, a new close is queued again.
    Send(WM_CLOSE);
    EXPECT_EQ(loop->GetDeferredEvents().size(), 1u);
}

// Checks that a timer event is merged only with one directly before it in the queue.
TEST_F(WinMainLoopTest, TimerBurstCollapsesIntoOneTick)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    for (int i = 0; i < 5; ++i)
        Send(WM_TIMER);
    Send(WM_MOVE);
    Send(WM_TIMER);
    Send(WM_TIMER);
    // Five timers make one event, the move a second, and the last two timers a third. The move
    // between them keeps the two groups apart, which preserves the order.
    EXPECT_EQ(loop->GetDeferredEvents().size(), 3u);
    // With true a single event is handled, and the result says whether more are waiting; with
    // false the queue is emptied.
    EXPECT_TRUE(loop->ProcessWindowEvents(true)) << "one at a time leaves the rest";
    EXPECT_FALSE(loop->ProcessWindowEvents(false));
    EXPECT_EQ(services->app->secondTicks, 2);
}

TEST_F(WinMainLoopTest, MinimisingStopsUpdateAndDrawAtOnce)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    loop->RunPass();
    EXPECT_EQ(services->app->updates, 1);
    EXPECT_EQ(services->app->draws, 1);
    EXPECT_EQ(services->polls, 1);
    EXPECT_EQ(services->cursorTicks, 1);

    // Arriving mid-frame: the loop knows at once, the application at the next pass.
    Send(WM_SIZE, SIZE_MINIMIZED);
    // The loop's own flag is set inside the window procedure so that nothing more is drawn, while
    // the application hears of it only when the deferred event is handled.
    EXPECT_TRUE(loop->IsMinimisedNow());
    EXPECT_FALSE(services->app->minimised);
    loop->RunPass();
    EXPECT_EQ(services->app->updates, 1);
    EXPECT_EQ(services->app->draws, 1);
    // The pass gives its time away with one sleep of 1 ms instead of updating or drawing, so an
    // idle loop does not spin.
    EXPECT_EQ(services->sleeps, (std::vector<unsigned>{1}));
    EXPECT_TRUE(services->app->minimised);

    window->Post(loop->GetWindow(), WM_SIZE, SIZE_RESTORED);
    // One pass takes the message, handles its event and draws, so the picture is back without a
    // lost pass.
    loop->RunPass();
    EXPECT_EQ(services->app->minimisedCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(services->app->draws, 2);
}

TEST_F(WinMainLoopTest, InactiveOrSuspendedLoopSleepsInsteadOfDrawing)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    // The parameter is 0 when the application loses the foreground and 1 when it gains it.
    window->Post(loop->GetWindow(), WM_ACTIVATEAPP, 0);
    loop->RunPass();
    EXPECT_FALSE(services->app->active);
    EXPECT_EQ(services->app->draws, 0);
    EXPECT_EQ(services->sleeps.size(), 1u);

    services->tick += 1000;
    window->Post(loop->GetWindow(), WM_ACTIVATEAPP, 1);
    loop->RunPass();
    EXPECT_EQ(services->app->draws, 1);

    // Suspension holds the loop even though the window is active: the draws stay at 1 and a second
    // sleep is added.
    loop->SetSuspended(1);
    loop->RunPass();
    EXPECT_EQ(services->app->draws, 1);
    EXPECT_EQ(services->sleeps.size(), 2u);
}

// Checks that the device is reset when a deactivation follows an activation almost at once, and in
// no other case.
TEST_F(WinMainLoopTest, QuickDeactivationResetsTheDevice)
{
    struct Case
    {
        const char* label;
        // A gap of 3 ms resets and one of 5 ms does not, so the limit lies between them. Only a
        // deactivation counts, however short the gap.
        std::uint32_t gap;
        WPARAM second;
        int resets;
    } cases[] = {
        {"deactivated 3 ms after activation", 3, 0, 1},
        {"deactivated 5 ms after activation", 5, 0, 0},
        {"deactivated much later", 400, 0, 0},
        {"activated twice quickly", 1, 1, 0},
    };
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    // The first message a run gets, a deactivation 2 ms after the clock came round to 0, follows no activation.
    services->resets = 0;
    // If the time of the last activation simply began at 0, this message would seem to follow it
    // by 2 ms and cause a reset.
    services->tick = 2;
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(services->resets, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        services->resets = 0;
        // Keeps the rows apart, so that no message is measured against the row before.
        services->tick += 10000;
        Send(WM_ACTIVATEAPP, 1);
        services->tick += c.gap;
        Send(WM_ACTIVATEAPP, c.second);
        EXPECT_EQ(services->resets, c.resets);
        // The state changes inside the window procedure, without waiting for a pass.
        EXPECT_EQ(loop->IsActiveWindow(), c.second != 0);
    }
    // Another window's activation is none of the loop's business.
    services->tick += 10000;
    // The last row left the window active, so a message for another handle that was wrongly
    // accepted would show.
    WinMainLoop::WindowProc(loop->GetWindow() + 1, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(loop->IsActiveWindow());
}

TEST_F(WinMainLoopTest, DisplayChangeInFullScreenGoesWindowedOnlyWhenTheWindowFits)
{
    struct Case
    {
        const char* label;
        bool startWindowed;
        // The framed window needs 1030 x 797. A work area 1160 high on a desktop 1600 wide holds
        // it, while 1024 x 768 does not, so full screen stays there.
        int width, height, workBottom;
        bool windowed;
    } cases[] = {
        {"larger desktop holds the window", false, 1600, 1200, 1160, true},
        {"small desktop keeps full screen", false, 1024, 768, 728, false},
        {"same size changes nothing", false, 1920, 1080, 1040, false},
        {"windowed stays windowed", true, 1280, 1024, 984, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        window = std::make_shared<FakeWindowService>();
        services = std::make_shared<FakeServices>();
        services->window = window.get();
        if (c.startWindowed)
            services->config["ScreenMode"] = 0;
        ASSERT_EQ(Start(), MainLoopStart::Ready);
        ASSERT_EQ(loop->IsWindowed(), c.startWindowed);

        window->display = {c.width, c.height};
        window->workArea = {0, 0, c.width, c.workBottom};
        // The window service and the message both carry the new size, so the two sources agree.
        window->Post(loop->GetWindow(), WM_DISPLAYCHANGE, 24, MakeLParam(c.width, c.height));
        // Two draws mean at least one more pass after the switch. If the application still wished
        // for the old mode, that pass would turn the window back.
        services->app->quitAfterDraws = 2;
        loop->Run(1, nullptr);

        EXPECT_EQ(loop->IsWindowed(), c.windowed) << "and it stays so over the following passes";
        EXPECT_EQ(loop->GetDesktopWidth(), c.width);
        EXPECT_EQ(loop->GetDesktopHeight(), c.height);
        EXPECT_EQ(Win().style, c.windowed ? WindowStyle::Framed : WindowStyle::Borderless);
        if (!c.windowed) {
            // The zoom and the window must both follow the new desktop; with only one of them
            // changed the picture would not match the window.
            EXPECT_EQ(services->zoomWidth, c.width);
            EXPECT_EQ(Win().frame.Width(), c.width) << "full screen covers the new desktop";
        }
        loop.reset();
    }
}

// A display size that could not be read is no display to fit: a change without one is passed by, and going full
// screen then keeps the last desktop known.
TEST_F(WinMainLoopTest, DisplaySizeThatCouldNotBeReadChangesNothing)
{
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        window = std::make_shared<FakeWindowService>();
        services = std::make_shared<FakeServices>();
        services->window = window.get();
        services->config["ScreenMode"] = windowed ? 0 : 1;
        ASSERT_EQ(Start(), MainLoopStart::Ready);

        // Both the query and the message now report no size, as when the display cannot be asked.
        window->display = {0, 0};
        window->Post(loop->GetWindow(), WM_DISPLAYCHANGE, 24, MakeLParam(0, 0));
        services->app->quitAfterDraws = 2;
        loop->Run(1, nullptr);
        EXPECT_EQ(loop->IsWindowed(), windowed);
        // 1920 x 1080 is the size read at the start, and zeros must not replace it.
        EXPECT_EQ(loop->GetDesktopWidth(), 1920);
        EXPECT_EQ(loop->GetDesktopHeight(), 1080);
        EXPECT_TRUE(services->Warned("without a size"));

        if (windowed) {
            services->app->fullScreenToggled = true;
            services->app->quitting = false;
            // The draws of the first run are already counted, so the end is set one past the
            // present number.
            services->app->quitAfterDraws = services->app->draws + 1;
            loop->Run(1, nullptr);
            EXPECT_TRUE(loop->IsFullScreen());
            EXPECT_EQ(loop->GetDesktopWidth(), 1920);
            // The size query still fails while the mode is switched. Taking its zeros would leave
            // a full-screen picture without any area.
            EXPECT_EQ(services->zoomWidth, 1920);
            EXPECT_TRUE(services->Warned("the last one known is kept"));
        }
        loop.reset();
    }
}

TEST_F(WinMainLoopTest, ApplicationWishSwitchesTheModeWithinOnePass)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    // Alt+Enter flips the application's toggle; the loop follows before the next draw.
    services->app->fullScreenToggled = true;
    // The run ends with the first draw, so the switch has to happen before it in the same pass.
    services->app->quitAfterDraws = 1;
    loop->Run(1, nullptr);
    EXPECT_TRUE(loop->IsFullScreen());
    EXPECT_EQ(Win().style, WindowStyle::Borderless);
    // The release of a key held during the switch may never arrive, so the input state is cleared
    // exactly once.
    EXPECT_EQ(services->inputResets, 1) << "no key stays held across the switch";
    EXPECT_EQ(services->zoomWidth, 1920);

    services->app->fullScreenToggled = false;
    services->app->quitting = false;
    // One draw was made in the first run, so 2 again allows a single draw.
    services->app->quitAfterDraws = 2;
    loop->Run(1, nullptr);
    EXPECT_TRUE(loop->IsWindowed());
    EXPECT_EQ(Win().style, WindowStyle::Framed);
    EXPECT_EQ(services->zoomWidth, 1024);
    EXPECT_EQ(services->app->userHooks.back(), false);
}

TEST_F(WinMainLoopTest, SwitchingTheModeNeitherPausesTheApplicationNorMinimisesTheWindow)
{
    // The display server tells of the focus the window loses and regains while it is placed only when the next
    // pass takes its messages, after the placing.
    services->config["ScreenMode"] = 0;
    // With this set the fake posts focus messages as a display server would, so they are found
    // only after the placing is over.
    window->postsFocusChanges = true;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    loop->RunPass();
    ASSERT_TRUE(services->app->active);
    // Forgets what the start reported, so that a single false found later comes from a switch.
    services->app->activeCalls.clear();
    for (const bool fullScreen : {true, false, true}) {
        SCOPED_TRACE(fullScreen ? "to full screen" : "to a window");
        const int draws = services->app->draws;
        services->app->fullScreenToggled = fullScreen;
        services->app->quitting = false;
        services->app->quitAfterDraws = draws + 2;
        loop->Run(1, nullptr);
        EXPECT_EQ(loop->IsFullScreen(), fullScreen);
        // The run stops at this count, or at the guard in SleepMs if the passes only sleep; in
        // that case the draws fall short.
        EXPECT_EQ(services->app->draws, draws + 2) << "no pass slept as if the game were in the background";
        EXPECT_EQ(std::count(services->app->activeCalls.begin(), services->app->activeCalls.end(), false), 0)
            << "the application was told it went to the background";
        // Losing the focus in full screen normally minimises the window, so the loss caused by its
        // own placing must be told apart from a real one.
        EXPECT_TRUE(window->CallsStartingWith("Show " + std::to_string(SW_MINIMIZE)).empty());
        EXPECT_FALSE(Win().minimised);
    }

    // The focus stays away after a placing (the player went to another window meanwhile): the application is
    // told once the focus has been away longer than a placing takes.
    window->focusFollowsShow = false;
    services->app->fullScreenToggled = false;
    services->app->quitting = false;
    services->app->quitAfterDraws = services->app->draws + 1;
    // The clock stands still during this run, so the wait for the focus cannot be over yet and the
    // application still counts as active.
    loop->Run(1, nullptr);
    EXPECT_TRUE(services->app->active);
    services->tick += 1000;
    loop->RunPass();
    // The loss is held back, not forgotten: once the clock has moved on by 1000 ms, one pass
    // reports it, and only once.
    EXPECT_EQ(std::count(services->app->activeCalls.begin(), services->app->activeCalls.end(), false), 1);
    EXPECT_FALSE(services->app->active);
}

TEST_F(WinMainLoopTest, ShutdownWritesTheWindowSettings)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    // The player drags the window; the position is taken when the deferred move is handled.
    window->windows.at(loop->GetWindow()).frame = {300, 200, 1330, 997};
    // The changed frame alone is not noticed; the move message makes the loop read the position,
    // which happens in the next pass.
    window->Post(loop->GetWindow(), WM_MOVE);
    loop->RunPass();
    loop->Shutdown();
    EXPECT_EQ(services->config["ScreenMode"], 0);
    // The stored position is the corner of the outer frame, the same value the placement uses on
    // the next start, so the window does not creep between runs.
    EXPECT_EQ(services->config["PreferredX"], 300);
    EXPECT_EQ(services->config["PreferredY"], 200);
    EXPECT_EQ(services->saves, 1);
    EXPECT_TRUE(window->windows.empty());
    EXPECT_FALSE(instance->held);

    // Forced full screen is saved as full screen.
    window->display = {1024, 768};
    services->saves = 0;
    // The stored mode is still windowed from the run before, but the display is too small for it,
    // so this run is full screen and overwrites the 0 with 1.
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    loop->Shutdown();
    EXPECT_EQ(services->config["ScreenMode"], 1);
    EXPECT_EQ(services->saves, 1);

    // A display whose size could not be read (an X server at its client limit) leaves the windowed mode stored.
    window->display = {0, 0};
    // Put back because the run before stored 1. An unread size must not force full screen, or the
    // player's choice would be lost on saving.
    services->config["ScreenMode"] = 0;
    services->saves = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    loop->Shutdown();
    EXPECT_EQ(services->config["ScreenMode"], 0);
    EXPECT_EQ(services->saves, 1);

    services->hasConfig = false;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    loop->Shutdown();
    // The count is still the 1 of the run before: without a configuration there is nothing to
    // write to.
    EXPECT_EQ(services->saves, 1);
}

TEST_F(WinMainLoopTest, LoopThatNeverStartedKeepsTheStoredSettings)
{
    // The application refused its arguments: the platform object shuts the loop down without starting it.
    services->config = {{"ScreenMode", 0}, {"PreferredX", 300}, {"PreferredY", 200}};
    // Built by hand because Start would also call Init. A loop that never had a window knows no
    // mode or position, so its defaults must not overwrite the stored values.
    loop = std::make_unique<WinMainLoop>(services, window, instance);
    loop->Shutdown();
    EXPECT_EQ(services->saves, 0);
    EXPECT_EQ(services->config["ScreenMode"], 0);
    EXPECT_EQ(services->config["PreferredX"], 300);
}

TEST_F(WinMainLoopTest, NoticeFromASecondCopyRestoresAndRaisesTheWindow)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    window->windows.at(loop->GetWindow()).minimised = true;
    window->active = 0;
    // Drops the calls made during the start, so the list below can be compared as a whole.
    window->calls.clear();
    instance->pendingNotices = 1;
    loop->RunPass();
    EXPECT_FALSE(Win().minimised);
    EXPECT_EQ(window->active, loop->GetWindow());
    // The order matters: the window is restored first and then raised, because raising a minimised
    // window would not make it visible.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"Show 9", "BringToFront"}));
}

TEST_F(WinMainLoopTest, WindowProcedureAnswersAndRoutesMessages)
{
    services->config["ScreenMode"] = 0;
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    struct Case
    {
        const char* label;
        UINT message;
        WPARAM wParam;
        // This is what the fake input manager will answer. For the rows that never reach it the
        // value has no effect, which is why Alt+Enter can give 0 with true here.
        bool handled;
        // For input messages the result mirrors the input manager's answer, 1 or 0. The other rows
        // have a fixed result that keeps the system's default action from running.
        LRESULT result;
        bool toInput;
    } cases[] = {
        {"click handled", WM_LBUTTONDOWN, 0, true, 1, true},
        {"click not handled", WM_LBUTTONUP, 0, false, 0, true},
        {"wheel", WM_MOUSEWHEEL, 0, true, 1, true},
        {"character", WM_CHAR, 'a', true, 1, true},
        {"touch", WM_TOUCH, 1, true, 1, true},
        {"Alt+Enter makes no beep", WM_SYSCHAR, '\r', true, 0, false},
        {"Alt+R makes no beep", WM_SYSCHAR, 'R', true, 0, false},
        {"cursor belongs to the cursor manager", WM_SETCURSOR, 0, true, 1, false},
        {"background", WM_ERASEBKGND, 0, true, 1, false},
        {"screen saver refused", WM_SYSCOMMAND, SC_SCREENSAVE, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        services->inputMessages.clear();
        services->inputHandles = c.handled;
        EXPECT_EQ(Send(c.message, c.wParam), c.result);
        // Each message must reach the input manager once or not at all; a second delivery would
        // double a click.
        EXPECT_EQ(services->inputMessages.size(), c.toInput ? 1u : 0u);
    }

    // Focus loss minimises only a full-screen window.
    Send(WM_KILLFOCUS);
    EXPECT_FALSE(Win().minimised);
    // Only the renderer's flag changes while the window stays framed, so it is this flag that
    // decides whether a lost focus minimises.
    services->rendererFullScreen = true;
    Send(WM_KILLFOCUS);
    EXPECT_TRUE(Win().minimised);

    // A request to end from outside is said in the log once, while the game is not ending already.
    const auto endNotices = [&] {
        // Compares the whole text, so other warnings of the run are not counted.
        return std::count_if(services->warnings.begin(), services->warnings.end(), [](const std::string& w) {
            return w == "The game ends: the system asked it to (a termination signal or the session ending)";
        });
    };
    Send(WM_ENDSESSION, 1);
    EXPECT_EQ(services->app->closeRequests, 1);
    EXPECT_EQ(endNotices(), 1);
    services->app->quitting = true;
    Send(WM_ENDSESSION, 1);
    // The request is passed on every time, even while the game is ending; only the line in the log
    // is held back.
    EXPECT_EQ(services->app->closeRequests, 2);
    EXPECT_EQ(endNotices(), 1);
    services->app->quitting = false;

    // The touch mark of a mouse message is visible to the input manager while it is dispatched.
    services->inputExtra.clear();
    // The message is put into the queue whole, as its last field carries the mark that tells a
    // touch from a mouse.
    Platform::WindowMessage m{loop->GetWindow(), WM_MOUSEMOVE, 0, MakeLParam(-3, 4), MOUSE_FROM_TOUCH_SIGNATURE};
    window->queue.push_back(m);
    loop->RunPass();
    ASSERT_EQ(services->inputExtra.size(), 1u);
    EXPECT_EQ(services->inputExtra[0], MOUSE_FROM_TOUCH_SIGNATURE);
    // The value is cleared after the dispatch, or the next real mouse message would be taken for a
    // touch as well.
    EXPECT_EQ(Platform::GetMessageExtraInfo(), 0u);
}

TEST_F(WinMainLoopTest, PlatformFlagsRefreshTheTopScreen)
{
    ASSERT_EQ(Start(), MainLoopStart::Ready);
    EXPECT_FALSE(loop->GetSequelFlag());
    loop->SetSequelFlag();
    loop->ShowNewsletterSignup();
    EXPECT_TRUE(loop->GetSequelFlag());
    EXPECT_TRUE(loop->IsNewsletterSignupShown());
    EXPECT_FALSE(loop->GetPlatformFlag());
    // Each of the two setters refreshes the top screen once, so that its buttons follow the new
    // state.
    EXPECT_EQ(services->topScreenRefreshes, 2);
    // A rating request is handled here, so the application's own fall-back stays out.
    EXPECT_TRUE(loop->RequestRating());
    EXPECT_EQ(services->topScreenRefreshes, 3);
    bool called = false;
    // The refusal is told by the result alone. The callback is not run, so a caller must not wait
    // for it.
    EXPECT_FALSE(loop->SignInAccount([&](bool) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(loop->IsMoreGamesEnabled());
}

// Opens the real 1024 x 768 window; scripts/test runs the suite under Xvfb.
TEST(WinMainLoopRealWindow, OpensTheWindowAndHandsTheCloseToTheApplication)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    auto sdl = std::make_shared<Platform::SdlWindowService>();
    ASSERT_TRUE(sdl->VideoAvailable()) << sdl->LastError();
    auto services = std::make_shared<FakeServices>();
    // No fake window is attached to the services here, so the screen size has to be copied from
    // the real display beforehand.
    services->screenWidth = sdl->GetDisplaySize().width;
    services->screenHeight = sdl->GetDisplaySize().height;
    services->config["ScreenMode"] = 0;
    auto instance = std::make_shared<FakeSingleInstance>();
    WinMainLoop loop(services, sdl, instance);
    ASSERT_EQ(loop.Init(), MainLoopStart::Ready);
    ASSERT_NE(loop.GetWindow(), 0u);
    // This is the area inside the frame, which must be exactly the size the application asked for.
    EXPECT_EQ(sdl->GetClientSize(loop.GetWindow()).width, 1024);
    EXPECT_EQ(sdl->GetClientSize(loop.GetWindow()).height, 768);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    // The loop's window handle is also the SDL window id, so the event finds its window. SDL
    // copies the event when it is pushed.
    close.window.windowID = loop.GetWindow();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    // A single pass has to fetch the event, turn it into a deferred close and hand that to the
    // application.
    loop.RunPass();
    EXPECT_EQ(services->app->closes, 1);
    loop.Shutdown();
    EXPECT_EQ(services->config["ScreenMode"], 0);
    EXPECT_EQ(services->saves, 1);
}
