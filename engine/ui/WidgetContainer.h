#pragma once
// A node of the widget tree: an ordered list of child widgets (not owned) and the recursive update, draw and
// invalidation passes. The first child is drawn first; the last one lies on top.

#include "Renderer/DrawChange.h"
#include "engine/core/Matrix3.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>

namespace Nimbo {

class Graphics;
class Widget;
class WidgetManager;

struct WidgetRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WidgetPoint
{
    int x = 0;
    int y = 0;
};

// Widget flags passed down the tree.
enum : std::uint32_t
{
    WIDGETFLAG_UPDATE = 1,
    WIDGETFLAG_MARK_DIRTY = 2,
    WIDGETFLAG_DRAW = 4,
    WIDGETFLAG_HIT = 0x10,
    WIDGETFLAGS_DEFAULT = 0x3D,
};

class WidgetContainer
{
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual bool BindSelf(const std::shared_ptr<WidgetContainer>& self);
    // The container's shared pointer from its bound weak self; empty when it was never bound or is going away.
    std::shared_ptr<WidgetContainer> LockSelf() const { return m_self.lock(); }
    virtual void Load() {}
    virtual ~WidgetContainer();
    virtual WidgetRect GetRect() const;
    virtual bool Intersects(const WidgetContainer& other) const;
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(const Widget* widget) const;
    virtual void ForgetWidget(Widget* /*widget*/) {}
    virtual void RemoveAllWidgets(bool destroy, bool recursive);
    virtual void FocusWidget(Widget* /*widget*/) {}
    virtual bool IsBelow(const Widget* a, const Widget* b) const;
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual WidgetPoint GetAbsolutePosition() const;
    virtual void MarkChildDirty(Widget* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyFull(Widget* child);
    virtual void MarkDirtyFull();
    virtual void OnAddedToManager(WidgetManager* manager);
    virtual void OnRemovedFromManager(WidgetManager* manager);
    virtual void Tick() { ++m_frameCount; }
    virtual void UpdateAll(std::uint32_t flags);
    virtual void Update(float /*frameTime*/) {}
    virtual void UpdateAllTimed(std::uint32_t flags, float frameTime);
    virtual void Draw(Graphics& /*graphics*/) {}
    virtual void DrawAll(std::uint32_t flags, Graphics& graphics);
    virtual void VisitAll();
    virtual void Visit() {}
    // Whether every change of what Draw draws marks a change (NoteDrawChange) when it is made; one that does not
    // is taken to change whenever it draws.
    virtual bool MarksDrawChanges() const { return false; }
    virtual void SetTransform(const Matrix3& transform)
    {
        if (std::memcmp(&m_transform, &transform, sizeof transform) != 0)
            NoteDrawChange();
        m_transform = transform;
    }

    const WidgetList& GetChildren() const { return m_children; }
    WidgetManager* GetManager() const { return m_manager; }
    WidgetContainer* GetParent() const { return m_parent; }
    bool IsDirty() const { return m_dirty; }
    void SetDirtyFlag(bool dirty) { m_dirty = dirty; }
    bool IsLoaded() const { return m_loaded; }
    std::int32_t GetFrameCount() const { return m_frameCount; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const Matrix3& GetTransform() const { return m_transform; }
    bool IsTransparent() const { return m_transparent; }
    void SetTransparent(bool transparent)
    {
        m_transparent = transparent;
        NoteDrawChange();
    }
    void SetFlagChanges(std::uint32_t add, std::uint32_t remove)
    {
        m_addFlags = add;
        m_removeFlags = remove;
        NoteDrawChange();
    }
    std::uint32_t EffectiveFlags(std::uint32_t inherited) const { return (inherited | m_addFlags) & ~m_removeFlags; }

protected:
    WidgetList m_children;
    WidgetManager* m_manager = nullptr;
    WidgetContainer* m_parent = nullptr;
    std::weak_ptr<WidgetContainer> m_self;
    bool m_loaded = false;
    bool m_restart = false;
    WidgetList::iterator m_updateCursor = m_children.end();
    std::int64_t m_lastFrame = 0;
    std::int32_t m_frameCount = 0;
    bool m_dirty = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    Matrix3 m_transform;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_transparent = false;
    std::uint32_t m_addFlags = 0;
    std::uint32_t m_removeFlags = 0;

private:
    template <typename Step> void VisitChildrenForUpdate(std::uint32_t flags, Step step);
    // Takes the widget out of the list, moving the update cursor past it when it stands there.
    WidgetList::iterator Unlink(WidgetList::iterator position);
    // Takes a child out and puts it back where `where` (called after the removal) points; others are ignored.
    template <typename Where> void MoveChild(Widget* widget, Where where);
    // Depth first: the widget's subtree leaves the manager before the widget itself.
    static void DetachFromManager(Widget* widget, WidgetManager* manager);
    // Clears the links to a manager that is going away, through the subtree.
    static void ClearManagerLinks(Widget* widget, const WidgetContainer* manager);
    bool IsAtRoot() const { return m_parent == nullptr; }
    // Where a child stands in this node's list: kept in the child while this node is its parent (a widget whose
    // parent is this node is listed here), looked up otherwise.
    WidgetList::iterator PositionOf(const Widget* child);

    // The update pass each child was last visited in, so that a child moved or re-added behind the cursor
    // during a pass is not updated twice.
    std::uint64_t m_visitedInPass = 0;
    // This node's place in its parent's list, set when it is put there; good while m_parent lists it.
    WidgetList::iterator m_positionInParent{};
};

} // namespace Nimbo
