#include "Common/ColorKind.h"

#include "engine/core/Random.h"

Nimbo::Color TColorKind::ToColor() const
{
    switch (m_kind) {
    case kRed:
        return Nimbo::Color(220, 15, 0);
    case kGreen:
        return Nimbo::Color(25, 180, 0);
    case kBlue:
        return Nimbo::Color(0, 50, 190);
    case kYellow:
        return Nimbo::Color(255, 200, 0);
    case kCyan:
        return Nimbo::Color(0, 218, 255);
    default:
        return Nimbo::Color(255, 255, 255);
    }
}

TColorKind TColorKind::Parse(const std::string& name)
{
    static const struct
    {
        const char* name;
        int32_t kind;
    } kNames[] = {{"red", kRed},       {"green", kGreen}, {"blue", kBlue},
                  {"yellow", kYellow}, {"cyan", kCyan},   {"white", kWhite}};
    for (const auto& entry : kNames)
        if (name == entry.name)
            return TColorKind(entry.kind);
    return TColorKind();
}

TColorKind TColorKind::Random()
{
    return TColorKind(static_cast<int32_t>(Nimbo::RandomNext() % 5u) + 1);
}
