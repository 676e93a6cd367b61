#pragma once
// The filled rectangle and the frame drawn around it from a border strip and a corner picture.

#include "Renderer/Color.h"
#include "Renderer/DrawChange.h"
#include "engine/content/ClipContent.h"

#include <memory>
#include <string>

namespace Nimbo {

class Image;

class TRectRenderable : public TRenderable
{
public:
    TRectRenderable(float width, float height);

    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetInheritedColor(const Color& color) override
    {
        m_inherited = color;
        NoteDrawChange();
    }
    // Nothing of it changes over time: the update walk passes clips that hold only such contents by.
    void Update(float) final {}
    bool HasUpdateWork() const final { return false; }
    // It only draws.
    bool DrawsWithoutEffect() const override { return true; }
    // The plain rectangle; a frame draws pictures that the resource manager may let go.
    bool MarksDrawChanges() const override { return true; }

    void SetShown(bool shown)
    {
        m_shown = shown;
        NoteDrawChange();
    }
    void SetColor(const Color& color)
    {
        m_color = color;
        NoteDrawChange();
    }
    bool IsShown() const { return m_shown; }
    const Color& GetColor() const { return m_color; }
    const Color& GetInheritedColor() const { return m_inherited; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }

protected:
    void FillRect(Graphics& graphics, const Matrix3& matrix) const;

    Color m_color{0, 0, 0, 0xAA};
    Color m_inherited{255, 255, 255, 255};
    bool m_shown = true;
    float m_width;
    float m_height;
};

// The images belong to the resource manager; the frame only looks at them.
class TFrameRenderable : public TRectRenderable
{
public:
    TFrameRenderable(float width, float height, const std::string& borderImage, const std::string& cornerImage);

    std::shared_ptr<TClipContent> Clone() const override;
    // A frame without either picture (or with a border too thin to give an edge) draws its fill alone.
    void Draw(Graphics& graphics, const Matrix3& matrix) override;

    bool HasBorderAndCorner() const;
    bool MarksDrawChanges() const override { return false; }
    // Its drawing marks a change (see MarksDrawChanges), so the walk reaches it even when nothing is drawn.
    bool DrawsWithoutEffect() const override { return false; }

private:
    std::weak_ptr<Image> m_border;
    std::weak_ptr<Image> m_corner;
};

} // namespace Nimbo
