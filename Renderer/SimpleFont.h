#pragma once

#include "Renderer/Font.h"
#include "Renderer/ImageQuad.h"

#include <array>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Image;

// A bitmap font: a description file of characters, advances, glyph rectangles and offsets, and one glyph image.
class SimpleFont : public Font
{
public:
    struct Glyph
    {
        wchar_t character = 0;
        int x = 0, y = 0, width = 0, height = 0; // rectangle in the glyph image, pixels
        int offsetX = 0, offsetY = 0;            // from the pen position and the top of the line
        int advance = 0;
    };

    SimpleFont() = default;

    bool Load(const std::string& id, const std::string& filePath) override;
    float GetAscent() const override { return float(ascent) * m_scaleY; }
    float GetAscentPadding() const override { return float(ascentPadding) * m_scaleY; }
    float GetDescent() const override { return GetHeight() - GetAscent(); }
    float GetHeight() const override { return float(height) * m_scaleY; }
    float GetLineSpacingOffset() const override { return float(lineSpacingOffset) * m_scaleY; }
    float GetLineSpacing() const override { return GetHeight() + GetLineSpacingOffset(); }
    float StringWidth(const std::wstring& text) const override;
    float CharWidthOf(wchar_t c) const override { return CharWidth(c, 0); }
    // No kerning: the previous character is not used.
    float CharWidth(wchar_t c, wchar_t previous) const override;
    // Draws a copy of the text: characters the font lacks are drawn with its fallback glyph and remembered.
    void Draw(Graphics& graphics, float x, float y, const Matrix3& transform, const std::wstring& text,
              const Color& colour) override;
    bool HasChar(wchar_t c) const override { return m_glyphs.count(c) != 0; }
    bool HasOwnGlyph(wchar_t c) const override { return HasChar(c) && m_standIns.count(c) == 0; }

    void SetCorrectionScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    void SetUpperCase(bool on) { m_upperCase = on; }
    void SetFiltering(bool on) { m_filtering = on; }
    void SetCorrectCharWidths(bool on) { m_correctCharWidths = on; }

    int GetPointSize() const { return m_pointSize; }
    const std::string& GetLayerImageName() const { return m_layerImageName; }
    const std::shared_ptr<Image>& GetGlyphImage() const { return m_glyphImage; }
    const Glyph* FindGlyph(wchar_t c) const;

private:
    class DescriptionParser;

    // The glyph a character draws with, entering a fallback for a character the font lacks.
    const Glyph* GlyphForDrawing(wchar_t c);
    // The glyph that stands in for a character the font lacks: "_" when the font has it, else the glyph of the
    // smallest character; none for an empty font.
    const Glyph* StandIn() const;
    void Clear();

    std::string m_descriptionPath;
    std::string m_layerImageName;
    std::map<wchar_t, std::shared_ptr<Glyph>> m_glyphs;
    // The characters entered in m_glyphs with the stand-in glyph.
    std::set<wchar_t> m_standIns;
    std::vector<std::shared_ptr<Glyph>> m_glyphList; // file order, while loading
    int m_pointSize = 0;
    std::shared_ptr<Image> m_glyphImage;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_upperCase = false;
    bool m_filtering = false;
    bool m_correctCharWidths = false;
    // The drawing glyphs of the first characters, looked up once each: texts are drawn (and probed) every frame.
    std::array<const Glyph*, 256> m_drawGlyphs{};
    // Reused by every draw, so that drawing a text allocates nothing once they have grown.
    std::wstring m_upperText;
    std::vector<ImageQuad> m_quads;
    std::vector<TransformedImageQuad> m_transformedQuads;
};

} // namespace Nimbo
