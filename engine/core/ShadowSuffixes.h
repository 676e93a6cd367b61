#pragma once
// A text clip may have outline and shadow copies beside it, named after it plus one of these; whoever sets the
// clip's text sets it on the copies too.

#include <array>

namespace Nimbo {

inline constexpr std::array<const char*, 9> kShadowSuffixes = {
    "Shadow",        "ShadowLeft",       "ShadowRight",    "ShadowBottom",     "ShadowTop",
    "ShadowLeftTop", "ShadowLeftBottom", "ShadowRightTop", "ShadowRightBottom"};

} // namespace Nimbo
