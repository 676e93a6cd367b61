/*
 * Runs update, draw, visit and dirty marking through a tree of widgets kept in drawing order.
 * AddWidget sets a widget's parent, manager and list position before its hooks run, and
 * RemoveWidget clears them after the hooks, because hooks and dirty marks still climb through
 * those links. Dirty marks travel up to the root, where overlapping siblings are marked as well.
 * Hooks may change the tree during a walk: drawing, visiting and attaching go over a copy of the
 * child list and recheck membership, while the update pass keeps a cursor that Unlink moves on.
 */
#include "engine/ui/WidgetContainer.h"

#include "Renderer/Graphics.h"
#include "engine/core/Log.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"

#include <algorithm>
#include <vector>

namespace Nimbo {

namespace {

// Raised before use, so the first pass is 1 and differs from the 0 that a new widget holds in
// m_visitedInPass.
std::uint64_t g_updatePassSerial = 0;

// Edges are half open, so rectangles that merely touch do not overlap: x 0 with width 10 against x
// 10 fails at 10 < 10.
bool Overlap(const WidgetRect& a, const WidgetRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The children as they are now, so that a callback that changes the list does not upset the walk.
std::vector<Widget*> Snapshot(const WidgetContainer::WidgetList& children)
{
    return std::vector<Widget*>(children.begin(), children.end());
}

} // namespace

bool WidgetContainer::BindSelf(const std::shared_ptr<WidgetContainer>& self)
{
    m_self = self;
    return true;
}

WidgetContainer::~WidgetContainer()
{
    // Going through the parent also makes the manager, if there is one, drop its hover, press and
    // focus pointers to this node.
    if (m_parent)
        m_parent->RemoveWidget(static_cast<Widget*>(this));
    m_parent = nullptr;
    // The children outlive this node in their owners' hands: they must not point back at it. Leaving the
    // parent has already detached them from the manager, unless this node is the manager itself.
    for (Widget* child : m_children) {
        child->m_parent = nullptr;
        ClearManagerLinks(child, this);
    }
    m_children.clear();
}

// Goes down only while the link matches, so a child detached earlier, whose link is null, ends the
// walk at once. No hooks run here.
void WidgetContainer::ClearManagerLinks(Widget* widget, const WidgetContainer* manager)
{
    WidgetContainer* node = widget;
    if (node->m_manager != manager)
        return;
    node->m_manager = nullptr;
    for (Widget* child : node->m_children)
        ClearManagerLinks(child, manager);
}

WidgetRect WidgetContainer::GetRect() const
{
    return {static_cast<int>(m_x), static_cast<int>(m_y), m_width, m_height};
}

bool WidgetContainer::Intersects(const WidgetContainer& other) const
{
    return Overlap(GetRect(), other.GetRect());
}

// Null or a widget already listed here changes nothing in the tree. A widget with another parent
// is moved, leaving that parent first.
void WidgetContainer::AddWidget(Widget* widget)
{
    NoteDrawChange();
    if (!widget || HasWidget(widget))
        return;
    // Climbs to the root. A widget found on this path would become its own ancestor, and the
    // recursive walks would then never end.
    for (const WidgetContainer* node = this; node; node = node->m_parent) {
        if (node == widget) {
            NIMBO_LOG(LogError, "a widget cannot become a child of itself or of its own subtree");
            return;
        }
    }
    // A widget lives in one list only; a second list would keep a pointer to it after it is gone.
    if (widget->m_parent)
        widget->m_parent->RemoveWidget(widget);

    m_children.push_back(widget);
    // These links must be in place before the calls below: MarkDirtyFull reaches the siblings
    // through m_parent and finds the widget's place through m_positionInParent.
    widget->m_positionInParent = std::prev(m_children.end());
    widget->m_manager = m_manager;
    widget->m_parent = this;
    if (m_manager) {
        widget->OnAddedToManager(m_manager);
        widget->MarkDirtyFull();
        // The new widget may lie under a pointer that has not moved.
        m_manager->RecheckHover();
    }
    MarkDirty();
}

WidgetContainer::WidgetList::iterator WidgetContainer::Unlink(WidgetList::iterator position)
{
    // With children A, B, C and the cursor on B, removing B puts the cursor on C. m_restart then
    // tells the update loop not to step again, or C would be skipped.
    if (position == m_updateCursor) {
        m_updateCursor = m_children.erase(position);
        m_restart = true;
        return m_updateCursor;
    }
    return m_children.erase(position);
}

void WidgetContainer::DetachFromManager(Widget* widget, WidgetManager* manager)
{
    // A hook run for one child may take out another, so each is checked again before it is
    // detached.
    for (Widget* child : Snapshot(widget->GetChildren())) {
        if (widget->HasWidget(child) && child->GetManager())
            DetachFromManager(child, manager);
    }
    // The manager drops its pointers first, then the hook runs, then the area is marked while
    // m_parent is still set. The link goes last, so GetManager() still answers inside the hook.
    manager->ForgetWidget(widget);
    widget->OnRemovedFromManager(manager);
    widget->MarkDirtyFull();
    static_cast<WidgetContainer*>(widget)->m_manager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    NoteDrawChange();
    auto position = std::find(m_children.begin(), m_children.end(), widget);
    if (position == m_children.end())
        return;
    // m_parent stays set until this is done, since marking what lay under the widget goes through
    // it. A widget without a manager leaves with no hooks and no dirty marks.
    if (widget->m_manager)
        DetachFromManager(widget, widget->m_manager);
    widget->m_parent = nullptr;
    // Callbacks above may have changed the list: look the widget up again.
    position = std::find(m_children.begin(), m_children.end(), widget);
    if (position != m_children.end())
        Unlink(position);
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(m_children.begin(), m_children.end(), widget) != m_children.end();
}

// Each round takes out the front child, so the loop also copes with hooks that change the list.
// With destroy set the children must come from new. They are deleted after removal, when their
// destructor no longer finds a parent to call. Without recursive, grandchildren are kept and
// merely lose their parent link.
void WidgetContainer::RemoveAllWidgets(bool destroy, bool recursive)
{
    NoteDrawChange();
    while (!m_children.empty()) {
        Widget* child = m_children.front();
        RemoveWidget(child);
        if (recursive)
            child->RemoveAllWidgets(destroy, recursive);
        if (destroy)
            delete child;
    }
}

namespace {

// 1 when a is met first in drawing order (each node before its children), 2 when b is, 0 when neither is.
int FindFirstOf(const WidgetContainer& node, const Widget* a, const Widget* b)
{
    for (const Widget* child : node.GetChildren()) {
        if (child == a)
            return 1;
        if (child == b)
            return 2;
        if (int found = FindFirstOf(*child, a, b))
            return found;
    }
    return 0;
}

} // namespace

// A parent counts as below its descendants. The search ends at the first match, so the answer is
// true when a is found even if b is not in the tree, and false when neither is.
bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const
{
    return FindFirstOf(*this, a, b) == 1;
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : Snapshot(m_children)) {
        if (!HasWidget(child))
            continue;
        // Set before the recursion so that the child's own MarkDirty, which comes back to this
        // node's MarkChildDirty, returns at once instead of scanning siblings again.
        child->m_dirty = true;
        child->MarkAllDirty();
    }
}

template <typename Where> void WidgetContainer::MoveChild(Widget* widget, Where where)
{
    NoteDrawChange();
    auto position = std::find(m_children.begin(), m_children.end(), widget);
    if (position == m_children.end())
        return;
    // The target is worked out after the removal, because an iterator to the widget's old place
    // would no longer be valid. If the widget stood at the update cursor, the cursor moves to its
    // successor.
    Unlink(position);
    static_cast<WidgetContainer*>(widget)->m_positionInParent = m_children.insert(where(), widget);
    widget->OnOrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget)
{
    MoveChild(widget, [this] { return m_children.end(); });
}

void WidgetContainer::SendToBack(Widget* widget)
{
    MoveChild(widget, [this] { return m_children.begin(); });
}

// Insertion is in front of the iterator found: with A, B, C, putting C behind B gives A, C, B. A
// reference that is not listed, or is the widget itself, yields end(), so the widget lands on top.
void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    MoveChild(widget, [this, reference] { return std::find(m_children.begin(), m_children.end(), reference); });
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    MoveChild(widget, [this, reference] {
        auto at = std::find(m_children.begin(), m_children.end(), reference);
        return at == m_children.end() ? at : std::next(at);
    });
}

