#pragma once
// A named node of a scene's clip tree: its own transform, an optional content and modifiers, two colours that
// multiply down the tree, visibility, a variant mask and an ordered list of children (later children draw over
// earlier ones). Children are owned by shared pointers; parents, the scene and a clip's own self are weak.
// Clips are made only through Create, CreateDetached or a deep Clone, so they always know their own pointer.

#include "Renderer/Color.h"
#include "Renderer/DrawChange.h"
#include "engine/content/LoadArena.h"
#include "engine/content/Transform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Nimbo {

class Graphics;
class Scene;
class TRenderModifer;
class TTransModifer;

class Clip : public TTransform
{
public:
    // Filled from the load arena while a scene loads (see LoadArena).
    using Children = std::vector<std::shared_ptr<Clip>, LoadListAllocator<std::shared_ptr<Clip>>>;

    static std::shared_ptr<Clip> Create(std::string_view name, const std::weak_ptr<Scene>& scene);
    static std::shared_ptr<Clip> CreateDetached(const std::string& name);
    ~Clip() override;
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // The content side of a clip does nothing: clips draw, update and copy through their own operations below.
    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetInheritedColor(const Color& color) override;
    // The update traversal: content, children, transform modifier, then the absolute size.
    void Update(float seconds) override;
    void SetTransform(const Matrix3& matrix) override;
    // The content's hit test at a point in this clip's space; false without content.
    bool HitTestContent(float x, float y) const override;
    // A clip held as a content draws nothing.
    bool MarksDrawChanges() const override { return true; }
    // Hands the world matrix to the content and, as their parent matrix, to every child.
    void OnTransformChanged() override;

    // The draw traversal; the offset is applied after each clip's final matrix.
    virtual void DrawWithParent(Graphics& graphics, const Matrix3& offset);
    virtual void DrawAt(Graphics& graphics, float x, float y);
    virtual void Draw(Graphics& graphics);

    virtual void SetVisible(bool visible)
    {
        if (visible == m_visible)
            return;
        NoteDrawChange();
        NoteShownChange();
        m_visible = visible;
        MirrorMarks();
        // The draw walk leaves a hidden child's mark out of its parent's: a subtree shown again with a mark of its
        // own marks the clips above it once more.
        if (visible && m_drawWork)
            MarkDrawWorkAbove();
    }
    virtual void SetShown(bool shown) { SetVisible(shown); }
    virtual bool IsVisible() const { return m_visible; }

    // The first child named names[0], then below it names[1], and so on; empty when any is missing.
    virtual std::shared_ptr<Clip> FindChildByNames(const std::string* names, int count) const;
    std::shared_ptr<Clip> FindChildByNames(const std::vector<std::string>& names) const;
    // "a.b" finds the child a, then its child b. "a..b" looks for a child with an empty name between them; a
    // trailing "." adds no name; an empty path finds nothing.
    virtual std::shared_ptr<Clip> FindChild(const std::string& path) const;
    // The names of a dotted path: empty names between two dots are kept, a trailing dot adds none.
    static std::vector<std::string> SplitPath(const std::string& path);

