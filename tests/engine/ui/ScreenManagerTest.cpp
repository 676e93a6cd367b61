/*
 * Drives the screen stack through StackApp and checks three views of it: the list of stacked
 * screens, the widgets in the manager's tree and the events the probe screens log. Pushing,
 * popping, replacing and removing take effect at the next UpdateScreens, so the tests choose what
 * shares an update by where they place that call. The last tests add resource loading, in which a
 * loading screen covers the stack until the load reports its end.
 */
#include "tests/engine/core/TestSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/ui/WidgetServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

using Nimbo::Widget;

namespace {

struct Stack : ::testing::Test
{
    EventLog log;
    StackApp app;

    // Makes a screen that logs into the fixture's log. BindSelf passes the widget the shared_ptr
    // that owns it, which exists only once make_shared has returned.
    std::shared_ptr<ProbeWidget> Screen(const std::string& name)
    {
        auto screen = std::make_shared<ProbeWidget>(name, &log);
        screen->BindSelf(screen);
        return screen;
    }
    bool InManager(const std::shared_ptr<ProbeWidget>& screen) const { return app.manager->HasWidget(screen.get()); }
    // The widget services are global, and a test may store a lambda there that refers to its own
    // locals. Resetting them keeps it from being called after those locals are gone.
    void TearDown() override { Nimbo::GetWidgetServices() = Nimbo::WidgetServices(); }
};

} // namespace

// A screen that is covered within the update that pushed it is stacked but never loaded, focused
// or put in the tree. It gets those steps only when a pop brings it to the top.
TEST_F(Stack, TwoPushesInOneFrameActivateOnlyTheSecond)
{
    app.Init();
    auto first = Screen("first");
    auto second = Screen("second");
    app.PushScreen(first, false);
    app.PushScreen(second, false);
    EXPECT_EQ(app.GetScreenCount(), 0); // nothing happens before the update
    app.UpdateScreens(0.016f);

    EXPECT_EQ(app.GetScreens(), (std::vector<std::shared_ptr<Widget>>{first, second}));
    EXPECT_FALSE(InManager(first));
    EXPECT_TRUE(InManager(second));
    EXPECT_EQ(app.manager->GetChildren().size(), 1u);
    EXPECT_EQ(app.manager->GetFocusWidget(), second.get());
    // The first screen hears that it is covered before the second loads. The second then gets its
    // load, focus and top events in that order.
    EXPECT_EQ(log, (EventLog{"first:covered", "second:load", "second:focus", "second:top"}));
    // The size comes from the 1024 x 768 screen area that StackApp sets, as the test never resizes
    // the screen.
    EXPECT_EQ(second->GetWidth(), 1024);
    EXPECT_EQ(second->GetHeight(), 768);

    log.clear();
    app.PopScreen();
    app.UpdateScreens(0.016f);
    EXPECT_TRUE(InManager(first));
    EXPECT_FALSE(InManager(second));
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(first->IsInputDisabled());
    EXPECT_EQ(log, (EventLog{"second:blur", "first:load", "first:focus", "first:top"}));
    // One screen is left after the pop, so the application must not quit.
    EXPECT_EQ(app.quits, 0);
}

// With removePrevious false the lower screen stays in the tree, but hidden and with its input
// disabled. With true it leaves the tree and keeps its shown and enabled state. It stays on the
// stack both times, hence the count of 2.
TEST_F(Stack, ACoveredScreenStaysHiddenAndDisabledOrLeavesTheTree)
{
    for (bool removePrevious : {false, true}) {
        SCOPED_TRACE(removePrevious);
        // Each pass gets its own stack, so no screen from the first pass is left below the second.
        StackApp stack;
        auto below = Screen("below");
        auto above = Screen("above");
        stack.PushScreen(below, false);
        stack.UpdateScreens(0);
        stack.PushScreen(above, removePrevious);
        stack.UpdateScreens(0);
        EXPECT_EQ(stack.manager->HasWidget(below.get()), !removePrevious);
        EXPECT_EQ(below->IsShown(), removePrevious);
        EXPECT_EQ(below->IsInputDisabled(), !removePrevious);
        EXPECT_EQ(stack.GetScreenCount(), 2);
    }
}

// Both pops are queued before one update. The first empties the stack and quits, and the second
// finds nothing, so the quit count is 1 and not 2.
TEST_F(Stack, PoppingTheLastScreenQuitsInTheSameUpdate)
{
    app.PushScreen(Screen("only"), false);
    app.UpdateScreens(0);
    EXPECT_EQ(app.quits, 0);
    app.PopScreen();
    app.PopScreen(); // popping an empty stack does nothing
    app.UpdateScreens(0);
    EXPECT_EQ(app.quits, 1);
    EXPECT_TRUE(app.manager->GetChildren().empty());
    EXPECT_EQ(app.GetTopScreen(), nullptr);
}

