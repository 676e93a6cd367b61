/*
 * Converts a colour kind to its display colour, and makes kinds from level-file names or random
 * numbers.
 */
#include "Common/ColorKind.h"

#include "engine/core/Random.h"

Nimbo::Color TColorKind::ToColor() const
{
    switch (m_kind) {
    case kRed:
        return Nimbo::Color(220, 15, 0, 255);
    case kGreen:
        return Nimbo::Color(25, 180, 0, 255);
    case kBlue:
        return Nimbo::Color(0, 50, 190, 255);
    case kYellow:
        return Nimbo::Color(255, 200, 0, 255);
    case kCyan:
        return Nimbo::Color(0, 218, 255, 255);
    default:
        return Nimbo::Color(255, 255, 255, 255);
    }
}

TColorKind TColorKind::Parse(const std::string& name)
{
    static const char* const kNames[] = {"red", "green", "blue", "yellow", "cyan"};
    // The names stand in the order of the enum, one behind because white is 0: "blue" at index 2
    // gives 3, kBlue.
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i])
            return TColorKind(i + 1);
    return TColorKind(kWhite);
}

TColorKind TColorKind::Random()
{
    // The shared generator stands in for the C runtime's rand, whose values the games expect in 0..32767.
    const auto value = static_cast<int>(Nimbo::RandomNext() & 0x7FFF);
    // The remainder is 0 to 4, and adding 1 skips white: 7 gives 2 + 1 = 3, blue.
    return TColorKind(value % 5 + 1);
}
