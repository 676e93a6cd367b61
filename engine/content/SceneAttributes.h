#pragma once
// Attribute readers of scene files. Attribute names are matched without regard to letter case (the token's map);
// a value that is missing, empty or does not parse leaves the default, silently.

#include <cstdint>
#include <string>

namespace Nimbo {

class TTransform;
class XMLToken;

// Platform bits of the "platform" attribute; this build runs as "pc".
constexpr uint32_t kPlatformPc = 0x01;
constexpr uint32_t kPlatformAll = 0x3B;
uint32_t GetCurrentPlatformMask();

// Each stores the default when the attribute is missing, empty or unusable; true when a usable value was read.
bool ReadBoolAttribute(const XMLToken& token, const char* name, bool& out, bool fallback);
bool ReadIntAttribute(const XMLToken& token, const char* name, int32_t& out, int32_t fallback);
bool ReadFloatAttribute(const XMLToken& token, const char* name, float& out, float fallback);
// True when present and not empty.
bool ReadStringAttribute(const XMLToken& token, const char* name, std::string& out, const std::string& fallback);
// "0"/"1" read from the last character (bit 0) to the first, other characters skipped, at most 32 digits;
// missing or empty gives -1 (all bits).
uint32_t ReadBitMaskAttribute(const XMLToken& token, const char* name);
uint32_t ParseBitString(const char* text);
// Comma-separated platform names, "!" to exclude; missing or empty gives every platform (0x3B).
uint32_t ParsePlatformMask(const char* text);
// A bool of the form the attributes use, else the default (also for no text).
bool ParseBoolOr(const char* text, bool fallback);

// The attribute names scene elements read. One walk over a start tag's attributes files each value under its
// name, so an element asks for its few dozen names without searching the tag for each.
enum class SceneAttr : uint8_t
{
    // Common to every clip-building element.
    kScale,
    kScaleX,
    kScaleY,
    kRotate,
    kTransX,
    kTransY,
    kFlipH,
    kFlipV,
    kDrawCenter,
    kCenterColor,
    kVisible,
    kColor,
    kDrawAbsolute,
    kAbsoluteSize,
    kPlatform,
    kGroup,
    kScreenAlign,
    kScreenVAlign,
    kId,
    kName,
    // Contents.
    kAlign,
    kVAlign,
    kPaused,
    kReversedAnim,
    kFiltering,
    kUseAlpha,
    kBAdditive,
    kAdditive,
    kStartFrame,
    kUPan,
    kVPan,
    kWidth,
    kHeight,
    kPath, // "Path" of pictures and particles, "path" of sounds: one name to a reader that ignores case
    kBorderIm,
    kCornerIm,
    kInfinite,
    kMoveParticles,
    kOptional,
    kDelay,
    kText,
    kFont,
    kWordWrap,
    // Values, animations, sounds.
    kValue,
    kJumpTo,
    kVolume,
    // Modifiers.
    kEnabled,
    kWaveSpeedX,
    kWaveSpeedY,
    kWaveScaleX,
    kWaveScaleY,
    kRotateSpeed,
    kRotateScale,
    kXDamping,
    kYDamping,
    kRotDamping,
    kRotationSpeed,
    kRotationMinSpeed,
    kRotationDamping,
    kScaleSpeedX,
    kScaleSpeedY,
    kScaleAmountX,
    kScaleAmountY,
    kCount
};

// The values of one start tag by name, gathered in one walk. Names match as the token's attribute map matches
// them (without regard to case by default); a name written twice keeps its first value, as in the map.
class SceneAttributeValues
{
public:
    // The bytes from imageBegin to imageEnd, when given, are the memory image the token's names point into (the
    // parser's): names well inside it are compared a word at a time, as the bytes after them can be read.
    explicit SceneAttributeValues(const XMLToken& token, const char* imageBegin = nullptr,
                                  const char* imageEnd = nullptr);
    // The value as written, or none when the attribute is missing.
    const char* Get(SceneAttr name) const
    {
        const int slot = static_cast<int>(name);
        return (m_present >> slot) & 1u ? m_values[slot] : nullptr;
    }
    // The value when present and not empty.
    const char* NonEmpty(SceneAttr name) const
    {
        const char* value = Get(name);
        return value && *value ? value : nullptr;
    }
    // The value when present and not empty, else the fallback.
    const char* TextOr(SceneAttr name, const char* fallback) const
    {
        const char* value = NonEmpty(name);
        return value ? value : fallback;
    }

