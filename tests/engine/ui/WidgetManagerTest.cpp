/*
 * Sends pointer, key and focus events straight to a WidgetManager and compares the order in which
 * the probe widgets log them. The Desk fixture covers hover, press and drag, focus, disabling and
 * hit testing on a small fixed layout. The two drawing tests build their own manager and check
 * which screens are drawn, in what order, and that overlays come after them. Positions in the log
 * are relative to the widget that receives the event, while those passed to the manager are not.
 */
#include "tests/Renderer/RecordingRenderer.h"
#include "tests/engine/core/TestSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/ui/WidgetServices.h"
#include "platform/WinDefs.h"

#include <gtest/gtest.h>

using Nimbo::Widget;
using Nimbo::WidgetManager;

namespace {

// Two side-by-side buttons on one full-screen screen: a at (100, 100) and b at (300, 100), each 100 x 50.
struct Desk : ::testing::Test
{
    EventLog log;
    // Members are destroyed in reverse order, so the widgets go before the manager that holds
    // plain pointers to them, and the log goes last.
    WidgetManager manager{nullptr};
    ProbeWidget screen{"screen", &log};
    ProbeWidget a{"a", &log};
    ProbeWidget b{"b", &log};

    void SetUp() override
    {
        manager.SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
        screen.Resize(0, 0, 1024, 768);
        a.Resize(100, 100, 100, 50);
        b.Resize(300, 100, 100, 50);
        manager.AddWidget(&screen);
        screen.AddWidget(&a);
        screen.AddWidget(&b);
        // Drops whatever building the tree has logged, so each test starts with an empty log.
        log.clear();
    }
    void TearDown() override { Nimbo::GetWidgetServices() = Nimbo::WidgetServices(); }
    // Returns the entries so far and leaves the log empty, so each comparison sees only what
    // happened since the last one. Called for its effect alone, it skips events a test does not
    // care about.
    EventLog Take()
    {
        EventLog taken;
        taken.swap(log);
        return taken;
    }
};

} // namespace

// The old widget is left before the new one is entered, and the first move follows the enter at
// once. For a at 100,100 the point 110,120 is 10,20 inside it. At 600,600 there is no button, so
// the screen itself takes the hover.
TEST_F(Desk, HoverFollowsThePointerAndLeavesWithIt)
{
    manager.OnPointerMove(110, 120);
    EXPECT_EQ(Take(), (EventLog{"a:enter", "a:move 10,20"}));
    manager.OnPointerMove(111, 120);
    EXPECT_EQ(Take(), (EventLog{"a:move 11,20"}));
    manager.OnPointerMove(310, 101);
    EXPECT_EQ(Take(), (EventLog{"a:leave", "b:enter", "b:move 10,1"}));
    manager.OnPointerMove(600, 600);
    EXPECT_EQ(Take(), (EventLog{"b:leave", "screen:enter", "screen:move 600,600"}));
    manager.OnPointerLeftWindow();
    EXPECT_EQ(Take(), (EventLog{"screen:leave"}));
    EXPECT_EQ(manager.GetHoverWidget(), nullptr);
}

// A pressed widget keeps receiving drags wherever the pointer goes, still in its own coordinates:
// 500,300 is 400,200 for a. Outside it there is no hover at all, and the screen below is not
// entered until the button is released.
TEST_F(Desk, PressDragOutAndReleaseOutside)
{
    manager.OnPointerMove(110, 120);
    manager.OnPointerPress(110, 120, 1);
    EXPECT_TRUE(a.IsDown());
    Take();
    manager.OnPointerMove(150, 130);
    EXPECT_EQ(Take(), (EventLog{"a:drag 50,30"}));
    manager.OnPointerMove(500, 300);
    EXPECT_EQ(Take(), (EventLog{"a:drag 400,200", "a:leave"}));
    EXPECT_EQ(manager.GetHoverWidget(), nullptr);
    manager.OnPointerMove(120, 110);
    EXPECT_EQ(Take(), (EventLog{"a:drag 20,10", "a:enter"}));
    manager.OnPointerMove(500, 300);
    Take();
    // The release goes to a first, and only then does the screen under the pointer take the hover.
    manager.OnPointerRelease(500, 300, 1);
    EXPECT_EQ(Take(), (EventLog{"a:up 400,200 1", "screen:enter", "screen:move 500,300"}));
    EXPECT_FALSE(a.IsDown());
    EXPECT_EQ(manager.GetPressedWidget(), nullptr);
}

