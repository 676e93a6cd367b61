#pragma once
// What buttons do to the clips that show them: the text content of a clip, its colour, its text set on it and on
// its outline and shadow copies, the animation above a "PIVOT_" clip, and the size of a text in a font.

#include "Renderer/Color.h"

#include <memory>
#include <string>

namespace Nimbo {

class Clip;
class Font;
class TRenderableString2;
class TTimeAnimation;

namespace ButtonClips {

std::shared_ptr<TRenderableString2> TextOf(const std::shared_ptr<Clip>& clip);
// The text shows exactly this colour until the clip's own colour is next handed down.
void SetTextColor(const std::shared_ptr<Clip>& clip, const Color& colour);
void SetTextKey(const std::shared_ptr<Clip>& clip, const std::string& key);
void SetTextW(const std::shared_ptr<Clip>& clip, const std::wstring& text);
// The key-frame animation of the clip two levels up when the clip's parent is a "PIVOT_" clip.
std::shared_ptr<TTimeAnimation> PivotedAnimation(const std::shared_ptr<Clip>& clip);
// The widest line and the line count times the font's height; both 0 without a font or text.
void MeasureText(Font* font, const std::wstring& text, float& width, float& height);

} // namespace ButtonClips
} // namespace Nimbo