    // Each stores the default when the attribute is missing, empty or unusable; true when a usable value was read.
    // Inline up to the parse: an element asks for a dozen names or more, most of them missing.
    bool Bool(SceneAttr name, bool& out, bool fallback) const
    {
        out = fallback;
        const char* value = NonEmpty(name);
        return value && ParseBoolValue(value, out);
    }
    bool Int(SceneAttr name, int32_t& out, int32_t fallback) const
    {
        out = fallback;
        const char* value = NonEmpty(name);
        return value && ParseIntValue(value, out);
    }
    bool Float(SceneAttr name, float& out, float fallback) const
    {
        out = fallback;
        const char* value = NonEmpty(name);
        return value && ParseFloatValue(value, out);
    }
    // True when present and not empty.
    bool String(SceneAttr name, std::string& out, const std::string& fallback) const;

    // Whether any of the names from first to last (in the order of SceneAttr) is present.
    bool AnyIn(SceneAttr first, SceneAttr last) const
    {
        const int low = static_cast<int>(first);
        const int count = static_cast<int>(last) - low + 1;
        const std::uint64_t span = count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
        return (m_present & (span << low)) != 0;
    }

private:
    // The parses of a value that is present and not empty.
    static bool ParseBoolValue(const char* value, bool& out);
    static bool ParseIntValue(const char* value, int32_t& out);
    static bool ParseFloatValue(const char* value, float& out);

    static_assert(static_cast<int>(SceneAttr::kCount) <= 64, "one bit a slot");
    // A slot is read only when its bit is set: the slots are not cleared for every tag.
    std::uint64_t m_present = 0;
    const char* m_values[static_cast<int>(SceneAttr::kCount)];
};

// Alignment of contents against their clip's position.
enum class SceneAlign
{
    kCentre,
    kStart, // left or top
    kEnd    // right or bottom
};

// What every clip-building element reads.
struct CommonAttributes
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotate = 0.0f; // degrees
    float transX = 0.0f;
    float transY = 0.0f;
    bool flipH = false;
    bool flipV = false;
    bool drawCenter = false;
    uint32_t centerColor = 0xFF000000u;
    bool visible = true;
    uint32_t color = 0xFFFFFFFFu;
    bool colorGiven = false;
    bool drawAbsolute = false;
    bool absoluteSize = false;
    uint32_t platform = kPlatformAll;
    uint32_t group = 0xFFFFFFFFu;
    // Offsets that "ScreenAlign" and "ScreenVAlign" add to the position.
    float screenOffsetX = 0.0f;
    float screenOffsetY = 0.0f;
    // "id" and "name" as written, empty when missing; they point into the reader's text and live as long as it.
    const char* id = "";
    const char* name = "";

    bool OnThisPlatform() const { return (platform & GetCurrentPlatformMask()) != 0; }
};

// What image, rectangle, frame, text and particle elements read besides.
struct ContentAttributes
{
    SceneAlign align = SceneAlign::kCentre;
    SceneAlign valign = SceneAlign::kCentre;
    bool paused = false;
    bool reversedAnim = false;
    bool filtering = true;
    bool useAlpha = true;
    bool additive = false;
    int32_t startFrame = 0;
    float uPan = 0.0f;
    float vPan = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Texts as written, empty when missing; like the common attributes' names they live as long as the reader.
    const char* path = "";
    const char* borderImage = "";
    const char* cornerImage = "";
    bool infinite = false;
    bool moveParticles = true;
    bool optional = false;
    float delay = 0.0f;
};

void ReadCommonAttributes(const XMLToken& token, CommonAttributes& out);
void ReadCommonAttributes(const SceneAttributeValues& values, CommonAttributes& out);
// The size defaults differ per element: 0 for text boxes, 1 for rectangles and frames.
void ReadContentAttributes(const XMLToken& token, ContentAttributes& out, float defaultSize);
void ReadContentAttributes(const SceneAttributeValues& values, ContentAttributes& out, float defaultSize);

// Flips, then scale, then rotation (degrees), then the position with its screen offsets; composes with what the
// transform already holds (scale multiplied, rotation and position added). A further move (x, y), when given,
// is added after them, as a MoveBy would.
void ApplyCommonTransform(TTransform& transform, const CommonAttributes& common, const float* extraMove = nullptr);

// How far a content of that size moves so that its edge, not its centre, sits at the position.
void AlignmentOffset(const ContentAttributes& content, const CommonAttributes& common, float width, float height,
                     float& dx, float& dy);

} // namespace Nimbo