    virtual std::shared_ptr<TRenderable> GetRenderable() const;
    virtual std::shared_ptr<TClipContent> GetContent() const { return m_content; }
    virtual const std::string& GetName() const { return m_name; }
    // This clip itself; a fresh identity transform if the clip somehow has no self reference.
    virtual std::shared_ptr<TTransform> GetTransform() const;
    virtual std::shared_ptr<Scene> GetScene() const { return m_scene.lock(); }
    // Hands this clip and everything below it to another scene (clips moved in from a scene file being merged).
    void SetSceneOfTree(const std::weak_ptr<Scene>& scene);
    virtual int GetChildCount() const { return static_cast<int>(m_children.size()); }
    virtual const Children& GetChildren() const { return m_children; }
    virtual std::shared_ptr<Clip> GetChild(int index) const;
    virtual std::shared_ptr<TTransModifer> GetTransModifier() const
    {
        return m_modifiers ? m_modifiers->trans : nullptr;
    }
    std::shared_ptr<TRenderModifer> GetRenderModifier() const { return m_modifiers ? m_modifiers->render : nullptr; }
    // The dotted path from the top of the tree ("_root.a.b" for a scene's clip).
    virtual std::string GetFullPath() const;
    // A deep copy, attached nowhere: modifiers and content copied where their kinds allow, children copied in order.
    virtual std::shared_ptr<Clip> Clone();
    // The same copy without one clip below this one and what it holds (none for a null pointer).
    std::shared_ptr<Clip> CloneLeavingOut(const Clip* leftOut);
    // The effective colour: own colour times the inherited one.
    virtual Color GetColor() const;
    const Color& GetOwnColor() const { return m_ownColor; }
    const Color& GetInheritedColor() const { return m_inheritedColor; }
    virtual void SetVariantMask(uint32_t mask)
    {
        m_variantMask = mask;
        NoteDrawChange();
    }
    virtual uint32_t GetVariantMask() const { return m_variantMask; }

    // A point in world space: converted into this clip's space, then tested against the content.
    virtual bool HitTest(float x, float y) const;
    // A point in this clip's own space, converted to world space, then FindClipAt.
    virtual std::shared_ptr<Clip> FindClipAtParent(float x, float y);
    // The first clip whose content is hit, this clip before its children; visibility and masks do not matter.
    virtual std::shared_ptr<Clip> FindClipAt(float x, float y);

    virtual void SetContent(std::shared_ptr<TClipContent> content);
    // SetContent for a content whose kind leaves SetTransform as the content base has it, doing nothing: the world
    // matrix it would be handed is not worked out (a loader setting the contents of thousands of clips).
    void SetContentThatIgnoresTransform(std::shared_ptr<TClipContent> content);
    // Makes this clip the content's owner and hands it the world matrix.
    virtual void SetContentRef(const std::shared_ptr<TClipContent>& content);
    virtual void SetDrawCenter(bool drawCenter, uint32_t centerColor);
    bool GetDrawCenter() const { return m_drawCenter; }
    uint32_t GetCenterColor() const { return m_centerColor; }
    // Bakes the modifier's current matrix into the local matrix for good.
    virtual void ApplyTransModifier();

    // Child creation and copies. Each refuses a non-empty name that a child already has.
    virtual std::shared_ptr<Clip> CreateChild(const std::shared_ptr<TClipContent>& content, const std::string& name);
    virtual std::shared_ptr<Clip> AddCopyOf(const std::shared_ptr<Clip>& source);
    virtual std::shared_ptr<Clip> CreateChildByValue(std::shared_ptr<TClipContent> content, const std::string& name);
    virtual std::shared_ptr<Clip> AddCopyAfter(const std::shared_ptr<Clip>& after, const std::shared_ptr<Clip>& source);
    virtual std::shared_ptr<Clip> CreateChildAfter(const std::shared_ptr<Clip>& after,
                                                   const std::shared_ptr<TClipContent>& content,
                                                   const std::string& name);
    // The named child is replaced in its place by a copy of the source (or a new clip) of that name; with the flag
    // the new clip takes over the replaced child's transform.
    virtual std::shared_ptr<Clip> ReplaceChildWithCopy(const std::shared_ptr<Clip>& source, const std::string& name,
                                                       bool keepTransform);
    virtual std::shared_ptr<Clip> ReplaceChildWithNew(std::shared_ptr<TClipContent> content, const std::string& name,
                                                      bool keepTransform);

    // Refused when the new parent is this clip or lies below it. Touches no list of children.
    virtual void SetParent(const std::shared_ptr<Clip>& parent);
    virtual std::shared_ptr<Clip> GetParent() const { return m_parent.lock(); }
    virtual void SetTransModifier(std::shared_ptr<TTransModifer> modifier);
    virtual void SetRenderModifier(std::shared_ptr<TRenderModifer> modifier);

