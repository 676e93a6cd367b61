// Reading of "Timelines" bodies: timelines of key frames and named frames of an animation clip.
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Nimbo {

namespace {

// Whether a zero-terminated name is the given literal name, byte by byte with the literal's bytes known when
// compiling: no loop, and no test for the end of the name, since a shorter name differs at its terminator and the
// comparison stops there. Every token of every key frame is told apart this way. Always inline, since only there
// are the literal's bytes known.
template <std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline bool SameLiteral(const char* name, const char (&literal)[N], std::index_sequence<I...>)
{
    return ((name[I] == literal[I]) && ...);
}

template <std::size_t N> [[gnu::always_inline]] inline bool SameLiteral(const char* name, const char (&literal)[N])
{
    return SameLiteral(name, literal, std::make_index_sequence<N>());
}

constexpr bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The same without regard to the case of ASCII letters, as SameNameNoCase compares: a letter matches its other
// case (which differs from it in bit 0x20 alone), every other byte only itself.
template <std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline bool SameLiteralNoCase(const char* name, const char (&literal)[N],
                                                     std::index_sequence<I...>)
{
    return ((IsAsciiLetter(literal[I]) ? (name[I] | 0x20) == (literal[I] | 0x20) : name[I] == literal[I]) && ...);
}

template <std::size_t N>
[[gnu::always_inline]] inline bool SameLiteralNoCase(const char* name, const char (&literal)[N])
{
    return SameLiteralNoCase(name, literal, std::make_index_sequence<N>());
}

// Whether an attribute's name is the one asked for, as the token's map matches names: without regard to case, or
// exactly in a reader that minds case.
template <std::size_t N>
[[gnu::always_inline]] inline bool NameMatches(const char* name, const char (&wanted)[N], bool ignoreCase)
{
    return ignoreCase ? SameLiteralNoCase(name, wanted) : SameLiteral(name, wanted);
}

// The value of the named attribute as GetAttribute finds it, or none: a walk over the tag's few attributes with
// the name compared in place. A map holds a name once, so the first match is the one.
template <std::size_t N>
[[gnu::always_inline]] inline const char* AttributeOf(const XMLToken& token, const char (&name)[N])
{
    const XMLAttributes& attributes = token.GetAttributes();
    const bool ignoreCase = attributes.IgnoresCase();
    for (const auto& [key, value] : attributes.Unordered())
        if (NameMatches(key, name, ignoreCase))
            return value;
    return nullptr;
}

// The attribute readers of the scene format: a missing, empty or unparsable value gives the default.
template <std::size_t N> const char* NonEmptyAttribute(const XMLToken& token, const char (&name)[N])
{
    const char* value = AttributeOf(token, name);
    return value && *value ? value : nullptr;
}

// A value as found (none when missing): none, or empty, or unparsable gives the default.
int IntValue(const char* text, int defaultValue)
{
    std::int32_t value = defaultValue;
    if (!text || !*text)
        return value;
    // Up to nine plain digits, as every frame number of a scene is written, read in place: ParseInt reads them
    // alike. Everything else goes to it.
    std::int32_t digits = 0;
    const char* end = text;
    for (; *end >= '0' && *end <= '9' && end - text < 9; ++end)
        digits = digits * 10 + (*end - '0');
    if (*end == 0)
        return digits;
    ParseInt(text, std::strlen(text), value);
    return value;
}

bool BoolValue(const char* text, bool defaultValue)
{
    bool value = defaultValue;
    if (text && *text)
        ParseBool(text, std::strlen(text), value);
    return value;
}

// The "value" of a key frame's child, read as each kind of value.
int IntValueOf(const XMLToken& token, int defaultValue)
{
    return IntValue(NonEmptyAttribute(token, "value"), defaultValue);
}

bool BoolValueOf(const XMLToken& token, bool defaultValue)
{
    return BoolValue(NonEmptyAttribute(token, "value"), defaultValue);
}

float FloatValueOf(const XMLToken& token, float defaultValue)
{
    float value = defaultValue;
    if (const char* text = NonEmptyAttribute(token, "value"))
        ParseFloat(text, value);
    return value;
}

std::string TextValueOf(const XMLToken& token)
{
    const char* value = AttributeOf(token, "value");
    return value ? std::string(value) : std::string();
}

// The attributes of a "NamedFrame", found in one walk over the tag rather than asked for one by one (a scene has a
// named frame in thousands of its animations); each is what GetAttribute would answer, or none.
struct NamedFrameAttributes
{
    const char* name = nullptr;
    const char* time = nullptr;
    const char* command = nullptr;
    const char* parameters = nullptr;
    const char* delay = nullptr;
    const char* randomDelay = nullptr;

    explicit NamedFrameAttributes(const XMLToken& token)
    {
        const XMLAttributes& attributes = token.GetAttributes();
        const bool ignoreCase = attributes.IgnoresCase();
        // A map holds a name once, so no value is found twice.
        for (const auto& [key, value] : attributes.Unordered()) {
            switch (key[0]) {
            case 'N':
            case 'n':
                if (NameMatches(key, "Name", ignoreCase))
                    name = value;
                break;
            case 'T':
            case 't':
                if (NameMatches(key, "Time", ignoreCase))
                    time = value;
                break;
            case 'C':
            case 'c':
                if (NameMatches(key, "Command", ignoreCase))
                    command = value;
                else if (NameMatches(key, "CommandParams", ignoreCase))
                    parameters = value;
                break;
            case 'D':
            case 'd':
                if (NameMatches(key, "delay", ignoreCase))
                    delay = value;
                break;
            case 'R':
            case 'r':
                if (NameMatches(key, "random_delay", ignoreCase))
                    randomDelay = value;
                break;
            default:
                break;
            }
        }
    }
};

template <std::size_t N> [[gnu::always_inline]] inline bool IsStartOf(const XMLToken& token, const char (&name)[N])
{
    return token.GetKind() == XMLToken::kStart && SameLiteral(token.GetName(), name);
}

template <std::size_t N> [[gnu::always_inline]] inline bool IsEndOf(const XMLToken& token, const char (&name)[N])
{
    return token.GetKind() == XMLToken::kEnd && SameLiteral(token.GetName(), name);
}

TNamedFrame::ECommand CommandOf(const char* text)
{
    return SameLiteral(text, "play")          ? TNamedFrame::kPlay
           : SameLiteral(text, "stop")        ? TNamedFrame::kStop
           : SameLiteral(text, "goto")        ? TNamedFrame::kGoto
           : SameLiteral(text, "gotoandplay") ? TNamedFrame::kGotoAndPlay
           : SameLiteral(text, "gotoandstop") ? TNamedFrame::kGotoAndStop
                                              : TNamedFrame::kNone;
}

} // namespace

namespace {

// The children of a key frame, by name (matched exactly).
enum class KeyChild
{
    kOther,
    kTime,
    kInterpolation,
    kPosition,
    kScale,
    kRotation,
    kShow,
    kOpacity,
    kPivot,
    kImagePath,
    kFile,
    kVolume,
    kState,
    kTextColor,
    kText
};

// By the first letter, then the whole name: every token of every key frame comes through here.
KeyChild KeyChildOf(const char* name)
{
    auto is = [name](const auto& candidate) { return SameLiteral(name, candidate); };
    switch (name[0]) {
    case 'T':
        return is("Time") ? KeyChild::kTime : is("TextColor") ? KeyChild::kTextColor : is("Text") ? KeyChild::kText
                                                                                                   : KeyChild::kOther;
    case 'I':
        return is("Interpolation") ? KeyChild::kInterpolation : is("ImagePath") ? KeyChild::kImagePath
                                                                                : KeyChild::kOther;
    case 'P':
        return is("Position") ? KeyChild::kPosition : is("Pivot") ? KeyChild::kPivot : KeyChild::kOther;
    case 'S':
        return is("Scale") ? KeyChild::kScale : is("Show") ? KeyChild::kShow : is("State") ? KeyChild::kState
                                                                                          : KeyChild::kOther;
    case 'R':
        return is("Rotation") ? KeyChild::kRotation : KeyChild::kOther;
    case 'O':
        return is("Opacity") ? KeyChild::kOpacity : KeyChild::kOther;
    case 'F':
        return is("File") ? KeyChild::kFile : KeyChild::kOther;
    case 'V':
        return is("Volume") ? KeyChild::kVolume : KeyChild::kOther;
    default:
        return KeyChild::kOther;
    }
}

} // namespace

namespace {

// One key frame as read: the key itself, with its texts apart while they are written. Gathered for a whole
// timeline before the keys are made, so each key is moved once into its place.
struct KeyRead
{
    // Written out, so that emplace_back runs the member initializers alone: value-initializing a struct whose
    // constructor is implicit first clears it whole, for nothing here, with a string store slow for so few bytes.
    KeyRead() {}

    TKeyframeAttributes key;
    std::shared_ptr<TKeyframeValues::Texts> texts;

    TKeyframeValues::Texts& Texts()
    {
        if (!texts)
            texts = std::make_shared<TKeyframeValues::Texts>();
        return *texts;
    }
};

// The "x" and "y" of a tag, found in one walk over its attributes (every position, scale and pivot of every key
// comes through here); each missing, empty or unparsable one is 0.
NimboVector2 PointOf(const XMLToken& token)
{
    const XMLAttributes& attributes = token.GetAttributes();
    const bool ignoreCase = attributes.IgnoresCase();
    const char* texts[2] = {nullptr, nullptr};
    // A map holds a name once, so no value is found twice.
    for (const auto& [name, value] : attributes.Unordered()) {
        if (name[0] == 0 || name[1] != 0)
            continue;
        const char first = ignoreCase ? FoldAscii(name[0]) : name[0];
        if (first == 'x' || first == 'y')
            texts[first - 'x'] = value;
    }
    float point[2] = {0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
        if (texts[i] && *texts[i])
            ParseFloat(texts[i], point[i]);
    return NimboVector2(point[0], point[1]);
}

// Reads the children of a key frame up to its end, each value with its bit in present. A value written twice
// keeps the later one.
void ReadKeyFrameInto(XMLParser& parser, XMLToken& token, KeyRead& read)
{
    using Key = TKeyframeAttributes;
    TKeyframeValues& values = read.key.values;
    std::uint16_t& present = read.key.present;
    while (parser.NextToken(token) && !IsEndOf(token, "KeyFrame")) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        switch (KeyChildOf(token.GetName())) {
        case KeyChild::kTime:
            read.key.time = IntValueOf(token, -1);
            break;
        case KeyChild::kInterpolation:
            read.key.interpolation = IntValueOf(token, kInterpolateLinear);
            break;
        case KeyChild::kPosition:
            values.position = PointOf(token);
            present |= Key::kPosition;
            break;
        case KeyChild::kScale:
            values.scale = PointOf(token);
            present |= Key::kScale;
            break;
        case KeyChild::kRotation:
            values.rotation = FloatValueOf(token, 0.0f);
            present |= Key::kRotation;
            break;
        case KeyChild::kShow:
            values.show = BoolValueOf(token, true);
            present |= Key::kShow;
            break;
        case KeyChild::kOpacity:
            values.opacity = FloatValueOf(token, 1.0f);
            present |= Key::kOpacity;
            break;
        case KeyChild::kPivot:
            values.pivot = PointOf(token);
            present |= Key::kPivot;
            break;
        case KeyChild::kImagePath:
            read.Texts().imagePath = TextValueOf(token);
            present |= Key::kImagePath;
            break;
        case KeyChild::kFile:
            read.Texts().file = TextValueOf(token);
            present |= Key::kFile;
            break;
        case KeyChild::kVolume:
            values.volume = FloatValueOf(token, 0.0f);
            present |= Key::kVolume;
            break;
        case KeyChild::kState: {
            // 2 plays, 4 stops; anything else leaves the sound as it is.
            const int state = IntValueOf(token, 2);
            if (state == 2 || state == 4) {
                values.state = state == 2;
                present |= Key::kState;
            }
            break;
        }
        case KeyChild::kTextColor:
            values.textColor = Color::ColorFromArgb(static_cast<std::uint32_t>(IntValueOf(token, -1)));
            present |= Key::kTextColor;
            break;
        case KeyChild::kText:
            read.Texts().text = TextValueOf(token);
            present |= Key::kText;
            break;
        case KeyChild::kOther:
            break;
        }
    }
}

// Makes the keys of what was read, each moved into its place with its texts: one allocation for a whole timeline.
void MakeKeys(TTimeline::Keys& keys, KeyRead* read, std::size_t count)
{
    keys.clear();
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (read[i].texts)
            read[i].key.values.texts = std::move(read[i].texts);
        keys.push_back(std::move(read[i].key));
    }
}

} // namespace

