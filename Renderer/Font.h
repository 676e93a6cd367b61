#pragma once

#include "Renderer/Color.h"

#include <string>

namespace Nimbo {

class Graphics;
class Matrix3;

// What the drawing context measures and draws text with. Text is wide, one 16-bit unit per character.
class Font
{
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    // Reads the font from its file; id is the resource id.
    virtual bool Load(const std::string& id, const std::string& filePath) = 0;
    virtual float GetAscent() const { return float(ascent); }
    virtual float GetAscentPadding() const { return float(ascentPadding); }
    virtual float GetDescent() const { return float(height - ascent); }
    virtual float GetHeight() const { return float(height); }
    virtual float GetLineSpacingOffset() const { return float(lineSpacingOffset); }
    virtual float GetLineSpacing() const { return float(lineSpacingOffset + height); }
    virtual float StringWidth(const std::wstring&) const { return 0.0f; }
    virtual float CharWidthOf(wchar_t c) const { return StringWidth(std::wstring(1, c)); }
    virtual float CharWidth(wchar_t c, wchar_t /*previous*/) const { return CharWidthOf(c); }
    // Draws one line whose baseline starts at (x, y), through the transform, in the colour.
    virtual void Draw(Graphics& /*graphics*/, float /*x*/, float /*y*/, const Matrix3& /*transform*/,
                      const std::wstring& /*text*/, const Color& /*colour*/)
    {
    }
    virtual bool HasChar(wchar_t) const { return false; }
    // Whether the character has a glyph of its own, not one standing in since a draw met it without one: what a
    // text field may take in.
    virtual bool HasOwnGlyph(wchar_t c) const { return HasChar(c); }

    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int lineSpacingOffset = 0;
    std::string path; // set by the resource manager after a successful load
    std::string id;
};

} // namespace Nimbo