    // Drawing order; a clip that is not a child is left alone.
    virtual void BringToFront(const std::shared_ptr<Clip>& child);
    // Puts the child directly after the reference child, or at the end when the reference is not a child.
    virtual void MoveAbove(const std::shared_ptr<Clip>& child, const std::shared_ptr<Clip>& reference);
    virtual void SendToBack(const std::shared_ptr<Clip>& child);

    // Moving a clip in: it leaves its old parent. Refused for a clip that would become its own ancestor.
    virtual bool AddChild(const std::shared_ptr<Clip>& clip);
    // AddChild for a clip that is in no tree and has no children yet (one just made): the checks that guard a tree
    // against loops and moves are left out, as they cannot fail. Any other clip takes the full AddChild.
    bool AddNewChild(const std::shared_ptr<Clip>& clip);
    // The same for a caller that holds this clip's world matrix already (a loader adding a body's children). The
    // clip is taken from the caller's pointer when it is attached, without counting it up and down again; a clip
    // refused stays with the caller.
    bool AddNewChild(std::shared_ptr<Clip>&& clip, const Matrix3& world);
    // The same for a caller that knows besides that no child has the clip's name (it keeps the names of the
    // children), and that nothing has asked whether the clip is shown (it made the clip and kept it to itself):
    // the children are not searched for the name, and the attachment counts as no change of what is shown, since
    // no answer taken before it can be about the clip.
    bool AddNewChildOfNewName(std::shared_ptr<Clip>&& clip, const Matrix3& world);
    // The same for a copy that Clone has just made, with whatever it holds, and kept to itself by the caller: it is
    // in no tree, and nothing in this tree lies below it, so the walk up this tree that guards against loops is
    // left out, and the attachment counts as no change of what is shown. With nameIsNew the caller knows besides
    // that no child has the copy's name.
    bool AddNewCopy(std::shared_ptr<Clip>&& copy, const Matrix3& world, bool nameIsNew);
    // These also refuse a second empty name.
    virtual bool InsertBefore(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip);
    virtual bool InsertAfter(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip);
    virtual bool RemoveChildByRenderable(const std::shared_ptr<TRenderable>& renderable);
    virtual bool RemoveChildByName(const std::string& name);
    virtual bool RemoveChild(const std::shared_ptr<Clip>& clip);
    // Detaches every child and releases the content as well.
    virtual void RemoveAllChildren();

    virtual void SetColorArgb(uint32_t argb);
    // Stores the own colour without handing it down; a loader that builds a whole tree hands colours down once
    // at the end (SetColor on the top clip) instead of once per level.
    void SetOwnColorArgb(uint32_t argb);
    // Stores the own colour and hands the effective colour to every child, then to the content.
    virtual void SetColor(const Color& color);
    // Takes the inherited colour and hands the effective colour to the content alone: for a loader whose children
    // have theirs already.
    void TakeInheritedColor(const Color& color);
    virtual void SetDrawAbsolute(bool on)
    {
        m_drawAbsolute = on;
        NoteDrawChange();
    }
    virtual bool IsDrawAbsolute() const { return m_drawAbsolute; }
    // The clip's scale follows the zoom's view scale on every update, so it keeps its size on screen.
    virtual void SetAbsoluteSize(bool on)
    {
        m_absoluteSize = on;
        NoteDrawChange();
        if (on)
            MarkUpdateWork();
    }
    virtual bool IsAbsoluteSize() const { return m_absoluteSize; }
    virtual bool IsSelfOrDescendantOf(const std::shared_ptr<Clip>& clip) const;
    // Whether this clip and every clip above it are visible (asked of button clips on every frame).
    bool IsShownWithParents() const;
    // Counts what can change any clip's IsShownWithParents: a clip shown or hidden, attached, detached, given a
    // parent by hand or destroyed. An answer taken at one count holds while the count stays the same.
    static std::uint64_t ShownChanges() { return s_shownChanges.load(std::memory_order_relaxed); }
    bool IsSelfOrDescendantOf(const Clip* clip) const;
    virtual void SetName(const std::string& name) { m_name = name; }