TKeyframeAttributes ReadKeyFrame(XMLParser& parser)
{
    KeyRead read;
    XMLToken token;
    ReadKeyFrameInto(parser, token, read);
    TTimeline::Keys keys;
    MakeKeys(keys, &read, 1);
    return std::move(keys.front());
}

namespace {

// The readers below read the tokens inside an element into a scratch token, which may be the token that held the
// element's start: a fresh token zeroes its attribute slots, and a scene has thousands of animations.

TTimeline ReadTimelineWith(XMLParser& parser, const XMLToken& start, XMLToken& token)
{
    TTimeline timeline;
    if (const char* id = AttributeOf(start, "Id"))
        timeline.id = id;
    if (timeline.id.empty())
        Scene::Fail("Brak atrybutu 'Id' w sekcji 'Timeline'");
    // Key frames gather in a list kept between timelines, and the keys are then made in one allocation of the
    // right size: growing each timeline's own list key by key cost a scene of thousands of animations most of its
    // reading time.
    static thread_local std::vector<KeyRead> gathered;
    gathered.clear();
    while (parser.NextToken(token) && !IsEndOf(token, "Timeline")) {
        if (IsStartOf(token, "KeyFrame")) {
            gathered.emplace_back();
            // The key frame's own tokens reuse this token: the loop reads the next one afresh.
            ReadKeyFrameInto(parser, token, gathered.back());
        }
    }
    MakeKeys(timeline.keys, gathered.data(), gathered.size());
    gathered.clear();
    return timeline;
}

void ReadNamedFramesWith(XMLParser& parser, TTimeAnimation* animation, XMLToken& token)
{
    while (parser.NextToken(token) && !IsEndOf(token, "NamedFrames")) {
        if (!IsStartOf(token, "NamedFrame"))
            continue;
        const NamedFrameAttributes found(token);
        TNamedFrame frame;
        if (found.name)
            frame.name = found.name;
        frame.time = IntValue(found.time, -1);
        frame.command = found.command ? CommandOf(found.command) : TNamedFrame::kNone;
        if (found.parameters)
            frame.parameters = found.parameters;
        frame.delay = IntValue(found.delay, 0);
        frame.hasDelay = frame.delay > 0;
        frame.randomDelay = BoolValue(found.randomDelay, false);
        if (animation)
            animation->AddNamedFrame(std::move(frame));
    }
}

} // namespace

