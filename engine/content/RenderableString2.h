#pragma once
// The text content: a localised key or a literal text, laid out into lines only when something changed, placed
// in a box centred on the clip's origin by its horizontal and vertical alignment.

#include "Renderer/Color.h"
#include "Renderer/DrawChange.h"
#include "engine/content/ClipContent.h"
#include "engine/content/KeyframeTargets.h"

#include <string>
#include <utility>
#include <vector>

namespace Nimbo {

class Font;

class TRenderableString2 : public TRenderable, public IKeyframeTextTarget
{
public:
    using Line = std::pair<std::wstring, float>;

    // The font is not owned and may be none (then nothing draws).
    TRenderableString2(const std::string& key, Font* font);

    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetInheritedColor(const Color& color) override;
    // Nothing of it changes over time: the update walk passes clips that hold only such contents by.
    void Update(float) final {}
    bool HasUpdateWork() const final { return false; }
    bool MarksDrawChanges() const override { return true; }

    void SetText(const std::string& key) override;
    void SetTextW(const std::wstring& text) override;
    const std::wstring& GetWideText() const { return m_text; }
    const std::string& GetTextKey() const { return m_key; }
    Font* GetFont() const { return m_font; }
    void SetColor(const Color& color);
    void SetColorRgba(int red, int green, int blue, int alpha) { SetColor(Color(red, green, blue, alpha)); }
    const Color& GetColor() const { return m_color; }
    const Color& GetInheritedColor() const { return m_inherited; }
    void SetWrapWidth(float width);
    // -1 left, 0 centre, 1 right.
    void SetHAlign(int align)
    {
        m_hAlign = align;
        NoteDrawChange();
    }
    // 1 top, 0 centre, 2 bottom.
    void SetVAlign(int align)
    {
        m_vAlign = align;
        NoteDrawChange();
    }
    void SetBoxSize(float width, float height)
    {
        m_boxWidth = width;
        m_boxHeight = height;
        NoteDrawChange();
    }
    void Layout();

    bool IsLayoutDirty() const { return m_dirty; }
    const std::vector<Line>& GetLines() const { return m_lines; }
    float GetWidestLine() const { return m_widest; }
    float GetTextHeight() const { return m_textHeight; }

private:
    std::string m_key;
    std::wstring m_text;
    Font* m_font;
    Color m_color{255, 255, 255, 255};
    Color m_inherited{255, 255, 255, 255};
    Color m_effective{255, 255, 255, 255};
    int m_hAlign = -1;
    int m_vAlign = 1;
    float m_wrapWidth = 0;
    float m_boxWidth = 0;
    float m_boxHeight = 0;
    bool m_dirty = true;
    std::vector<Line> m_lines;
    float m_widest = 0;
    float m_textHeight = 0;
};

} // namespace Nimbo