    // Something at or below this clip may have work on an update again (a content that starts animating, a
    // modifier or a child added): the update walk goes down to it. The walk itself clears the mark of a subtree
    // in which it found nothing to do.
    void MarkUpdateWork();
    bool HasUpdateWorkBelow() const { return m_updateWork; }
    // Something at or below this clip may do something when drawn by a renderer that draws nothing (a content that
    // starts animating, a modifier or a child added): the walk of such a renderer goes down to it again. That walk
    // itself clears the mark of a subtree in which no content does anything when drawn.
    void MarkDrawWork();

protected:
    // The scene comes as a reference of the clip's own, taken before its memory was (see Create).
    Clip(std::string_view name, std::weak_ptr<Scene>&& scene);
    // The member-wise part of a deep copy, in the given scene: no parent, children, content or modifiers.
    Clip(const Clip& other, std::weak_ptr<Scene>&& scene);

    // False when the clip belongs to a scene whose variant mask it misses.
    bool MeetsSceneMask() const;
    // The scene of a traversal's top clip, taken once: the clips below that belong to the same scene test their
    // masks against its mask without taking the scene again.
    struct SceneMask
    {
        const std::weak_ptr<Scene>* scene = nullptr;
        bool alive = false;
        uint32_t mask = 0;
        // The draw's offset is the identity, every bit of it: each clip's kept draw matrix is its final matrix.
        bool identityOffset = false;
        // The renderer draws nothing: contents take no matrix (see Graphics::DrawsNothing).
        bool drawsNothing = false;
    };
    SceneMask TakeSceneMask() const;
    bool MeetsSceneMask(const SceneMask& taken) const;
    void UpdateTree(float seconds, const SceneMask& taken);
    // Where a walk over the children goes on after the child it walked at index i, with that child's marks taken
    // again: the walk may have removed or moved that child, or changed the children before it. A child walked
    // already and now further on is handed back in walkedAhead, for the walk to pass by.
    size_t NextAfterWalked(const Clip* walked, size_t i, const Clip*& walkedAhead)
    {
        if (i < m_children.size() && m_children[i].get() == walked) {
            m_childMarks[i] = walked->OwnMarks();
            return i + 1;
        }
        return NextAfterMovedChild(walked, i, walkedAhead);
    }
    size_t NextAfterMovedChild(const Clip* walked, size_t i, const Clip*& walkedAhead);
    void DrawTree(Graphics& graphics, const Matrix3& offset, const SceneMask& taken);
    bool HasChildNamed(const std::string& name) const;
    // Index of a child by pointer, -1 when it is none.
    int IndexOf(const Clip* child) const;
    // IndexOf, looking first where the child last stood.
    int IndexOfListed(const Clip* child) const;
    int IndexOfName(const std::string& name) const;
    int IndexOfName(std::string_view name) const;
    void Attach(const std::shared_ptr<Clip>& clip, size_t index);
    // With unseen, the caller made the clip (or copy) and kept it to itself: no answer about it was taken, so the
    // attachment does not count as a change of what is shown.
    void Attach(std::shared_ptr<Clip> clip, size_t index, const Matrix3& world, bool unseen = false);
    void DetachAt(size_t index);
    std::shared_ptr<Clip> ReplaceChildAt(size_t index, const std::shared_ptr<Clip>& clip, const std::string& name,
                                         bool keepTransform);
    bool InsertAt(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip, bool after);

private:
    // What a parent keeps of each child, beside its pointer, for the walks: whether the child has update work
    // below it, draw work below it, and is shown. A walk reads these in the parent, in a row, and passes by a child
    // with nothing to do without touching its memory: a scene's clips lie far apart.
    enum : std::uint8_t
    {
        kMarkUpdate = 1,
        kMarkDraw = 2,
        kMarkVisible = 4,
        kMarkAll = kMarkUpdate | kMarkDraw | kMarkVisible,
    };
    using ChildMarks = std::vector<std::uint8_t, LoadListAllocator<std::uint8_t>>;
    // This clip's marks as its parent keeps them. A clip given a parent by hand reports every mark: the parent
    // that lists it need not be the one it knows, so it is walked always and decides by its own flags.
    std::uint8_t OwnMarks() const
    {
        if (m_parentByHand)
            return kMarkAll;
        return std::uint8_t((m_updateWork ? kMarkUpdate : 0) | (m_drawWork ? kMarkDraw : 0) |
                            (m_visible ? kMarkVisible : 0));
    }
    // Copies this clip's marks into the parent that lists it.
    void MirrorMarks();
    // Adds to the marks kept of a child; nothing when the child is not listed (yet).
    void AddChildMarks(const Clip* child, std::uint8_t marks);
    // Marks the clips above this one up to the first that is marked already.
    void MarkDrawWorkAbove();
    static void NoteShownChange() { s_shownChanges.fetch_add(1, std::memory_order_relaxed); }
    // Asks the processor for the members a draw walk reads first.
    void PrefetchForDraw() const
    {
        __builtin_prefetch(&m_variantMask);
        __builtin_prefetch(&GetKeptDrawMatrix());
    }
    // Makes this clip the owner of the content it now holds and hands it the world matrix.
    void AdoptContent();
    Color EffectiveColour() const;
    // Whether this clip's own part of an update does anything: its content's, its modifier's or its size's.
    bool UpdatesItself() const;
    // Hands the effective colour to every child and then to the content, without virtual calls on the way down.
    void HandDownColour();

