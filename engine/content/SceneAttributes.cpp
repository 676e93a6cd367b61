#include "engine/content/SceneAttributes.h"

#include "engine/content/Scene.h"
#include "engine/content/Transform.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLToken.h"

#include <cctype>
#include <cstring>

namespace Nimbo {

namespace {

// The value when present and not empty.
const char* Value(const XMLToken& token, const char* name)
{
    const char* value = nullptr;
    if (!token.GetAttribute(name, value) || !value || !*value)
        return nullptr;
    return value;
}

SceneAlign ReadAlign(const XMLToken& token, const char* name, const char* start, const char* end)
{
    const char* value = Value(token, name);
    if (value && std::strcmp(value, start) == 0)
        return SceneAlign::kStart;
    if (value && std::strcmp(value, end) == 0)
        return SceneAlign::kEnd;
    return SceneAlign::kCentre;
}

float ScreenOffset(const char* value, const char* far, int size)
{
    if (!value)
        return 0.0f;
    if (std::strcmp(value, "center") == 0)
        return static_cast<float>(size) * 0.5f;
    if (std::strcmp(value, far) == 0)
        return static_cast<float>(size);
    return 0.0f;
}

float AlignFactor(SceneAlign align)
{
    switch (align) {
    case SceneAlign::kStart:
        return 1.0f;
    case SceneAlign::kEnd:
        return -1.0f;
    default:
        return 0.0f;
    }
}

} // namespace

uint32_t GetCurrentPlatformMask()
{
    return kPlatformPc;
}

bool ParseBoolOr(const char* text, bool fallback)
{
    bool value = fallback;
    if (text && *text)
        ParseBool(text, std::strlen(text), value);
    return value;
}

bool ReadBoolAttribute(const XMLToken& token, const char* name, bool& out, bool fallback)
{
    out = fallback;
    const char* value = Value(token, name);
    return value && ParseBool(value, std::strlen(value), out);
}

bool ReadIntAttribute(const XMLToken& token, const char* name, int32_t& out, int32_t fallback)
{
    out = fallback;
    const char* value = Value(token, name);
    return value && ParseInt(value, std::strlen(value), out);
}

bool ReadFloatAttribute(const XMLToken& token, const char* name, float& out, float fallback)
{
    out = fallback;
    const char* value = Value(token, name);
    return value && ParseFloat(value, out);
}

bool ReadStringAttribute(const XMLToken& token, const char* name, std::string& out, const std::string& fallback)
{
    const char* value = Value(token, name);
    out = value ? std::string(value) : fallback;
    return value != nullptr;
}

uint32_t ParseBitString(const char* text)
{
    if (!text || !*text)
        return 0xFFFFFFFFu;
    uint32_t mask = 0;
    int bit = 0;
    for (std::size_t k = std::strlen(text); k-- > 0 && bit < 32;) {
        if (text[k] == '1')
            mask |= 1u << bit++;
        else if (text[k] == '0')
            ++bit;
    }
    return mask;
}

uint32_t ReadBitMaskAttribute(const XMLToken& token, const char* name)
{
    return ParseBitString(Value(token, name));
}

uint32_t ParsePlatformMask(const char* text)
{
    if (!text || !*text)
        return kPlatformAll;
    static const struct
    {
        const char* name;
        uint32_t mask;
    } kTokens[] = {{"all", 0x3B},  {"desktop", 0x03}, {"pc", 0x01},           {"mac", 0x02},
                   {"ipad", 0x08}, {"iphone", 0x10},  {"iphoneretina", 0x20}, {"idevice", 0x38}};
    uint32_t include = 0;
    uint32_t exclude = 0xFFFFFFFFu;
    const char* piece = text;
    while (true) {
        const char* end = std::strchr(piece, ',');
        const std::size_t length = end ? static_cast<std::size_t>(end - piece) : std::strlen(piece);
        std::string word;
        for (std::size_t k = 0; k < length; ++k)
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(piece[k])));
        const std::size_t first = word.find_first_not_of(" \t\r\n");
        const std::size_t last = word.find_last_not_of(" \t\r\n");
        word = first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
        const bool excluded = !word.empty() && word[0] == '!';
        if (excluded)
            word.erase(0, 1);
        for (const auto& known : kTokens) {
            if (word == known.name) {
                if (excluded)
                    exclude &= ~known.mask;
                else
                    include |= known.mask;
                break;
            }
        }
        if (!end)
            break;
        piece = end + 1;
    }
    return include & exclude;
}

