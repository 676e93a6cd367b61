/*
 * Text setters reach a clip and, through its parent, the sibling copies named after it plus a
 * shadow suffix, so an outline or shadow keeps the same words as the text it belongs to. Colour
 * goes to the clip's own text alone, which leaves the copies in theirs. A missing clip, parent or
 * text content ends a call quietly, so callers can pass on whatever a lookup gave them.
 */
#include "engine/ui/ButtonClips.h"

#include "Renderer/Font.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/ShadowSuffixes.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <vector>

namespace Nimbo {
namespace ButtonClips {

namespace {

// The clip and each outline or shadow copy beside it.
template <typename Step> void ForTextAndCopies(const std::shared_ptr<Clip>& clip, Step step)
{
    if (!clip)
        return;
    step(clip);
    auto parent = clip->GetParent();
    if (!parent)
        return;
    for (const char* suffix : kShadowSuffixes) {
        if (auto copy = parent->FindChild(clip->GetName() + suffix))
            step(copy);
    }
}

} // namespace

std::shared_ptr<TRenderableString2> TextOf(const std::shared_ptr<Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<TRenderableString2>(clip->GetContent()) : nullptr;
}

void SetTextColor(const std::shared_ptr<Clip>& clip, const Color& colour)
{
    if (auto text = TextOf(clip)) {
        text->SetColor(colour);
        text->SetInheritedColor(Color(255, 255, 255, 255));
    }
}

void SetTextKey(const std::shared_ptr<Clip>& clip, const std::string& key)
{
    ForTextAndCopies(clip, [&key](const std::shared_ptr<Clip>& target) {
        auto text = TextOf(target);
        // An unchanged key is skipped, so setting the same key again leaves alone a text that was
        // put there directly.
        if (!text || text->GetTextKey() == key)
            return;
        text->SetText(key);
        if (key.empty())
            text->SetTextW(std::wstring());
    });
}

void SetTextW(const std::shared_ptr<Clip>& clip, const std::wstring& value)
{
    ForTextAndCopies(clip, [&value](const std::shared_ptr<Clip>& target) {
        auto text = TextOf(target);
        if (text && text->GetWideText() != value)
            text->SetTextW(value);
    });
}

std::shared_ptr<TTimeAnimation> PivotedAnimation(const std::shared_ptr<Clip>& clip)
{
    auto parent = clip ? clip->GetParent() : nullptr;
    // A name shorter than the prefix fails as well: compare takes only the characters there are.
    if (!parent || parent->GetName().compare(0, 6, "PIVOT_") != 0)
        return nullptr;
    auto holder = parent->GetParent();
    return holder ? std::dynamic_pointer_cast<TTimeAnimation>(holder->GetContent()) : nullptr;
}

void MeasureText(Font* font, const std::wstring& text, float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    if (!font || text.empty())
        return;
    std::vector<std::wstring> lines;
    SplitWideText(text, lines, L"\n", true);
    for (const std::wstring& line : lines)
        width = std::max(width, font->StringWidth(line));
    // "ab\nabcd" in a font 20 high gives the width of "abcd" and a height of 40.
    height = font->GetHeight() * static_cast<float>(lines.size());
}

} // namespace ButtonClips
} // namespace Nimbo