// Fractions are cut at each level, not on the sum: 1.6 inside a parent at 1.6 gives 1 + 1 = 2.
WidgetPoint WidgetContainer::GetAbsolutePosition() const
{
    WidgetPoint point{static_cast<int>(m_x), static_cast<int>(m_y)};
    if (m_parent) {
        const WidgetPoint parent = m_parent->GetAbsolutePosition();
        point.x += parent.x;
        point.y += parent.y;
    }
    return point;
}

// A node with a parent leaves its own flag to MarkChildDirty, which reads the old value to tell
// whether there is still work to do.
void WidgetContainer::MarkDirty()
{
    if (m_parent)
        m_parent->MarkChildDirty(static_cast<Widget*>(this));
    else
        m_dirty = true;
}

void WidgetContainer::MarkDirtyFull()
{
    if (m_parent)
        m_parent->MarkChildDirtyFull(static_cast<Widget*>(this));
    else
        m_dirty = true;
}

WidgetContainer::WidgetList::iterator WidgetContainer::PositionOf(const Widget* child)
{
    // List iterators stay valid while other elements come and go, so the stored position saves a
    // search.
    const WidgetContainer* node = child;
    if (node->m_parent == this)
        return node->m_positionInParent;
    return std::find(m_children.begin(), m_children.end(), child);
}