// The replacement does not take the slot of the old screen. From bottom, middle, top, replacing
// middle gives bottom, top, new: the old entry goes and the new one lands on top.
TEST_F(Stack, ReplaceRemovesTheOldScreenWhereverItSits)
{
    auto bottom = Screen("bottom");
    auto middle = Screen("middle");
    auto top = Screen("top");
    auto replacement = Screen("new");
    for (const auto& screen : {bottom, middle, top})
        app.PushScreen(screen, false);
    // All three pushes share this update, so only the top one enters the tree.
    app.UpdateScreens(0);

    app.ReplaceScreen(middle.get(), replacement);
    app.UpdateScreens(0);
    EXPECT_EQ(app.GetScreens(), (std::vector<std::shared_ptr<Widget>>{bottom, top, replacement}));
    EXPECT_FALSE(InManager(top)); // the previous top left the tree
    EXPECT_FALSE(InManager(middle));
    EXPECT_TRUE(InManager(replacement));
}

// Each push gets its own update, so each screen is activated and stays in the tree when covered.
// That gives the three children the pop has to clear, which pushes in a single update would not.
TEST_F(Stack, PopToBottomTakesEveryPoppedScreenOutOfTheTree)
{
    auto bottom = Screen("bottom");
    auto middle = Screen("middle");
    auto top = Screen("top");
    app.PushScreen(bottom, false);
    app.UpdateScreens(0);
    app.PushScreen(middle, false);
    app.UpdateScreens(0);
    app.PushScreen(top, false);
    app.UpdateScreens(0);
    ASSERT_EQ(app.manager->GetChildren().size(), 3u);

    app.PopToBottom();
    app.UpdateScreens(0);
    // The test still owns the popped screens, so they are not destroyed: they must have left the tree all the same.
    EXPECT_EQ(app.GetScreens(), (std::vector<std::shared_ptr<Widget>>{bottom}));
    EXPECT_EQ(app.manager->GetChildren().size(), 1u);
    EXPECT_TRUE(InManager(bottom));
    EXPECT_TRUE(bottom->IsShown());
    EXPECT_EQ(app.manager->GetFocusWidget(), bottom.get());
}

// The stray screen is added to the manager directly and never pushed. Removing it must work on the
// tree alone and leave the stacked screen in place.
TEST_F(Stack, RemovingAScreenThatIsNotStackedStillTakesItOutOfTheTree)
{
    auto stray = Screen("stray");
    auto stacked = Screen("stacked");
    app.PushScreen(stacked, false);
    app.UpdateScreens(0);
    app.manager->AddWidget(stray.get());
    app.RemoveScreen(stray.get());
    app.UpdateScreens(0);
    EXPECT_FALSE(InManager(stray));
    EXPECT_EQ(app.GetScreenCount(), 1);
}

// Two screens are pushed in one update, but only the top one is activated, so the callback runs
// once. The width it receives is the 1024 of the screen area.
TEST_F(Stack, TheTopScreensLayoutIsHandedToTheZoomOnActivation)
{
    std::vector<double> widths;
    Nimbo::GetWidgetServices().applyScreenLayout = [&](const Nimbo::ScreenLayout& layout) {
        widths.push_back(layout.inner.width);
    };
    app.PushScreen(Screen("a"), false);
    app.PushScreen(Screen("b"), false);
    app.UpdateScreens(0);
    EXPECT_EQ(widths, (std::vector<double>{1024.0}));
}

// The second push is still waiting when Shutdown runs. The update that follows must not bring it
// onto the emptied stack.
TEST_F(Stack, ShutdownEmptiesTheStackAndTheTree)
{
    app.PushScreen(Screen("a"), false);
    app.UpdateScreens(0);
    app.PushScreen(Screen("b"), false);
    app.Shutdown();
    app.UpdateScreens(0);
    EXPECT_EQ(app.GetScreenCount(), 0);
    EXPECT_TRUE(app.manager->GetChildren().empty());
}

