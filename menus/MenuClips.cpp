/*
 * Works on clip trees for the menu screens, climbing from a clip to the animation that drives it
 * and descending to recolour all below it.
 */
#include "menus/MenuClips.h"

#include "Renderer/Color.h"
#include "engine/content/Clip.h"
#include "engine/content/TimeAnimation.h"

namespace MenuClips {

std::shared_ptr<Nimbo::TTimeAnimation> PivotedAnimation(const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto parent = clip ? clip->GetParent() : nullptr;
    if (!parent || parent->GetName().rfind("PIVOT_", 0) != 0)
        return {};
    auto holder = parent->GetParent();
    return holder ? std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(holder->GetContent()) : nullptr;
}

void SetColorRecursive(const std::shared_ptr<Nimbo::Clip>& clip, const Nimbo::Color& color)
{
    if (!clip)
        return;
    // White acts as a neutral factor here, so resetting the inherited colour stops a tint from
    // above altering the one set next.
    clip->SetInheritedColor(Nimbo::Color(255, 255, 255, 255));
    clip->SetColor(color);
    for (const auto& child : clip->GetChildren())
        SetColorRecursive(child, color);
}

} // namespace MenuClips
