#pragma once
// The two clip services the menu screens need from scenes: the key-frame animation that drives a clip inside a
// "PIVOT_" clip, and a colour given to a whole clip tree.

#include <memory>

namespace Nimbo {
class Clip;
class Color;
class TTimeAnimation;
} // namespace Nimbo

namespace MenuClips {

// The content of the clip two levels up as an animation, when the parent's name begins with "PIVOT_".
std::shared_ptr<Nimbo::TTimeAnimation> PivotedAnimation(const std::shared_ptr<Nimbo::Clip>& clip);
// Every clip of the tree shows exactly this colour (not a product with the colours above it).
void SetColorRecursive(const std::shared_ptr<Nimbo::Clip>& clip, const Nimbo::Color& color);

} // namespace MenuClips