TTimeline ReadTimeline(XMLParser& parser, const XMLToken& start)
{
    XMLToken token;
    return ReadTimelineWith(parser, start, token);
}

void ReadNamedFrames(XMLParser& parser, TTimeAnimation* animation)
{
    XMLToken token;
    ReadNamedFramesWith(parser, animation, token);
}

bool ReadTimelines(XMLParser& parser, const XMLToken& start, Clip& clip)
{
    XMLToken token;
    return ReadTimelines(parser, start, clip, token);
}

bool ReadTimelines(XMLParser& parser, const XMLToken& start, Clip& clip, XMLToken& token)
{
    if (!IsStartOf(start, "Timelines"))
        return false;
    // Held for the read: the clip's content could be replaced while a callback runs.
    const std::shared_ptr<TClipContent> content = clip.GetContent();
    // The content is asked for its exact kind first, the animation the loader made for the clip as a rule: a cast
    // that searches the content's classes costs several times as much.
    auto* const animation = content && typeid(*content) == typeid(TTimeAnimation)
                                ? static_cast<TTimeAnimation*>(content.get())
                                : dynamic_cast<TTimeAnimation*>(content.get());
    // From here on the start token may be overwritten: it may be the scratch token itself.
    while (parser.NextToken(token) && !IsEndOf(token, "Timelines")) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (SameLiteral(token.GetName(), "Timeline")) {
            TTimeline timeline = ReadTimelineWith(parser, token, token);
            if (animation)
                animation->AddTimeline(std::move(timeline));
        } else if (SameLiteral(token.GetName(), "NamedFrames")) {
            ReadNamedFramesWith(parser, animation, token);
        }
    }
    return true;
}

} // namespace Nimbo