void WidgetContainer::MarkChildDirty(Widget* child)
{
    if (!child || child->m_dirty)
        return;
    MarkDirty();
    child->m_dirty = true;
    // Below the root the flag is enough, since DrawAll draws shown children whether dirty or not.
    // DrawScreen skips clean children of the root, so there the overlapping ones need marks too.
    if (!IsAtRoot())
        return;
    // What lies under a transparent child shows through it and has to be redrawn first.
    if (child->m_transparent) {
        MarkChildDirtyFull(child);
        return;
    }
    auto position = PositionOf(child);
    if (position == m_children.end())
        return;
    // A widget marked already is passed by: marking it again would do nothing.
    for (auto it = std::next(position); it != m_children.end(); ++it) {
        if (!(*it)->m_dirty && (*it)->IsShown() && (*it)->Intersects(*child))
            MarkChildDirty(*it);
    }
}

// Does not stop at a child that is already dirty, as the widgets under it may still be unmarked.
// The flag is set before the scans so that calls between overlapping siblings do not come back to
// this child.
void WidgetContainer::MarkChildDirtyFull(Widget* child)
{
    if (!child)
        return;
    MarkDirtyFull();
    child->m_dirty = true;
    if (!IsAtRoot())
        return;
    auto position = PositionOf(child);
    if (position == m_children.end())
        return;

    // What the child covered must be redrawn, down to the first opaque widget that covers all of it.
    WidgetRect area = child->GetRect();
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, static_cast<int>(m_width));
    const int bottom = std::min(area.y + area.height, static_cast<int>(m_height));
    // Clipped to this node: x -10 with width 50 gives left 0, right 40 and width 40. A negative
    // size means the child lies outside, and the area becomes empty.
    area = right - left < 0 || bottom - top < 0 ? WidgetRect{} : WidgetRect{left, top, right - left, bottom - top};
    const float lastX = static_cast<float>(area.x + area.width - 1);
    const float lastY = static_cast<float>(area.y + area.height - 1);

    for (auto it = std::make_reverse_iterator(position); it != m_children.rend(); ++it) {
        Widget* below = *it;
        if (!below->IsShown())
            continue;
        // Two opposite corners stand for the whole area; with x 0 and width 40 the last pixel is
        // 39. Nothing further down can show through such a cover, so the scan ends.
        if (!below->m_transparent && below->ContainsPoint(static_cast<float>(area.x), static_cast<float>(area.y)) &&
            below->ContainsPoint(lastX, lastY)) {
            below->MarkDirty();
            break;
        }
        if (!below->m_dirty && below->Intersects(*child))
            MarkChildDirty(below);
    }
    for (auto it = std::next(position); it != m_children.end(); ++it) {
        if (!(*it)->m_dirty && (*it)->IsShown() && (*it)->Intersects(*child))
            MarkChildDirty(*it);
    }
}