void ReadCommonAttributes(const XMLToken& token, CommonAttributes& out)
{
    float scale = 1.0f;
    ReadFloatAttribute(token, "scale", scale, 1.0f);
    ReadFloatAttribute(token, "ScaleX", out.scaleX, scale);
    ReadFloatAttribute(token, "ScaleY", out.scaleY, scale);
    ReadFloatAttribute(token, "rotate", out.rotate, 0.0f);
    ReadFloatAttribute(token, "transx", out.transX, 0.0f);
    ReadFloatAttribute(token, "transy", out.transY, 0.0f);
    ReadBoolAttribute(token, "bFlipH", out.flipH, false);
    ReadBoolAttribute(token, "bFlipV", out.flipV, false);
    ReadBoolAttribute(token, "bDrawCenter", out.drawCenter, false);
    int32_t colour = 0;
    ReadIntAttribute(token, "CenterColor", colour, static_cast<int32_t>(0xFF000000u));
    out.centerColor = static_cast<uint32_t>(colour);
    ReadBoolAttribute(token, "visible", out.visible, true);
    out.colorGiven = ReadIntAttribute(token, "color", colour, -1);
    out.color = static_cast<uint32_t>(colour);
    ReadBoolAttribute(token, "drawAbsolute", out.drawAbsolute, false);
    ReadBoolAttribute(token, "absoluteSize", out.absoluteSize, false);
    out.platform = ParsePlatformMask(Value(token, "platform"));
    out.group = ReadBitMaskAttribute(token, "group");
    const char* align = Value(token, "ScreenAlign");
    const char* valign = Value(token, "ScreenVAlign");
    if (align || valign) {
        int width = 1024;
        int height = 768;
        Scene::GetVirtualScreenSize(width, height);
        out.screenOffsetX = ScreenOffset(align, "right", width);
        out.screenOffsetY = ScreenOffset(valign, "bottom", height);
    }
    ReadStringAttribute(token, "id", out.id, std::string());
    ReadStringAttribute(token, "name", out.name, std::string());
}

void ReadContentAttributes(const XMLToken& token, ContentAttributes& out, float defaultSize)
{
    out.align = ReadAlign(token, "align", "left", "right");
    out.valign = ReadAlign(token, "valign", "top", "bottom");
    ReadBoolAttribute(token, "Paused", out.paused, false);
    ReadBoolAttribute(token, "ReversedAnim", out.reversedAnim, false);
    ReadBoolAttribute(token, "Filtering", out.filtering, true);
    ReadBoolAttribute(token, "UseAlpha", out.useAlpha, true);
    ReadBoolAttribute(token, "bAdditive", out.additive, false);
    bool additive = false;
    if (ReadBoolAttribute(token, "Additive", additive, false))
        out.additive = additive;
    ReadIntAttribute(token, "iStartFrame", out.startFrame, 0);
    ReadFloatAttribute(token, "fUPan", out.uPan, 0.0f);
    ReadFloatAttribute(token, "fVPan", out.vPan, 0.0f);
    ReadFloatAttribute(token, "width", out.width, defaultSize);
    ReadFloatAttribute(token, "height", out.height, defaultSize);
    ReadStringAttribute(token, "Path", out.path, std::string());
    ReadStringAttribute(token, "borderIm", out.borderImage, std::string());
    ReadStringAttribute(token, "cornerIm", out.cornerImage, std::string());
    ReadBoolAttribute(token, "bInfinite", out.infinite, false);
    ReadBoolAttribute(token, "bMoveParticles", out.moveParticles, true);
    ReadBoolAttribute(token, "optional", out.optional, false);
    ReadFloatAttribute(token, "delay", out.delay, 0.0f);
}

void ApplyCommonTransform(TTransform& transform, const CommonAttributes& common)
{
    // Steps that would change nothing are left out: each step rebuilds the matrix and tells the clip's subtree.
    const float scaleX = (common.flipH ? -1.0f : 1.0f) * common.scaleX;
    const float scaleY = (common.flipV ? -1.0f : 1.0f) * common.scaleY;
    if (scaleX != 1.0f || scaleY != 1.0f)
        transform.ScaleBy({scaleX, scaleY});
    const float rotation = transform.GetRotation();
    if (common.rotate != 0.0f || rotation < 0.0f || rotation >= kTwoPi)
        transform.RotateByDegrees(common.rotate);
    const float dx = common.transX + common.screenOffsetX;
    const float dy = common.transY + common.screenOffsetY;
    if (dx != 0.0f || dy != 0.0f)
        transform.MoveBy(dx, dy);
}

void AlignmentOffset(const ContentAttributes& content, const CommonAttributes& common, float width, float height,
                     float& dx, float& dy)
{
    dx = AlignFactor(content.align) * width * common.scaleX * 0.5f;
    dy = AlignFactor(content.valign) * height * common.scaleY * 0.5f;
}

} // namespace Nimbo