namespace {

// Loads queued groups on a thread of its own and reports the start and the end as the real loader does.
class ThreadedResources : public Nimbo::ResourceManager
{
public:
    explicit ThreadedResources(Nimbo::ScreenManager& stack) : m_stack(stack) {}
    // Destroying a joinable std::thread ends the program, so a test that stops before Finish still
    // has to release and join the loader here. After Finish the thread is no longer joinable, so
    // the promise is not set twice, which would throw.
    ~ThreadedResources() override
    {
        if (m_loader.joinable()) {
            m_go.set_value();
            m_loader.join();
        }
    }
    // Takes the whole queue, tells the stack how many groups are coming on the caller's thread,
    // and only then starts the loader. An empty queue starts nothing. One object serves one load,
    // since the promise can be waited on and set only once.
    void StartQueuedGroupLoading() override
    {
        if (m_queued.empty())
            return;
        auto groups = std::move(m_queued);
        m_queued.clear();
        m_stack.OnLoadStart(static_cast<int>(groups.size()));
        m_loader = std::thread([this, groups] {
            // The loader waits here until Finish, so a test can run updates while the load is
            // surely unfinished.
            m_go.get_future().wait();
            for (const auto& group : groups) {
                group->queued = false;
                group->loaded = true;
            }
            // Called on the loader thread, after the groups are marked as loaded, so the stack
            // never hears of an end before the groups are ready.
            m_stack.NotifyLoadFinished();
        });
    }
    // Lets the loader finish and waits for it.
    void Finish()
    {
        // Once the join returns, the group flags are set and the stack has been notified, so the
        // next update in the test sees a finished load.
        m_go.set_value();
        if (m_loader.joinable())
            m_loader.join();
    }

private:
    Nimbo::ScreenManager& m_stack;
    std::promise<void> m_go;
    std::thread m_loader;
};

} // namespace

TEST_F(Stack, ABackgroundLoadShowsTheLoadingScreenAndActivatesTheTopWhenDone)
{
    TestSystem system;
    auto resources = std::make_shared<ThreadedResources>(app);
    resources->DeclareGroup("Game");
    system.m_resourceManager = resources;
    app.Init();
    app.GetStartupGroups().push_back(resources->AcquireGroup("Game"));
    auto loading = Screen("loading");
    app.loadingScreen = loading;
    auto game = Screen("game");
    // The probe reports this name when asked for its resource groups, which is what makes the push
    // start a load.
    game->groups = {"Game"};

    app.PushScreen(game, false);
    app.UpdateScreens(0);
    // The game screen waits behind the loading screen, which its load pushed in the same update.
    EXPECT_EQ(app.firstLoads, (std::vector<bool>{true}));
    EXPECT_TRUE(InManager(loading));
    EXPECT_FALSE(InManager(game));
    // The loader is still blocked, so a further update must leave the loading screen up.
    app.UpdateScreens(0);
    EXPECT_TRUE(InManager(loading));

    resources->Finish();
    app.UpdateScreens(0);
    EXPECT_EQ(app.loadingScreensEnded, 1);
    EXPECT_FALSE(app.HasLoadingScreen());
    EXPECT_FALSE(InManager(loading));
    EXPECT_TRUE(InManager(game));
    EXPECT_EQ(app.GetScreens(), (std::vector<std::shared_ptr<Widget>>{game}));
    EXPECT_TRUE(app.GetStartupGroups().empty());
    EXPECT_FALSE(app.IsFirstLoad());
    // The game screen was pushed and then had to wait, yet it may become top only once, after the
    // load.
    EXPECT_EQ(std::count(log.begin(), log.end(), "game:top"), 1);
}

// A load that got no loading screen still reports its end. If that report were kept, it would
// close the next loading screen on its first update.
TEST_F(Stack, ALoadWithoutALoadingScreenDoesNotCutTheNextOneShort)
{
    app.Init();
    app.PushScreen(Screen("menu"), false);
    app.UpdateScreens(0);
    EXPECT_FALSE(app.OnLoadStart(3)); // no loading screen to be had
    app.NotifyLoadFinished();
    app.UpdateScreens(0);
    EXPECT_FALSE(app.IsFirstLoad());

    auto loading = Screen("loading");
    app.loadingScreen = loading;
    EXPECT_TRUE(app.OnLoadStart(3));
    // Two updates pass without NotifyLoadFinished, so the loading screen has to stay.
    app.UpdateScreens(0);
    app.UpdateScreens(0);
    EXPECT_TRUE(app.HasLoadingScreen());
    EXPECT_TRUE(InManager(loading));
}

// The null screen is turned away at the push itself, before any update, so nothing is left
// pending.
TEST_F(Stack, AnEmptyScreenIsRefused)
{
    app.PushScreen(nullptr, false);
    EXPECT_EQ(app.GetPendingCount(), 0u);
}