void WidgetContainer::OnAddedToManager(WidgetManager* manager)
{
    for (Widget* child : Snapshot(m_children)) {
        if (!HasWidget(child))
            continue;
        // Set before the hook, so the child can already reach the manager from inside it.
        child->m_manager = manager;
        child->OnAddedToManager(manager);
    }
    MarkDirty();
}

void WidgetContainer::OnRemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : Snapshot(m_children)) {
        if (!HasWidget(child))
            continue;
        manager->ForgetWidget(child);
        child->OnRemovedFromManager(manager);
        child->m_manager = nullptr;
    }
}

// The child is not touched after its step, so a step may remove or even delete it. Children
// appended meanwhile are still reached. A child moved to the end is met again, but its pass number
// matches and it is not stepped twice.
template <typename Step> void WidgetContainer::VisitChildrenForUpdate(std::uint32_t flags, Step step)
{
    const std::uint64_t pass = ++g_updatePassSerial;
    m_updateCursor = m_children.begin();
    while (m_updateCursor != m_children.end()) {
        m_restart = false;
        Widget* child = *m_updateCursor;
        WidgetContainer* node = child;
        if (node->m_visitedInPass != pass) {
            node->m_visitedInPass = pass;
            if (!child->IsInputDisabled())
                step(child, flags);
        }
        // A removed or moved child has already moved the cursor on to its successor.
        if (m_restart)
            continue;
        ++m_updateCursor;
    }
    m_restart = true;
}

void WidgetContainer::UpdateAll(std::uint32_t flags)
{
    // Removed flags win over added ones, and the result is handed down, so a change made here
    // holds for the subtree unless a child alters it again.
    const std::uint32_t mask = EffectiveFlags(flags);
    if (mask & WIDGETFLAG_MARK_DIRTY)
        MarkDirty();
    if (!m_manager)
        return;
    // Ticks at most once per manager frame, however often UpdateAll is called within it.
    if ((mask & WIDGETFLAG_UPDATE) && m_manager->GetFrameCount() != m_lastFrame) {
        m_lastFrame = m_manager->GetFrameCount();
        Tick();
    }
    VisitChildrenForUpdate(mask, [](Widget* child, std::uint32_t childFlags) { child->UpdateAll(childFlags); });
}

void WidgetContainer::UpdateAllTimed(std::uint32_t flags, float frameTime)
{
    const std::uint32_t mask = EffectiveFlags(flags);
    if (mask & WIDGETFLAG_MARK_DIRTY)
        MarkDirty();
    if (!m_manager)
        return;
    // There is no frame check here: Update runs on each call, with the time given.
    if (mask & WIDGETFLAG_UPDATE)
        Update(frameTime);
    VisitChildrenForUpdate(
        mask, [frameTime](Widget* child, std::uint32_t childFlags) { child->UpdateAllTimed(childFlags, frameTime); });
}

void WidgetContainer::DrawAll(std::uint32_t flags, Graphics& graphics)
{
    // Every widget here has overlay priority 0: only overlays asked for below it are drawn first.
    if (m_manager && m_manager != this)
        m_manager->RunOverlayPasses(0);
    const std::uint32_t mask = EffectiveFlags(flags);
    if (mask & WIDGETFLAG_DRAW) {
        // A widget that does not report its own changes is taken as changed whenever it draws.
        if (!MarksDrawChanges()) {
            NoteDrawChange();
        }
        Draw(graphics);
    }
    for (Widget* child : Snapshot(m_children)) {
        if (!HasWidget(child) || !child->IsShown())
            continue;
        // Each child gets its own copy, so its translation does not carry over to the next
        // sibling.
        Graphics copy(graphics);
        copy.Translate(child->m_x, child->m_y);
        child->DrawAll(mask, copy);
        // Unless cleared, the flag would make the next MarkChildDirty return early.
        child->m_dirty = false;
    }
}

void WidgetContainer::VisitAll()
{
    Visit();
    for (Widget* child : Snapshot(m_children)) {
        if (HasWidget(child))
            child->VisitAll();
    }
}

} // namespace Nimbo
