/*
 * Lays out and draws a text inside a box centred on the clip's origin. The setters store their
 * values and mark the layout dirty where text or wrap width has changed; Draw calls Layout, which
 * then rebuilds the measured lines. Colour and alignment take effect while drawing, so changing
 * them costs no new layout.
 */
#include "engine/content/RenderableString2.h"

#include "Renderer/DrawChange.h"

#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"

#include <algorithm>

namespace Nimbo {

namespace {

// A key shows as its own text when there is no application yet or it knows no translation.
std::wstring LocalizedText(const std::string& key)
{
    std::wstring text;
    auto application = System::GetApplication();
    if (!application || !application->GetLocalizedText(key, text))
        text = Utf8ToWide(key);
    return text;
}

} // namespace

TRenderableString2::TRenderableString2(const std::string& key, Font* font) : m_font(font)
{
    SetText(key);
}

std::shared_ptr<TClipContent> TRenderableString2::Clone() const
{
    return std::make_shared<TRenderableString2>(*this);
}

void TRenderableString2::SetText(const std::string& key)
{
    NoteDrawChange();
    m_key = key;
    m_text = LocalizedText(key);
    UnescapeText(m_text);
    m_dirty = true;
}

void TRenderableString2::SetTextW(const std::wstring& text)
{
    NoteDrawChange();
    // A literal text has no key, so GetTextKey gives an empty one from here on.
    m_key.clear();
    m_text = text;
    UnescapeText(m_text);
    m_dirty = true;
}

void TRenderableString2::SetColor(const Color& color)
{
    if (color == m_color)
        return;
    NoteDrawChange();
    m_color = color;
    m_effective = ColorMultiply(m_color, m_inherited);
}

void TRenderableString2::SetInheritedColor(const Color& color)
{
    if (color == m_inherited)
        return;
    NoteDrawChange();
    m_inherited = color;
    m_effective = ColorMultiply(m_color, m_inherited);
}

void TRenderableString2::SetWrapWidth(float width)
{
    NoteDrawChange();
    if (width != m_wrapWidth) {
        m_wrapWidth = width;
        m_dirty = true;
    }
}

void TRenderableString2::Layout()
{
    if (!m_dirty)
        return;
    // Cleared before the early return, so an empty text or no font counts as laid out, with no
    // lines and zero size.
    m_dirty = false;
    m_lines.clear();
    m_widest = 0;
    m_textHeight = 0;
    if (!m_font || m_text.empty())
        return;
    std::vector<std::wstring> pieces;
    if (m_wrapWidth > 0.0f)
        WrapTextLines(pieces, m_font, m_text, m_wrapWidth);
    else
        SplitWideText(m_text, pieces, L"\n", false);
    m_textHeight = m_font->GetLineSpacing() * static_cast<float>(pieces.size());
    for (std::wstring& piece : pieces) {
        const float width = m_font->StringWidth(piece);
        m_widest = std::max(m_widest, width);
        m_lines.emplace_back(std::move(piece), width);
    }
}

void TRenderableString2::Draw(Graphics& graphics, const Matrix3& matrix)
{
    if (!m_font || m_text.empty())
        return;
    // Runs before the DrawsNothing check, so the measures are up to date even when drawing is
    // switched off.
    Layout();
    if (Graphics::DrawsNothing())
        return;
    graphics.SetColor(m_effective);
    graphics.SetFont(m_font);
    // A box size of zero or less counts as zero, and the text aligns to the origin itself.
    const float bw = m_boxWidth > 0.0f ? m_boxWidth : 0.0f;
    const float bh = m_boxHeight > 0.0f ? m_boxHeight : 0.0f;
    float y = 0.0f;
    switch (m_vAlign) {
    case 1:
        y = -bh / 2.0f;
        break;
    case 0:
        // A box 100 high with 40 of text gives 30 - 50 = -20, so the text spans -20 to 20.
        y = (bh - m_textHeight) / 2.0f - bh / 2.0f;
        break;
    case 2:
        y = bh - m_textHeight - bh / 2.0f;
        break;
    default:
        break;
    }
    y += m_font->GetAscent();
    const float advance = m_font->GetLineSpacing();
    for (const Line& line : m_lines) {
        float x = 0.0f;
        switch (m_hAlign) {
        case -1:
            x = -bw / 2.0f;
            break;
        case 0:
            x = (bw - line.second) / 2.0f - bw / 2.0f;
            break;
        case 1:
            x = bw - line.second - bw / 2.0f;
            break;
        default:
            break;
        }
        m_font->Draw(graphics, x, y, matrix, line.first, m_effective);
        y += advance;
    }
}

} // namespace Nimbo
