/*
 * Runs the widget tree through probe widgets that write what happens to them into a shared event
 * log, and checks links, loading, updating, dirty marking, drawing and resource groups. Most tests
 * build widgets with Tree or Family, act on them, and then compare the log filtered by suffix, or
 * the widgets' own links and flags. The tests own nearly all widgets through smart pointers while
 * parents and the manager hold plain pointers, so destruction order and unlinking are part of what
 * is tested. Where only later events count, the log is cleared after the setup.
 */
#include "tests/Renderer/FakeImage.h"
#include "tests/Renderer/RecordingRenderer.h"
#include "tests/engine/core/TestSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using Nimbo::Widget;
using Nimbo::WidgetManager;

namespace {

struct Tree
{
    // Declared before the manager, so it is destroyed after it. Widgets from Make receive its
    // address and must be gone before the Tree is; the tests get this by declaring the tree first.
    EventLog log;
    WidgetManager manager{nullptr};

    // The caller owns the result, which belongs to no parent or manager yet. With the default size
    // and position all widgets cover the same 100 x 100 square, and the overlap tests below depend
    // on that.
    std::unique_ptr<ProbeWidget> Make(const std::string& name, float x = 0, float y = 0, int w = 100, int h = 100)
    {
        auto widget = std::make_unique<ProbeWidget>(name, &log);
        widget->Resize(x, y, w, h);
        return widget;
    }

    // Returns the matching entries in the order they were logged. An entry has to be longer than
    // the suffix, which also keeps the size subtraction from wrapping around. With "c:load",
    // "s:load" and "s:tick" in the log, ":load" gives the first two.
    std::vector<std::string> Only(const std::string& suffix) const
    {
        std::vector<std::string> found;
        for (const auto& entry : log)
            if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(entry);
        return found;
    }
};

// A screen "p" in the manager with the children a, b and c in that order.
struct Family : Tree
{
    // Members of Family are destroyed before those of Tree, in reverse order: c, b, a and then the
    // parent, all while the manager and the log still exist.
    std::unique_ptr<ProbeWidget> parent = Make("p"), a = Make("a"), b = Make("b"), c = Make("c");

    Family()
    {
        manager.AddWidget(parent.get());
        for (auto* w : {a.get(), b.get(), c.get()})
            parent->AddWidget(w);
        // Attaching the widgets has already written entries such as their loads; tests on a Family
        // start counting from here.
        log.clear();
    }
};

} // namespace

TEST(WidgetTree, AddingTwiceKeepsOneEntryAndLoadRunsOnFirstAttachmentOnly)
{
    Tree tree;
    auto screen = tree.Make("s");
    auto child = tree.Make("c");
    screen->AddWidget(child.get());
    // The parent link is set at once, but a manager is known only when the top of the subtree
    // hangs in one.
    EXPECT_EQ(child->GetManager(), nullptr);

    tree.manager.AddWidget(screen.get());
    tree.manager.AddWidget(screen.get());
    EXPECT_EQ(tree.manager.GetChildren().size(), 1u);
    EXPECT_EQ(child->GetManager(), &tree.manager);
    // The child is loaded before its screen, and the second AddWidget adds no further entry.
    EXPECT_EQ(tree.Only(":load"), (std::vector<std::string>{"c:load", "s:load"}));

    // Removal cuts only the link between the screen and the manager. The subtree stays together,
    // so the child keeps its parent but loses its manager along with the screen.
    tree.manager.RemoveWidget(screen.get());
    EXPECT_EQ(screen->GetParent(), nullptr);
    EXPECT_EQ(child->GetManager(), nullptr);
    EXPECT_EQ(child->GetParent(), screen.get());
    tree.manager.AddWidget(screen.get());
    // Still the two entries from the first time: coming back does not load the widgets again.
    EXPECT_EQ(tree.Only(":load").size(), 2u);
}

TEST(WidgetTree, AWidgetCannotJoinItsOwnSubtreeAndMovesBetweenParents)
{
    Tree tree;
    auto a = tree.Make("a");
    auto b = tree.Make("b");
    auto c = tree.Make("c");
    a->AddWidget(b.get());
    // a is already the parent of b, so accepting this call would close a ring and a walk through
    // the tree would not end. The next call tries the shortest ring, a widget inside itself. Both
    // have to leave the links as they were.
    b->AddWidget(a.get());
    a->AddWidget(a.get());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(b->GetChildren().empty());

    // b is not removed from a first. The move has to take it out of the old parent's list, or two
    // lists would hold the same widget.
    c->AddWidget(b.get());
    EXPECT_EQ(b->GetParent(), c.get());
    EXPECT_FALSE(a->HasWidget(b.get()));
}

