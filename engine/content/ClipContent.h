#pragma once
// What a clip can carry: the abstract content base and the interface levels that let a content be tested for
// its kind. Contents are drawn centred on their clip's origin through the final matrix the clip hands them.

#include <cstddef>
#include <memory>

namespace Nimbo {

class Clip;
class Color;
class Graphics;
class Matrix3;

class TClipContent
{
public:
    TClipContent() = default;
    TClipContent(const TClipContent&) = default;
    TClipContent& operator=(const TClipContent&) = default;
    virtual ~TClipContent() = default;

    // Kept for the slot order of the content interface; nothing calls it.
    virtual std::ptrdiff_t AddressDistance(const void* from, const void* to) const;
    // A new content of the same kind and state, or none when the kind cannot be copied.
    virtual std::shared_ptr<TClipContent> Clone() const = 0;
    // Kept for the slot order of the content interface; no kind does anything in it.
    virtual void Reserved() {}
    virtual void Draw(Graphics& graphics, const Matrix3& matrix);
    // The colour the owning clip hands down (its own colour times everything above it).
    virtual void SetInheritedColor(const Color& color);
    virtual void Update(float seconds);
    // Whether Update has anything to do now; the clips' update walk passes by a subtree in which no content has.
    // A kind that answers false at times calls StartsUpdating whenever it comes to answer true again. A kind
    // whose Update does nothing at all answers false and makes its Update final.
    virtual bool HasUpdateWork() const { return true; }
    // Whether every change of what Draw draws marks a change (NoteDrawChange) when it is made. A kind that does
    // not is taken to change whenever it draws: a screen that shows it is probed on every frame.
    virtual bool MarksDrawChanges() const { return false; }
    // The owning clip's world matrix, sent whenever it changes.
    virtual void SetTransform(const Matrix3& matrix);
    // The hit test in the owning clip's space. Only the image content answers; every other kind misses.
    virtual bool HitTestContent(float x, float y) const;
    // Whether SetTransform does anything: true for every kind that overrides it. The clips work the world matrix out
    // for their content only when it takes it.
    virtual bool TakesTransform() const { return false; }
    // Whether Draw, when the renderer draws nothing, changes nothing at all; the walk of such a renderer then passes
    // by a subtree of such contents. A kind that answers true at times calls StartsDrawing whenever it comes to
    // answer false again.
    virtual bool DrawsWithoutEffect() const { return false; }

    void SetOwner(const std::weak_ptr<Clip>& owner) { m_owner = owner; }
    std::shared_ptr<Clip> GetOwner() const { return m_owner.lock(); }
    // Whether the clip of this reference is the owner, without taking either.
    bool IsOwnedBy(const std::weak_ptr<Clip>& clip) const
    {
        return !m_owner.owner_before(clip) && !clip.owner_before(m_owner);
    }

protected:
    // The content has update work again: the update walk goes down to its owning clip once more.
    void StartsUpdating() const;
    // The content's Draw does something again when nothing is drawn: the walk goes down to its owning clip once more.
    void StartsDrawing() const;

private:
    std::weak_ptr<Clip> m_owner;
};

// Interface levels without operations of their own.
class TTimeUpdatable : public TClipContent
{
};

class TRenderable : public TTimeUpdatable
{
};

// The level of the contents that change over time (images, particles, animations, widgets).
class TUpdatable : public TRenderable
{
};

} // namespace Nimbo