TEST_F(Desk, ASecondButtonOnAnotherWidgetReleasesTheFirst)
{
    manager.OnPointerPress(110, 120, 1);
    Take();
    // The -1 is a right button press. The left button is still down on a, which must get its
    // release before b gets the press. That release is at 210,20, since 310 less a's 100 is 210.
    manager.OnPointerPress(310, 120, -1);
    const EventLog events = Take();
    const EventLog expected = {"screen:anyright", "a:leave",       "b:enter",
                               "b:move 10,20",    "a:up 210,20 1", "b:press 10,20 1x1"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(manager.GetPressedWidget(), &b);
    // Pressed buttons belong to the widget now pressed, so only the right button's 2 is left. Held
    // buttons cover both that are physically down, 1 + 2 = 3.
    EXPECT_EQ(manager.GetPressedButtons(), 2u);
    EXPECT_EQ(manager.GetHeldButtons(), 3u);
    EXPECT_TRUE(manager.IsRightButtonDown());
}

TEST_F(Desk, RightPressReachesEveryScreenTopFirst)
{
    // Added after the screen, so it lies above it. It is hidden, and the press at 900,700 is far
    // outside its 10 x 10 area, yet it must be told first.
    ProbeWidget hidden("hidden", &log);
    hidden.Resize(0, 0, 10, 10);
    manager.AddWidget(&hidden);
    hidden.SetShown(false);
    Take();
    manager.OnPointerPress(900, 700, -1);
    const EventLog events = Take();
    // The two lines below index the list, so a shorter one has to stop the test here.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "hidden:anyright");
    EXPECT_EQ(events[1], "screen:anyright");
}

// No pointer event is sent between disabling and enabling. The manager has to test the last known
// position again by itself.
TEST_F(Desk, DisablingTheHoverWidgetDropsItAndEnablingUnderAStillPointerTakesItBack)
{
    manager.OnPointerMove(110, 120);
    Take();
    a.SetInputDisabled(true);
    EXPECT_EQ(Take(), (EventLog{"a:leave"}));
    EXPECT_EQ(manager.GetHoverWidget(), nullptr);
    a.SetInputDisabled(false);
    EXPECT_EQ(manager.GetHoverWidget(), &a);
    EXPECT_EQ(Take(), (EventLog{"a:enter", "a:move 10,20"}));
}

// The widget gets its release at once, at the last pointer position, instead of staying pressed
// while it can take no input.
TEST_F(Desk, DisablingThePressedWidgetReleasesIt)
{
    manager.OnPointerPress(110, 120, 1);
    Take();
    a.SetInputDisabled(true);
    EXPECT_EQ(Take(), (EventLog{"a:leave", "a:up 10,20 1"}));
    EXPECT_EQ(manager.GetPressedWidget(), nullptr);
}

TEST_F(Desk, FocusTakesKeysAndFollowsTheApplicationFocus)
{
    b.SetWantsFocus(true);
    manager.OnPointerPress(110, 120, 1); // a does not want the focus
    EXPECT_EQ(manager.GetFocusWidget(), nullptr);
    manager.OnPointerRelease(110, 120, 1);
    manager.OnPointerPress(310, 120, 1);
    EXPECT_EQ(manager.GetFocusWidget(), &b);
    EXPECT_TRUE(b.HasFocus());
    Take();

    bool ctrl = false;
    // Reports only Ctrl, and only while the test says it is down.
    Nimbo::GetWidgetServices().isKeyDown = [&](int code) { return ctrl && code == Nimbo::Win::VK_CONTROL; };
    manager.OnKeyDown(65);
    manager.OnChar(u'a');
    manager.OnKeyUp(Nimbo::Win::VK_TAB);
    // With Ctrl down, the Tab release and the tab character are held back, but the Tab press still
    // arrives. That is why the log has a single "keyup 9" and no "char 9".
    ctrl = true;
    manager.OnKeyUp(Nimbo::Win::VK_TAB);
    manager.OnChar(u'\t');
    manager.OnKeyDown(Nimbo::Win::VK_TAB);
    EXPECT_EQ(Take(), (EventLog{"b:key 65", "b:char 97", "b:keyup 9", "b:key 9"}));

    // Losing the application clears the held buttons; the pressed widget gets its release on request.
    manager.OnAppFocusLost();
    EXPECT_EQ(manager.GetHeldButtons(), 0u);
    EXPECT_FALSE(b.HasFocus());
    // The held buttons are already cleared, yet b is still the pressed widget and must get its
    // release, at 310 less 300 = 10.
    manager.ReleaseHeldButtons();
    EXPECT_EQ(Take(), (EventLog{"b:blur", "b:up 10,20 1"}));
    // The manager still knows its focus widget, so b gets the focus back without a click.
    manager.OnAppFocusGained();
    EXPECT_EQ(Take(), (EventLog{"b:focus"}));

    // Removing b ends both its hover and its focus, and the key sent afterwards reaches nobody.
    screen.RemoveWidget(&b);
    EXPECT_EQ(manager.GetFocusWidget(), nullptr);
    manager.OnKeyDown(65);
    EXPECT_EQ(Take(), (EventLog{"b:leave", "b:blur"}));
}

// Entering a asks for cursor 1. Moving on to the screen, which wants no hand cursor, sets it back
// to 0.
TEST_F(Desk, HandCursorIsAskedForOnEnterAndDroppedOnLeave)
{
    std::vector<int> cursors;
    Nimbo::GetWidgetServices().setCursorIndex = [&](int index) { cursors.push_back(index); };
    a.SetHandCursor(true);
    manager.OnPointerMove(110, 120);
    manager.OnPointerMove(600, 600);
    EXPECT_EQ(cursors, (std::vector<int>{1, 0}));
}

// Each case changes one property of a new widget and then tests the same point, so a miss can only
// come from that change. The plain case shows that the point is hit without one.
TEST_F(Desk, HitTestingSkipsHiddenDisabledAndUnhittableWidgetsAndHonoursInsets)
{
    const struct
    {
        const char* name;
        std::function<void(ProbeWidget&)> change;
        bool hit;
    } cases[] = {
        {"plain", [](ProbeWidget&) {}, true},
        {"hidden", [](ProbeWidget& w) { w.SetShown(false); }, false},
        {"disabled", [](ProbeWidget& w) { w.SetInputDisabled(true); }, false},
        {"not hit-testable", [](ProbeWidget& w) { w.SetHitTestable(false); }, false},
        {"no hit flag", [](ProbeWidget& w) { w.SetFlagChanges(0, Nimbo::WIDGETFLAG_HIT); }, false},
        {"inset away",
         [](ProbeWidget& w) {
             // The tested point is 10 from the left edge, so an inset of 20 puts it outside the
             // area that can be hit.
             w.SetInsets({20, 0, 0, 0});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWidget fresh("a2", nullptr);
        // Covers exactly the same area as a and is added later, so it is found first. On a miss a
        // may be found instead, which is why the result is compared with this widget and not with
        // null.
        fresh.Resize(100, 100, 100, 50);
        screen.AddWidget(&fresh);
        c.change(fresh);
        // Neither value is a possible answer here, so a hit has to write both.
        int x = -1, y = -1;
        Widget* found = manager.GetWidgetAt(110, 120, x, y);
        EXPECT_EQ(found == &fresh, c.hit);
        if (!c.hit) {
            EXPECT_NE(found, &fresh);
        } else {
            EXPECT_EQ(x, 10);
            EXPECT_EQ(y, 20);
        }
        screen.RemoveWidget(&fresh);
    }
}

TEST(WidgetManagerDraw, DirtyScreensAreDrawnInOrderThenTheOverlaysOnce)
{
    TestSystem system;
    auto renderer = std::make_shared<RecordingRenderer>();
    system.m_renderer = renderer;
    EventLog log;
    WidgetManager manager(nullptr);
    // The full area is 1088 wide: the 1024 game area with a margin of 32 on either side.
    manager.SetScreenArea({32, 0, 1024, 768}, {0, 0, 1088, 768});

    // Each screen fills a 10 x 10 square at its origin in its own colour; the first asks for an overlay.
    auto makeScreen = [&](const std::string& name, float x, int blue) {
        // The test owns the screen and the manager only gets a plain pointer.
        auto screen = std::make_unique<ProbeWidget>(name, &log);
        screen->Resize(x, 5, 10, 10);
        screen->onDraw = [blue](ProbeWidget&, Nimbo::Graphics& g) {
            g.SetColor(Nimbo::Color(0, 0, blue));
            g.FillRect(0, 0, 10, 10);
        };
        manager.AddWidget(screen.get());
        return screen;
    };
    auto first = makeScreen("first", 100, 1);
    auto second = makeScreen("second", 200, 2);
    auto hidden = makeScreen("hidden", 300, 3);
    auto clean = makeScreen("clean", 400, 4);
    hidden->SetShown(false);
    // Replaces the hook set by makeScreen with one that fills the same square and also asks for an
    // overlay on every draw.
    first->onDraw = [&](ProbeWidget& self, Nimbo::Graphics& g) {
        g.SetColor(Nimbo::Color(0, 0, 1));
        g.FillRect(0, 0, 10, 10);
        self.RequestOverlayPass(0);
    };
    first->onOverlay = [](ProbeWidget&, Nimbo::Graphics& g) {
        g.SetColor(Nimbo::Color(0, 0, 9));
        g.FillRect(1, 1, 2, 2);
    };
    // A first pass gets the initial drawing out of the way. The flags are then set by hand so that
    // exactly two visible screens are dirty, and the records are cleared.
    manager.DrawScreen();
    clean->SetDirtyFlag(false);
    first->MarkDirty();
    second->MarkDirty();
    hidden->SetDirtyFlag(true);
    renderer->calls.clear();
    log.clear();

    // The first screen is centred at 100 + 5 - 32 = 73 and 5 + 5 = 10. Its overlay is centred at
    // 100 + 1 + 1 - 32 = 70 and 5 + 1 + 1 = 7.
    EXPECT_TRUE(manager.DrawScreen());
    // Centres: screen origin + 5 less the game area's 32; the overlay's 2 x 2 square sits at (1, 1) in the first.
    EXPECT_EQ(renderer->Only({"fill"}),
              (std::vector<std::string>{"fill at 73 10 size 10 10 ff000001", "fill at 173 10 size 10 10 ff000002",
                                        "fill at 70 7 size 2 2 ff000009"}));
    // The overlay waits until the second screen is drawn too, so no later screen can paint over
    // it.
    EXPECT_EQ(log, (EventLog{"first:draw", "second:draw", "first:overlay"}));
    EXPECT_FALSE(first->IsDirty());
    EXPECT_FALSE(second->IsDirty());

    // Nothing dirty: nothing drawn, no overlay left over.
    renderer->calls.clear();
    log.clear();
    // The hidden screen was marked dirty but not drawn, so its flag is cleared by hand to leave
    // nothing dirty.
    hidden->SetDirtyFlag(false);
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(renderer->Only({"fill"}).empty());
    EXPECT_TRUE(log.empty());
}

TEST(WidgetManagerDraw, AnOverlayOfAWidgetThatLeftTheTreeIsNotDrawn)
{
    EventLog log;
    WidgetManager manager(nullptr);
    auto screen = std::make_unique<ProbeWidget>("s", &log);
    auto child = std::make_unique<ProbeWidget>("c", &log);
    screen->Resize(0, 0, 10, 10);
    manager.AddWidget(screen.get());
    screen->AddWidget(child.get());
    // The child asks for an overlay and is destroyed in the same draw, before the overlays run.
    // The manager must drop the request rather than call a deleted widget, so no "c:overlay" may
    // appear.
    screen->onDraw = [&](ProbeWidget&, Nimbo::Graphics&) {
        child->RequestOverlayPass(0);
        child.reset();
    };
    log.clear();
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"s:draw"}));
}