// During the timed pass the first child acts on the tree; every remaining child is updated exactly once.
TEST(WidgetTree, ChangesToTheChildListDuringAnUpdateNeitherRepeatNorSkipASibling)
{
    // One change to the child list and the updates expected from the children, in order. A sibling
    // removed before its turn is missing from the list, while a itself is listed every time
    // because the change runs inside its own update.
    struct Case
    {
        const char* name;
        std::function<void(Widget& parent, Widget& a, Widget& b, Widget& c)> act;
        std::vector<std::string> updates;
    };
    const std::vector<Case> cases = {
        {"removes itself",
         [](Widget& p, Widget& a, Widget&, Widget&) { p.RemoveWidget(&a); },
         {"a:update", "b:update", "c:update"}},
        {"removes the next sibling",
         [](Widget& p, Widget&, Widget& b, Widget&) { p.RemoveWidget(&b); },
         {"a:update", "c:update"}},
        {"removes the last sibling",
         [](Widget& p, Widget&, Widget&, Widget& c) { p.RemoveWidget(&c); },
         {"a:update", "b:update"}},
        {"leaves and comes back",
         [](Widget& p, Widget& a, Widget&, Widget&) {
             // Adding a again puts it behind c, where a plain walk by position would meet it a
             // second time in the same pass.
             p.RemoveWidget(&a);
             p.AddWidget(&a);
         },
         {"a:update", "b:update", "c:update"}},
        {"moves to the front",
         [](Widget& p, Widget& a, Widget&, Widget&) { p.BringToFront(&a); },
         {"a:update", "b:update", "c:update"}},
        {"moves behind the last",
         [](Widget& p, Widget& a, Widget&, Widget& c) { p.PutInFront(&a, &c); },
         {"a:update", "b:update", "c:update"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Family tree;
        ProbeWidget &parent = *tree.parent, &a = *tree.a, &b = *tree.b, &c = *tree.c;
        // a is the first child, so the change happens while the parent is still walking its list
        // and b and c have not had their turn.
        a.onUpdate = [&](ProbeWidget&) { test.act(parent, a, b, c); };
        tree.manager.UpdateFrameTimed(0.01f);
        auto updates = tree.Only(":update");
        // The parent logs an update of its own, which is dropped so that the expected lists name
        // children only.
        updates.erase(std::remove(updates.begin(), updates.end(), "p:update"), updates.end());
        EXPECT_EQ(updates, test.updates);
    }
}

TEST(WidgetTree, EachWidgetTicksOncePerFrameAndDisabledSubtreesAreSkipped)
{
    Tree tree;
    auto screen = tree.Make("s");
    auto off = tree.Make("off");
    auto below = tree.Make("below");
    tree.manager.AddWidget(screen.get());
    screen->AddWidget(off.get());
    off->AddWidget(below.get());
    // Switching input off for this widget also takes its child below out of the ticking, although
    // the child's own flag is untouched.
    off->SetInputDisabled(true);
    tree.log.clear();

    tree.manager.UpdateFrame();
    screen->UpdateAll(Nimbo::WIDGETFLAGS_DEFAULT); // same frame: no second tick
    tree.manager.UpdateFrame();
    // Three passes but two frames: the first UpdateFrame ticks s, the direct UpdateAll adds
    // nothing, and the second UpdateFrame ticks s again.
    EXPECT_EQ(tree.Only(":tick"), (std::vector<std::string>{"s:tick", "s:tick"}));
}

TEST(WidgetTree, DestroyedContainerLeavesNoDanglingLinksInItsChildren)
{
    Tree tree;
    auto other = tree.Make("other");
    // Declared outside the inner block, so the child outlives the screen that contains it.
    auto child = tree.Make("child");
    {
        auto screen = tree.Make("s");
        tree.manager.AddWidget(screen.get());
        screen->AddWidget(child.get());
        // The point lies in both the screen and its child, and the child gets the hover. The
        // manager now holds a pointer into the subtree besides the parent links, and that one has
        // to be cleared too.
        tree.manager.OnPointerMove(10, 10);
        ASSERT_EQ(tree.manager.GetHoverWidget(), child.get());
    }
    EXPECT_TRUE(tree.manager.GetChildren().empty());
    EXPECT_EQ(tree.manager.GetHoverWidget(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetManager(), nullptr);
    // The orphaned child must be fit for use again, with no trace of the old parent that could
    // stop it from joining a new one.
    other->AddWidget(child.get());
    EXPECT_EQ(child->GetParent(), other.get());

    // The manager going first leaves its screens unlinked as well.
    auto manager = std::make_unique<WidgetManager>(nullptr);
    manager->AddWidget(other.get());
    // The links are cleared through the whole subtree: other loses parent and manager, and the
    // child inside it loses its manager as well.
    manager.reset();
    EXPECT_EQ(other->GetParent(), nullptr);
    EXPECT_EQ(other->GetManager(), nullptr);
    EXPECT_EQ(child->GetManager(), nullptr);
}

// The sign of a code picks the button and its size the number of clicks, except that 3 means the
// third button. The log shows this as index x clicks: -2 becomes "1x2", while 3 becomes "2x1" and
// not three clicks.
TEST(WidgetTree, ButtonCodesBecomeButtonIndexAndClickCount)
{
    const struct
    {
        int code;
        const char* press;
    } cases[] = {{1, "w:press 5,6 0x1"},
                 {2, "w:press 5,6 0x2"},
                 {-1, "w:press 5,6 1x1"},
                 {-2, "w:press 5,6 1x2"},
                 {3, "w:press 5,6 2x1"}};
    for (const auto& c : cases) {
        EventLog log;
        ProbeWidget widget("w", &log);
        int presses = 0;
        widget.SetPressCallback([&](Widget*) { ++presses; });
        widget.OnPointerDown(5, 6, c.code);
        EXPECT_EQ(log, (EventLog{c.press})) << c.code;
        // The press callback runs for codes 1 and 2 only, that is for button index 0. The other
        // buttons reach the widget's handler but not the callback.
        EXPECT_EQ(presses, c.code > 0 && c.code != 3 ? 1 : 0) << c.code;
    }
}

TEST(WidgetTree, ResizeMarksDirtyOnlyOnChange)
{
    Tree tree;
    auto screen = tree.Make("s", 0, 0, 200, 100);
    tree.manager.AddWidget(screen.get());
    // No frame is drawn in this test, so the flag is cleared by hand; otherwise the check after
    // the unchanged Resize would prove nothing.
    screen->SetDirtyFlag(false);
    screen->Resize(0, 0, 200, 100);
    EXPECT_FALSE(screen->IsDirty());
    // A shift by one pixel with the same size is enough to count as a change.
    screen->MoveTo(1, 0);
    EXPECT_TRUE(screen->IsDirty());
}

TEST(WidgetTree, HidingRedrawsWhatLayBelowDownToTheFirstOpaqueCover)
{
    // An opaque middle covers the bottom completely, so the redraw can stop there. A transparent
    // one lets the bottom show through, and both have to be drawn again.
    for (bool middleTransparent : {false, true}) {
        SCOPED_TRACE(middleTransparent);
        Tree tree;
        tree.manager.SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
        auto bottom = tree.Make("bottom", 0, 0, 1024, 768);
        auto middle = tree.Make("middle", 0, 0, 1024, 768);
        auto top = tree.Make("top", 100, 100, 50, 50);
        middle->SetTransparent(middleTransparent);
        for (auto* w : {bottom.get(), middle.get(), top.get()})
            tree.manager.AddWidget(w);
        // Drawing clears the dirty flags, so whatever is dirty later comes from hiding the top
        // widget.
        tree.manager.DrawScreen();
        for (auto* w : {bottom.get(), middle.get(), top.get()})
            ASSERT_FALSE(w->IsDirty());

        top->SetShown(false);
        EXPECT_TRUE(middle->IsDirty());
        EXPECT_EQ(bottom->IsDirty(), middleTransparent);
    }
}

TEST(WidgetTree, IsBelowFollowsDrawingOrderThroughSubtrees)
{
    Tree tree;
    auto a = tree.Make("a");
    auto a1 = tree.Make("a1");
    auto b = tree.Make("b");
    tree.manager.AddWidget(a.get());
    a->AddWidget(a1.get());
    tree.manager.AddWidget(b.get());
    EXPECT_TRUE(tree.manager.IsBelow(a.get(), b.get()));
    // a1 and b have different parents, so the answer comes from their ancestors among the screens:
    // a lies below b, and everything inside a does too.
    EXPECT_TRUE(tree.manager.IsBelow(a1.get(), b.get()));
    EXPECT_FALSE(tree.manager.IsBelow(b.get(), a1.get()));
    EXPECT_FALSE(tree.manager.IsBelow(nullptr, nullptr));
}

TEST(WidgetTree, ColoursGrowOnDemandAndFallBackOutsideTheList)
{
    ProbeWidget widget("w", nullptr);
    // Writing to index 2 makes the list three long, and the skipped indexes 0 and 1 hold the
    // default colour.
    widget.SetColor(2, Nimbo::Color(1, 2, 3));
    ASSERT_EQ(widget.GetColors().size(), 3u);
    EXPECT_EQ(widget.GetColor(2), Nimbo::Color(1, 2, 3));
    EXPECT_EQ(widget.GetColor(0), Nimbo::Color());
    // Reading past the end gives the default and does not grow the list; the size is still 3 when
    // it is checked below.
    EXPECT_EQ(widget.GetColor(7), Nimbo::Color());
    EXPECT_EQ(widget.GetColorOr(-1, Nimbo::Color(9, 9, 9)), Nimbo::Color(9, 9, 9));
    // A negative index is ignored on writing, whereas GetColorOr answers it with the caller's
    // fallback.
    widget.SetColor(-1, Nimbo::Color(1, 1, 1));
    EXPECT_EQ(widget.GetColors().size(), 3u);
    const int rgb[][3] = {{10, 20, 30}};
    // This replaces the list instead of overwriting its start, so the size drops from 3 to 1. The
    // alpha missing from the triples becomes 255.
    widget.SetColorsRgb(rgb, 1);
    ASSERT_EQ(widget.GetColors().size(), 1u);
    EXPECT_EQ(widget.GetColor(0), Nimbo::Color(10, 20, 30, 255));
}

TEST(WidgetTree, DrawNumberDrawsOneClippedCellPerDigit)
{
    TestSystem system;
    auto renderer = std::make_shared<RecordingRenderer>();
    system.m_renderer = renderer;
    auto digits = std::make_shared<FakeImage>();
    digits->width = 100; // cells of 10
    digits->height = 16;
    ProbeWidget widget("w", nullptr);
    Nimbo::Graphics graphics;

    widget.Draw(graphics); // a widget's drawing starts from opaque white
    renderer->calls.clear();
    // With cells of 10 and a gap of 2 each digit moves 12 to the right: 50, 62, 74, 86. Digit 1
    // starts at 10 in the strip, so the strip is drawn at 50 - 10 = 40; digit 2 gives 62 - 20 =
    // 42, and so on. The clip hides the other nine digits.
    widget.DrawNumber(graphics, 1234, 50, 20, digits, 2);
    // Cells at x, x + c + 2, x + 2c + 4, x + 3c + 6; the strip is shifted left by the digit's cell.
    EXPECT_EQ(renderer->Only({"clip", "image"}),
              (std::vector<std::string>{"clip 50 20 10 16", "image 40 20 flags 24 ffffffff blend 1", "clip 62 20 10 16",
                                        "image 42 20 flags 24 ffffffff blend 1", "clip 74 20 10 16",
                                        "image 44 20 flags 24 ffffffff blend 1", "clip 86 20 10 16",
                                        "image 46 20 flags 24 ffffffff blend 1"}));

    renderer->calls.clear();
    // Zero still has one digit; a loop that stops as soon as the value is 0 would draw nothing.
    widget.DrawNumber(graphics, 0, 0, 0, digits, 2);
    EXPECT_EQ(renderer->Only({"image"}).size(), 1u);
    renderer->calls.clear();
    // The largest 32-bit signed value has ten digits, the most a non-negative int can need.
    widget.DrawNumber(graphics, 2147483647, 0, 0, digits, 0);
    EXPECT_EQ(renderer->Only({"image"}).size(), 10u);
}

TEST(WidgetTree, ResourceGroupsAreHeldQueuedAndReleased)
{
    TestSystem system;
    auto resources = std::make_shared<Nimbo::ResourceManager>();
    system.m_resourceManager = resources;
    // The groups are declared before the screen asks for them, since an undeclared name ends the
    // loading, as the last part of this test shows.
    resources->DeclareGroup("Menu");
    resources->DeclareGroup("Intro");

    ProbeWidget screen("s", nullptr);
    screen.groups = {"Menu"};
    screen.firstTimeGroups = {"Intro"};
    screen.LoadResourceGroups();
    // The queued groups load on the loader thread.
    while (resources->IsLoaderBusy())
        std::this_thread::yield();
    ASSERT_EQ(screen.GetHeldGroups().size(), 2u);
    auto menu = screen.GetHeldGroups().at("Menu");
    EXPECT_TRUE(menu->IsLoaded());
    // While a handle is alive, asking for the group again gives that same handle and not a second
    // one.
    EXPECT_EQ(resources->AcquireGroup("Menu"), menu);

    // First-time groups go when the screen is popped; the rest stays until every handle is dropped.
    screen.ReleaseResourceGroups();
    EXPECT_EQ(screen.GetHeldGroups().count("Intro"), 0u);
    EXPECT_FALSE(screen.IsFirstActivation());
    // The group itself is kept so that its loaded flag can still be read once the handles are
    // gone.
    auto group = menu->GetGroup();
    // This handle would keep the group loaded, so it has to go before the screen drops its own.
    menu.reset();
    // The result tells whether anything was held: true for the remaining "Menu", false for the
    // second call on an empty set.
    EXPECT_TRUE(screen.ReleaseAllGroups());
    EXPECT_FALSE(group->loaded);
    EXPECT_FALSE(screen.ReleaseAllGroups());

    // An unknown group ends the loading at that name.
    ProbeWidget other("o", nullptr);
    // "Menu" is declared and would load by itself, but it stands behind the unknown name and is
    // never reached.
    other.groups = {"Nowhere", "Menu"};
    other.LoadResourceGroups();
    EXPECT_TRUE(other.GetHeldGroups().empty());
}

TEST(WidgetTree, ReorderingPutsAChildWhereAskedAndIgnoresStrangers)
{
    const struct
    {
        const char* name;
        std::function<void(Widget& p, Widget& a, Widget& b, Widget& c, Widget& stranger)> act;
        // The names of the children from the back to the front, starting from "abc". PutBehind(c,
        // b) gives "acb" and PutInFront(a, b) gives "bac". A stranger as the reference sends the
        // child to the front, while a stranger as the widget to move changes nothing.
        std::string order;
    } cases[] = {
        {"front", [](Widget& p, Widget& a, Widget&, Widget&, Widget&) { p.BringToFront(&a); }, "bca"},
        {"back", [](Widget& p, Widget&, Widget&, Widget& c, Widget&) { p.SendToBack(&c); }, "cab"},
        {"behind", [](Widget& p, Widget&, Widget& b, Widget& c, Widget&) { p.PutBehind(&c, &b); }, "acb"},
        {"in front", [](Widget& p, Widget& a, Widget& b, Widget&, Widget&) { p.PutInFront(&a, &b); }, "bac"},
        {"behind a stranger", [](Widget& p, Widget& a, Widget&, Widget&, Widget& s) { p.PutBehind(&a, &s); }, "bca"},
        {"a stranger", [](Widget& p, Widget&, Widget&, Widget&, Widget& s) { p.BringToFront(&s); }, "abc"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Family tree;
        auto stranger = tree.Make("s");
        test.act(*tree.parent, *tree.a, *tree.b, *tree.c, *stranger);
        std::string order;
        // The children are all ProbeWidgets with one-letter names, which makes the cast valid and
        // lets the joined names be read as the order.
        for (const Widget* w : tree.parent->GetChildren())
            order += static_cast<const ProbeWidget*>(w)->name;
        EXPECT_EQ(order, test.order);
    }
}

// A screen remembers where it stands among the screens; after the list changes, marking it must still reach
// exactly the overlapping screens that now lie above it (and, when hidden, the cover below it).
TEST(WidgetTree, MarkingAScreenAfterTheListChangedReachesTheScreensNowAboveIt)
{
    const struct
    {
        const char* name;
        std::function<void(WidgetManager& m, Widget& a, Widget& b, Widget& c)> act;
        char marked;
        bool hide;
        // The screens expected to be dirty, written in the fixed order a, b, c and not in drawing
        // order. After PutInFront(a, b) the screens stand as b, a, c: marking a reaches c above it
        // but not b, hence "ac". Hiding a also uncovers b, hence "abc".
        std::string dirty;
    } cases[] = {
        {"sent to back", [](WidgetManager& m, Widget&, Widget&, Widget& c) { m.SendToBack(&c); }, 'c', false, "abc"},
        {"brought to front", [](WidgetManager& m, Widget& a, Widget&, Widget&) { m.BringToFront(&a); }, 'a', false,
         "a"},
        {"put behind", [](WidgetManager& m, Widget& a, Widget&, Widget& c) { m.PutBehind(&c, &a); }, 'c', false,
         "abc"},
        {"put in front", [](WidgetManager& m, Widget& a, Widget& b, Widget&) { m.PutInFront(&a, &b); }, 'a', false,
         "ac"},
        {"put in front and hidden", [](WidgetManager& m, Widget& a, Widget& b, Widget&) { m.PutInFront(&a, &b); },
         'a', true, "abc"},
        {"a sibling removed", [](WidgetManager& m, Widget&, Widget& b, Widget&) { m.RemoveWidget(&b); }, 'a', false,
         "ac"},
        {"removed and added again",
         [](WidgetManager& m, Widget& a, Widget&, Widget&) {
             m.RemoveWidget(&a);
             m.AddWidget(&a);
         },
         'a', false, "a"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Tree tree;
        tree.manager.SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
        auto a = tree.Make("a"), b = tree.Make("b"), c = tree.Make("c");
        for (auto* w : {a.get(), b.get(), c.get()})
            tree.manager.AddWidget(w);
        // The change comes before the drawing, so the dirt it causes itself is drawn away and only
        // the later marking is measured.
        test.act(tree.manager, *a, *b, *c);
        tree.manager.DrawScreen();
        // Only the screens still in the manager are drawn and counted.
        std::vector<ProbeWidget*> shown;
        // A removed screen has no parent. It is not drawn, so its flag would say nothing about the
        // marking.
        for (auto* w : {a.get(), b.get(), c.get()})
            if (w->GetParent())
                shown.push_back(w);
        for (auto* w : shown)
            ASSERT_FALSE(w->IsDirty());

        ProbeWidget* marked = test.marked == 'a' ? a.get() : test.marked == 'b' ? b.get() : c.get();
        if (test.hide)
            marked->SetShown(false);
        else
            marked->MarkDirty();
        std::string dirty;
        for (auto* w : shown)
            if (w->IsDirty())
                dirty += w->name;
        EXPECT_EQ(dirty, test.dirty);
    }
}

TEST(WidgetTree, RemoveAllWidgetsEmptiesTheSubtreeAndCanDestroyIt)
{
    Tree tree;
    auto screen = tree.Make("s");
    auto kept = tree.Make("kept");
    auto keptChild = tree.Make("keptChild");
    tree.manager.AddWidget(screen.get());
    screen->AddWidget(kept.get());
    kept->AddWidget(keptChild.get());
    // With these arguments nothing is deleted, but the removal goes down the tree: kept loses its
    // own child as well and both stay with their unique_ptrs.
    screen->RemoveAllWidgets(false, true);
    EXPECT_TRUE(screen->GetChildren().empty());
    EXPECT_TRUE(kept->GetChildren().empty());
    EXPECT_EQ(keptChild->GetParent(), nullptr);
    EXPECT_EQ(keptChild->GetManager(), nullptr);

    // Children that were made for the container alone go with it.
    screen->AddWidget(new ProbeWidget("owned", &tree.log));
    // With true as the first argument the container deletes its children. A child owned by a
    // unique_ptr must not be inside at that moment, or it would be deleted twice.
    screen->RemoveAllWidgets(true, false);
    EXPECT_TRUE(screen->GetChildren().empty());
}

TEST(WidgetTree, ParentWidgetIsLockedFromTheBoundParent)
{
    Tree tree;
    // Made shared because the child's lookup returns a shared pointer, which needs an owner it can
    // share with.
    auto parent = std::shared_ptr<ProbeWidget>(tree.Make("p"));
    auto child = tree.Make("c");
    EXPECT_EQ(child->GetParentWidget(), nullptr);

    // An unbound parent gives nothing: there is no shared owner to lock.
    parent->AddWidget(child.get());
    EXPECT_EQ(child->GetParentWidget(), nullptr);
    // Tells the parent about its own shared owner. The link between the two widgets was already
    // there; only now can the child turn it into a shared pointer.
    parent->BindSelf(parent);
    EXPECT_EQ(child->GetParentWidget(), parent);

    // The manager is a container but no widget.
    tree.manager.AddWidget(parent.get());
    EXPECT_EQ(parent->GetParentWidget(), nullptr);
    tree.manager.RemoveWidget(parent.get());
    parent->RemoveWidget(child.get());
}
