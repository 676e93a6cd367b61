#include "engine/content/SceneAttributes.h"

#include "engine/content/Scene.h"
#include "engine/content/Transform.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLToken.h"

#include <cmath>
#include <cstring>

namespace Nimbo {

namespace {

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the first n bytes of a and b are equal, compared a word at a time (names are written as asked nearly
// always); only the n bytes of each are read.
inline bool SameBytes(const char* a, const char* b, std::size_t n)
{
    const auto load64 = [](const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    const auto load32 = [](const char* p) {
        std::uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8)
            if (load64(a + k) != load64(b + k))
                return false;
        return load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (std::size_t k = 0; k < n; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// The names as the elements ask for them.
const struct
{
    SceneAttr slot;
    const char* name;
} kAttributeNames[] = {
    {SceneAttr::kScale, "scale"},
    {SceneAttr::kScaleX, "ScaleX"},
    {SceneAttr::kScaleY, "ScaleY"},
    {SceneAttr::kRotate, "rotate"},
    {SceneAttr::kTransX, "transx"},
    {SceneAttr::kTransY, "transy"},
    {SceneAttr::kFlipH, "bFlipH"},
    {SceneAttr::kFlipV, "bFlipV"},
    {SceneAttr::kDrawCenter, "bDrawCenter"},
    {SceneAttr::kCenterColor, "CenterColor"},
    {SceneAttr::kVisible, "visible"},
    {SceneAttr::kColor, "color"},
    {SceneAttr::kDrawAbsolute, "drawAbsolute"},
    {SceneAttr::kAbsoluteSize, "absoluteSize"},
    {SceneAttr::kPlatform, "platform"},
    {SceneAttr::kGroup, "group"},
    {SceneAttr::kScreenAlign, "ScreenAlign"},
    {SceneAttr::kScreenVAlign, "ScreenVAlign"},
    {SceneAttr::kId, "id"},
    {SceneAttr::kName, "name"},
    {SceneAttr::kAlign, "align"},
    {SceneAttr::kVAlign, "valign"},
    {SceneAttr::kPaused, "Paused"},
    {SceneAttr::kReversedAnim, "ReversedAnim"},
    {SceneAttr::kFiltering, "Filtering"},
    {SceneAttr::kUseAlpha, "UseAlpha"},
    {SceneAttr::kBAdditive, "bAdditive"},
    {SceneAttr::kAdditive, "Additive"},
    {SceneAttr::kStartFrame, "iStartFrame"},
    {SceneAttr::kUPan, "fUPan"},
    {SceneAttr::kVPan, "fVPan"},
    {SceneAttr::kWidth, "width"},
    {SceneAttr::kHeight, "height"},
    {SceneAttr::kPath, "Path"},
    {SceneAttr::kBorderIm, "borderIm"},
    {SceneAttr::kCornerIm, "cornerIm"},
    {SceneAttr::kInfinite, "bInfinite"},
    {SceneAttr::kMoveParticles, "bMoveParticles"},
    {SceneAttr::kOptional, "optional"},
    {SceneAttr::kDelay, "delay"},
    {SceneAttr::kText, "sText"},
    {SceneAttr::kFont, "sFont"},
    {SceneAttr::kWordWrap, "WordWrap"},
    {SceneAttr::kValue, "value"},
    {SceneAttr::kJumpTo, "jumpto"},
    {SceneAttr::kVolume, "volume"},
    {SceneAttr::kEnabled, "bEnabled"},
    {SceneAttr::kWaveSpeedX, "fWaveSpeedX"},
    {SceneAttr::kWaveSpeedY, "fWaveSpeedY"},
    {SceneAttr::kWaveScaleX, "fWaveScaleX"},
    {SceneAttr::kWaveScaleY, "fWaveScaleY"},
    {SceneAttr::kRotateSpeed, "fRotateSpeed"},
    {SceneAttr::kRotateScale, "fRotateScale"},
    {SceneAttr::kXDamping, "fXDampingScaleFact"},
    {SceneAttr::kYDamping, "fYDampingScaleFact"},
    {SceneAttr::kRotDamping, "fRotDampingScaleFact"},
    {SceneAttr::kRotationSpeed, "fRotationSpeed"},
    {SceneAttr::kRotationMinSpeed, "fRotationMinSpeed"},
    {SceneAttr::kRotationDamping, "fRotationDampingFact"},
    {SceneAttr::kScaleSpeedX, "fScaleSpeedX"},
    {SceneAttr::kScaleSpeedY, "fScaleSpeedY"},
    {SceneAttr::kScaleAmountX, "fScaleX"},
    {SceneAttr::kScaleAmountY, "fScaleY"},
};
static_assert(sizeof kAttributeNames / sizeof kAttributeNames[0] == static_cast<int>(SceneAttr::kCount),
              "every slot has its name");

// The names by a hash of their letters folded to lower case, with open addressing.
class AttributeNameTable
{
public:
    static constexpr std::size_t kSize = 256; // a power of two, several times the names
    static constexpr int kEmpty = -1;

    AttributeNameTable()
    {
        for (int& entry : m_entries)
            entry = kEmpty;
        for (int k = 0; k < static_cast<int>(SceneAttr::kCount); ++k) {
            const std::size_t length = std::strlen(kAttributeNames[k].name);
            m_lengths[k] = length;
            // The name with its terminator, and which of the bytes count, as words: the rest of the words is 0.
            char bytes[kWordBytes] = {};
            char counted[kWordBytes] = {};
            const std::size_t used = length + 1 <= kWordBytes ? length + 1 : 0;
            std::memcpy(bytes, kAttributeNames[k].name, used);
            std::memset(counted, 0xFF, used);
            std::memcpy(m_words[k].word, bytes, kWordBytes);
            std::memcpy(m_words[k].mask, counted, kWordBytes);
            const std::uint32_t hash = Hash(kAttributeNames[k].name, length);
            std::size_t at = (hash ^ (hash >> 13)) & (kSize - 1);
            while (m_entries[at] != kEmpty)
                at = (at + 1) & (kSize - 1);
            m_entries[at] = k;
        }
    }

    // From the length and the first and last letters: cheap, and it tells the known names nearly all apart.
    static std::uint32_t Hash(const char* name, std::size_t length)
    {
        if (length == 0)
            return 0;
        const std::uint32_t first = Fold(static_cast<unsigned char>(name[0]));
        const std::uint32_t last = Fold(static_cast<unsigned char>(name[length - 1]));
        return static_cast<std::uint32_t>(length) * 0x9E3779B1u ^ first * 0x85EBCA6Bu ^ last * 0xC2B2AE35u;
    }

    // Whether the name is the entry's name as written: the entry's bytes are compared first, so the name is not read
    // past its end.
    bool IsWrittenAs(int entry, const char* name) const
    {
        const char* const known = kAttributeNames[entry].name;
        const std::size_t length = m_lengths[entry];
        for (std::size_t k = 0; k < length; ++k)
            if (known[k] != name[k])
                return false;
        return name[length] == '\0';
    }

    // IsWrittenAs for a name followed by at least kWordBytes readable bytes (its terminator among them, or not):
    // the bytes up to the entry's terminator are compared a word at a time, the rest masked off. A longer name
    // than fits the words never matches this way, so it goes the byte way.
    bool IsWrittenAsInWords(int entry, const char* name) const
    {
        const NameWords& words = m_words[entry];
        if (!words.mask[0])
            return IsWrittenAs(entry, name);
        std::uint64_t first;
        std::uint64_t second;
        std::memcpy(&first, name, sizeof first);
        std::memcpy(&second, name + sizeof first, sizeof second);
        return (((first ^ words.word[0]) & words.mask[0]) | ((second ^ words.word[1]) & words.mask[1])) == 0;
    }

    static constexpr std::size_t kWords = 2;
    static constexpr std::size_t kWordBytes = kWords * sizeof(std::uint64_t);

    // The index into kAttributeNames of the name, or kEmpty.
    int Find(const char* name, bool ignoreCase) const
    {
        // Attribute names are short: their length is counted inline.
        std::size_t length = 0;
        while (name[length])
            ++length;
        const std::uint32_t hash = Hash(name, length);
        for (std::size_t at = (hash ^ (hash >> 13)) & (kSize - 1);; at = (at + 1) & (kSize - 1)) {
            const int entry = m_entries[at];
            if (entry == kEmpty)
                return kEmpty;
            // Names of another length never match, in any case: most probes end here.
            if (m_lengths[entry] == length) {
                const char* known = kAttributeNames[entry].name;
                if (SameBytes(known, name, length) || (ignoreCase && SameNameNoCase(known, name)))
                    return entry;
            }
            // Sounds ask for "path" where pictures ask for "Path"; a reader that minds case tells them apart.
            if (!ignoreCase && kAttributeNames[entry].slot == SceneAttr::kPath && std::strcmp(name, "path") == 0)
                return entry;
        }
    }

private:
    struct NameWords
    {
        std::uint64_t word[kWords];
        std::uint64_t mask[kWords]; // all zero for a name too long for the words
    };

    std::size_t m_lengths[static_cast<int>(SceneAttr::kCount)];
    NameWords m_words[static_cast<int>(SceneAttr::kCount)];
    int m_entries[kSize];
};

const AttributeNameTable& NameTable()
{
    static const AttributeNameTable table;
    return table;
}

// The value when present and not empty.
const char* Value(const XMLToken& token, const char* name)
{
    const char* value = nullptr;
    if (!token.GetAttribute(name, value) || !value || !*value)
        return nullptr;
    return value;
}

SceneAlign ReadAlign(const char* value, const char* start, const char* end)
{
    if (value && SameName(value, start))
        return SceneAlign::kStart;
    if (value && SameName(value, end))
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

namespace {

// What the attributes of recent start tags were, by the first letter of the tag and the attribute's place in it,
// as an index into kAttributeNames plus one (0: none yet, or no known name). Files write the attributes of one kind
// of element in one order, element after element, so the name at a place is nearly always the one found there the
// time before: an exact comparison with that name settles it without counting, hashing and probing. A guess is
// only taken when the names are equal, so it finds what the table would.
constexpr std::size_t kGuessedKinds = 64;
constexpr std::size_t kGuessedPlaces = 16;
thread_local std::uint8_t t_guesses[kGuessedKinds][kGuessedPlaces];

} // namespace

SceneAttributeValues::SceneAttributeValues(const XMLToken& token, const char* imageBegin, const char* imageEnd)
{
    const XMLAttributes& attributes = token.GetAttributes();
    const bool ignoreCase = attributes.IgnoresCase();
    const AttributeNameTable& table = NameTable();
    // Names starting from low to low + span have the words' bytes inside the image; with no image, none does
    // (low is 0 and span 0, and no name starts at address 0).
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(imageBegin);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(imageEnd);
    const bool roomy = imageBegin && end >= begin && end - begin >= AttributeNameTable::kWordBytes;
    const std::uintptr_t low = roomy ? begin : 0;
    const std::uintptr_t span = roomy ? end - begin - AttributeNameTable::kWordBytes : 0;
    std::uint8_t* const guesses = t_guesses[static_cast<unsigned char>(*token.GetName()) % kGuessedKinds];
    std::size_t place = 0;
    // The map holds each name once, so no slot is filled twice (apart from the two spellings of a sound's path
    // in a reader that minds case; the map order then decides, as a look-up of either would).
    for (const auto& attribute : attributes.Unordered()) {
        int entry = AttributeNameTable::kEmpty;
        const int guess = place < kGuessedPlaces ? guesses[place] - 1 : -1;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(attribute.first);
        if (guess >= 0 && (at - low <= span ? table.IsWrittenAsInWords(guess, attribute.first)
                                            : table.IsWrittenAs(guess, attribute.first))) {
            entry = guess;
        } else {
            entry = table.Find(attribute.first, ignoreCase);
            if (place < kGuessedPlaces)
                guesses[place] = static_cast<std::uint8_t>(entry + 1);
        }
        ++place;
        if (entry != AttributeNameTable::kEmpty) {
            const int slot = static_cast<int>(kAttributeNames[entry].slot);
            m_values[slot] = attribute.second;
            m_present |= std::uint64_t(1) << slot;
        }
    }
}

bool SceneAttributeValues::ParseBoolValue(const char* value, bool& out)
{
    return ParseBool(value, std::strlen(value), out);
}

bool SceneAttributeValues::ParseIntValue(const char* value, int32_t& out)
{
    return ParseInt(value, std::strlen(value), out);
}

bool SceneAttributeValues::ParseFloatValue(const char* value, float& out)
{
    return ParseFloat(value, out);
}

bool SceneAttributeValues::String(SceneAttr name, std::string& out, const std::string& fallback) const
{
    const char* value = NonEmpty(name);
    if (value)
        out.assign(value);
    else
        out = fallback;
    return value != nullptr;
}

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

namespace {
uint32_t ParsePlatformList(const char* text);
} // namespace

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
    // Files write the same list on element after element: the last one read is remembered with its mask.
    static thread_local char lastText[32] = "";
    static thread_local uint32_t lastMask = 0;
    const std::size_t textLength = std::strlen(text);
    if (textLength < sizeof lastText && std::memcmp(text, lastText, textLength + 1) == 0)
        return lastMask;
    const uint32_t mask = ParsePlatformList(text);
    if (textLength < sizeof lastText) {
        std::memcpy(lastText, text, textLength + 1);
        lastMask = mask;
    }
    return mask;
}

namespace {

uint32_t ParsePlatformList(const char* text)
{
    static const struct
    {
        const char* name;
        std::size_t length;
        uint32_t mask;
    } kTokens[] = {{"all", 3, 0x3B},  {"desktop", 7, 0x03}, {"pc", 2, 0x01},           {"mac", 3, 0x02},
                   {"ipad", 4, 0x08}, {"iphone", 6, 0x10},  {"iphoneretina", 12, 0x20}, {"idevice", 7, 0x38}};
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    uint32_t include = 0;
    uint32_t exclude = 0xFFFFFFFFu;
    // Each piece is trimmed and compared in place, its letters folded to lower case as they are compared.
    for (const char* piece = text;;) {
        const char* end = piece;
        while (*end && *end != ',')
            ++end;
        const char* first = piece;
        const char* last = end;
        while (first < last && blank(*first))
            ++first;
        while (last > first && blank(last[-1]))
            --last;
        const bool excluded = first < last && *first == '!';
        first += excluded;
        const std::size_t length = static_cast<std::size_t>(last - first);
        for (const auto& known : kTokens) {
            if (known.length != length)
                continue;
            std::size_t k = 0;
            while (k < length && static_cast<char>(Fold(static_cast<unsigned char>(first[k]))) == known.name[k])
                ++k;
            if (k == length) {
                if (excluded)
                    exclude &= ~known.mask;
                else
                    include |= known.mask;
                break;
            }
        }
        if (!*end)
            break;
        piece = end + 1;
    }
    return include & exclude;
}

} // namespace

void ReadCommonAttributes(const XMLToken& token, CommonAttributes& out)
{
    ReadCommonAttributes(SceneAttributeValues(token), out);
}

void ReadCommonAttributes(const SceneAttributeValues& values, CommonAttributes& out)
{
    // Most elements give no common attribute but their name: every field is then its default.
    static_assert(static_cast<int>(SceneAttr::kId) + 1 == static_cast<int>(SceneAttr::kName) &&
                      static_cast<int>(SceneAttr::kName) + 1 == static_cast<int>(SceneAttr::kAlign),
                  "the names close the common attributes");
    if (!values.AnyIn(SceneAttr::kScale, SceneAttr::kScreenVAlign)) {
        // Copied from a constant: a temporary built on the stack field by field and then read back in wider
        // pieces makes the processor wait for its stores.
        static constexpr CommonAttributes kDefaults{};
        out = kDefaults;
        out.id = values.TextOr(SceneAttr::kId, "");
        out.name = values.TextOr(SceneAttr::kName, "");
        return;
    }
    float scale = 1.0f;
    values.Float(SceneAttr::kScale, scale, 1.0f);
    values.Float(SceneAttr::kScaleX, out.scaleX, scale);
    values.Float(SceneAttr::kScaleY, out.scaleY, scale);
    values.Float(SceneAttr::kRotate, out.rotate, 0.0f);
    values.Float(SceneAttr::kTransX, out.transX, 0.0f);
    values.Float(SceneAttr::kTransY, out.transY, 0.0f);
    values.Bool(SceneAttr::kFlipH, out.flipH, false);
    values.Bool(SceneAttr::kFlipV, out.flipV, false);
    values.Bool(SceneAttr::kDrawCenter, out.drawCenter, false);
    int32_t colour = 0;
    values.Int(SceneAttr::kCenterColor, colour, static_cast<int32_t>(0xFF000000u));
    out.centerColor = static_cast<uint32_t>(colour);
    values.Bool(SceneAttr::kVisible, out.visible, true);
    out.colorGiven = values.Int(SceneAttr::kColor, colour, -1);
    out.color = static_cast<uint32_t>(colour);
    values.Bool(SceneAttr::kDrawAbsolute, out.drawAbsolute, false);
    values.Bool(SceneAttr::kAbsoluteSize, out.absoluteSize, false);
    out.platform = ParsePlatformMask(values.NonEmpty(SceneAttr::kPlatform));
    out.group = ParseBitString(values.NonEmpty(SceneAttr::kGroup));
    const char* align = values.NonEmpty(SceneAttr::kScreenAlign);
    const char* valign = values.NonEmpty(SceneAttr::kScreenVAlign);
    if (align || valign) {
        int width = 1024;
        int height = 768;
        Scene::GetVirtualScreenSize(width, height);
        out.screenOffsetX = ScreenOffset(align, "right", width);
        out.screenOffsetY = ScreenOffset(valign, "bottom", height);
    }
    out.id = values.TextOr(SceneAttr::kId, "");
    out.name = values.TextOr(SceneAttr::kName, "");
}

void ReadContentAttributes(const XMLToken& token, ContentAttributes& out, float defaultSize)
{
    ReadContentAttributes(SceneAttributeValues(token), out, defaultSize);
}

void ReadContentAttributes(const SceneAttributeValues& values, ContentAttributes& out, float defaultSize)
{
    out.align = ReadAlign(values.NonEmpty(SceneAttr::kAlign), "left", "right");
    out.valign = ReadAlign(values.NonEmpty(SceneAttr::kVAlign), "top", "bottom");
    values.Bool(SceneAttr::kPaused, out.paused, false);
    values.Bool(SceneAttr::kReversedAnim, out.reversedAnim, false);
    values.Bool(SceneAttr::kFiltering, out.filtering, true);
    values.Bool(SceneAttr::kUseAlpha, out.useAlpha, true);
    values.Bool(SceneAttr::kBAdditive, out.additive, false);
    bool additive = false;
    if (values.Bool(SceneAttr::kAdditive, additive, false))
        out.additive = additive;
    values.Int(SceneAttr::kStartFrame, out.startFrame, 0);
    values.Float(SceneAttr::kUPan, out.uPan, 0.0f);
    values.Float(SceneAttr::kVPan, out.vPan, 0.0f);
    values.Float(SceneAttr::kWidth, out.width, defaultSize);
    values.Float(SceneAttr::kHeight, out.height, defaultSize);
    out.path = values.TextOr(SceneAttr::kPath, "");
    out.borderImage = values.TextOr(SceneAttr::kBorderIm, "");
    out.cornerImage = values.TextOr(SceneAttr::kCornerIm, "");
    values.Bool(SceneAttr::kInfinite, out.infinite, false);
    values.Bool(SceneAttr::kMoveParticles, out.moveParticles, true);
    values.Bool(SceneAttr::kOptional, out.optional, false);
    values.Float(SceneAttr::kDelay, out.delay, 0.0f);
}

void ApplyCommonTransform(TTransform& transform, const CommonAttributes& common, const float* extraMove)
{
    // The steps work on the five numbers as ScaleBy, RotateByDegrees and MoveBy would, each left out where it
    // would change nothing, and the matrix is rebuilt once at the end instead of after every step.
    NimboVector2 scale = transform.GetScale();
    float rotation = transform.GetRotation();
    NimboVector2 position = transform.GetPosition();
    bool changed = false;
    const float scaleX = (common.flipH ? -1.0f : 1.0f) * common.scaleX;
    const float scaleY = (common.flipV ? -1.0f : 1.0f) * common.scaleY;
    if (scaleX != 1.0f || scaleY != 1.0f) {
        scale = {scale.x * scaleX, scale.y * scaleY};
        changed = true;
    }
    if (common.rotate != 0.0f || rotation < 0.0f || rotation >= kTwoPi) {
        float angle = std::fmod(rotation + DegreesToRadians(common.rotate), kTwoPi);
        if (angle < 0.0f)
            angle += kTwoPi;
        rotation = angle;
        changed = true;
    }
    const float dx = common.transX + common.screenOffsetX;
    const float dy = common.transY + common.screenOffsetY;
    if (dx != 0.0f || dy != 0.0f) {
        position = {position.x + dx, position.y + dy};
        changed = true;
    }
    if (extraMove) {
        position = {position.x + extraMove[0], position.y + extraMove[1]};
        changed = true;
    }
    if (changed)
        transform.SetTransformNumbers(scale.x, scale.y, rotation, position.x, position.y);
}

void AlignmentOffset(const ContentAttributes& content, const CommonAttributes& common, float width, float height,
                     float& dx, float& dy)
{
    dx = AlignFactor(content.align) * width * common.scaleX * 0.5f;
    dy = AlignFactor(content.valign) * height * common.scaleY * 0.5f;
}

} // namespace Nimbo