    // The modifiers, which few clips have, live apart.
    struct Modifiers
    {
        std::shared_ptr<TTransModifer> trans;
        std::shared_ptr<TRenderModifer> render;
    };
    Modifiers& ModifiersToSet();

    // The mask and the flags follow the transform's own members (its draw matrix last); what the walks touch comes
    // next, so that a walk over a whole tree reads few cache lines.
    uint32_t m_variantMask = 0xFFFFFFFFu;
    bool m_visible = true;
    bool m_drawCenter = false;
    bool m_drawAbsolute = false;
    bool m_absoluteSize = false;
    // Cleared only by an update walk that found no work at or below this clip; while set, every clip above is
    // set too.
    bool m_updateWork = true;
    // The same for the walk of a renderer that draws nothing: cleared only by such a walk that found no clip at or
    // below this one whose drawing does anything but draw; while set, every clip above is set too, up to the first
    // hidden one (a hidden subtree is not drawn, and is marked above again when shown).
    bool m_drawWork = true;
    // SetParent has set the parent, which need not list this clip: the clip is walked on every update.
    bool m_parentByHand = false;
    // What a walk reads of every clip it visits, in one run of memory: the scene (for the mask), the content, the
    // children and their marks, the modifiers and the clip's own reference (its content's owner is checked by it).
    std::weak_ptr<Scene> m_scene;
    std::shared_ptr<TClipContent> m_content;
    Children m_children;
    // The children's marks, in the order of m_children; exact after a walk, and set at once wherever a mark of a
    // child is set (a parent may keep a mark that its child has lost: the walk then visits it and corrects it).
    ChildMarks m_childMarks;
    std::unique_ptr<Modifiers> m_modifiers;
    std::weak_ptr<Clip> m_self;
    Color m_inheritedColor{255, 255, 255, 255};
    Color m_ownColor{255, 255, 255, 255};
    std::string m_name;
    std::weak_ptr<Clip> m_parent;
    // The parent's address, set and cleared with m_parent, for walks up the tree that take no reference: a parent
    // clears it in its children before it goes.
    Clip* m_parentClip = nullptr;
    // Where this clip last stood in its parent's children: a hint, checked before it is used.
    mutable std::uint32_t m_indexInParent = 0;
    uint32_t m_centerColor = 0xFF000000u;

    // Changed from any thread (scenes are built on loader threads too); starts above 0, which stands for never.
    inline static std::atomic<std::uint64_t> s_shownChanges{1};
};

} // namespace Nimbo
