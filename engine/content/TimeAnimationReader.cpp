// Reading of "Timelines" bodies: timelines of key frames and named frames of an animation clip.
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace Nimbo {

namespace {

// The attribute readers of the scene format: a missing, empty or unparsable value gives the default.
const char* NonEmptyAttribute(const XMLToken& token, const char* name)
{
    const char* value = nullptr;
    return token.GetAttribute(name, value) && value && *value ? value : nullptr;
}

int IntAttribute(const XMLToken& token, const char* name, int defaultValue)
{
    std::int32_t value = defaultValue;
    if (const char* text = NonEmptyAttribute(token, name))
        ParseInt(text, std::strlen(text), value);
    return value;
}

float FloatAttribute(const XMLToken& token, const char* name, float defaultValue)
{
    float value = defaultValue;
    if (const char* text = NonEmptyAttribute(token, name))
        ParseFloat(text, value);
    return value;
}

bool BoolAttribute(const XMLToken& token, const char* name, bool defaultValue)
{
    bool value = defaultValue;
    if (const char* text = NonEmptyAttribute(token, name))
        ParseBool(text, std::strlen(text), value);
    return value;
}

std::string TextAttribute(const XMLToken& token, const char* name)
{
    const char* value = nullptr;
    return token.GetAttribute(name, value) && value ? std::string(value) : std::string();
}

std::shared_ptr<NimboVector2> PointAttributes(const XMLToken& token)
{
    return std::make_shared<NimboVector2>(FloatAttribute(token, "x", 0.0f), FloatAttribute(token, "y", 0.0f));
}

bool IsEndOf(const XMLToken& token, const char* name)
{
    return token.GetKind() == XMLToken::kEnd && token.NameIs(name);
}

TNamedFrame::ECommand CommandOf(const std::string& text)
{
    static const struct
    {
        const char* name;
        TNamedFrame::ECommand command;
    } commands[] = {{"play", TNamedFrame::kPlay},
                    {"stop", TNamedFrame::kStop},
                    {"goto", TNamedFrame::kGoto},
                    {"gotoandplay", TNamedFrame::kGotoAndPlay},
                    {"gotoandstop", TNamedFrame::kGotoAndStop}};
    for (const auto& entry : commands)
        if (text == entry.name)
            return entry.command;
    return TNamedFrame::kNone;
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
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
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

TKeyframeAttributes ReadKeyFrame(XMLParser& parser)
{
    TKeyframeAttributes key;
    XMLToken token;
    while (parser.NextToken(token) && !IsEndOf(token, "KeyFrame")) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        switch (KeyChildOf(token.GetName())) {
        case KeyChild::kTime:
            key.time = IntAttribute(token, "value", -1);
            break;
        case KeyChild::kInterpolation:
            key.interpolation = IntAttribute(token, "value", kInterpolateLinear);
            break;
        case KeyChild::kPosition:
            key.position = PointAttributes(token);
            break;
        case KeyChild::kScale:
            key.scale = PointAttributes(token);
            break;
        case KeyChild::kRotation:
            key.rotation = std::make_shared<float>(FloatAttribute(token, "value", 0.0f));
            break;
        case KeyChild::kShow:
            key.show = std::make_shared<bool>(BoolAttribute(token, "value", true));
            break;
        case KeyChild::kOpacity:
            key.opacity = std::make_shared<float>(FloatAttribute(token, "value", 1.0f));
            break;
        case KeyChild::kPivot:
            key.pivot = PointAttributes(token);
            break;
        case KeyChild::kImagePath:
            key.imagePath = std::make_shared<std::string>(TextAttribute(token, "value"));
            break;
        case KeyChild::kFile:
            key.file = std::make_shared<std::string>(TextAttribute(token, "value"));
            break;
        case KeyChild::kVolume:
            key.volume = std::make_shared<float>(FloatAttribute(token, "value", 0.0f));
            break;
        case KeyChild::kState: {
            // 2 plays, 4 stops; anything else leaves the sound as it is.
            const int state = IntAttribute(token, "value", 2);
            if (state == 2 || state == 4)
                key.state = std::make_shared<bool>(state == 2);
            break;
        }
        case KeyChild::kTextColor:
            key.textColor = std::make_shared<Color>(
                Color::ColorFromArgb(static_cast<std::uint32_t>(IntAttribute(token, "value", -1))));
            break;
        case KeyChild::kText:
            key.text = std::make_shared<std::string>(TextAttribute(token, "value"));
            break;
        case KeyChild::kOther:
            break;
        }
    }
    return key;
}

TTimeline ReadTimeline(XMLParser& parser, const XMLToken& start)
{
    TTimeline timeline;
    timeline.id = TextAttribute(start, "Id");
    if (timeline.id.empty())
        Scene::Fail("Brak atrybutu 'Id' w sekcji 'Timeline'");
    // Keys gather in a list kept between timelines and move into one allocation of the right size: growing each
    // timeline's own list key by key cost a scene of thousands of animations most of its reading time.
    static thread_local std::vector<TKeyframeAttributes> gathered;
    gathered.clear();
    XMLToken token;
    while (parser.NextToken(token) && !IsEndOf(token, "Timeline"))
        if (token.GetKind() == XMLToken::kStart && token.NameIs("KeyFrame"))
            gathered.push_back(ReadKeyFrame(parser));
    timeline.keys.reserve(gathered.size());
    std::move(gathered.begin(), gathered.end(), std::back_inserter(timeline.keys));
    gathered.clear();
    return timeline;
}

void ReadNamedFrames(XMLParser& parser, TTimeAnimation* animation)
{
    XMLToken token;
    while (parser.NextToken(token) && !IsEndOf(token, "NamedFrames")) {
        if (token.GetKind() != XMLToken::kStart || !token.NameIs("NamedFrame"))
            continue;
        TNamedFrame frame;
        frame.name = TextAttribute(token, "Name");
        frame.time = IntAttribute(token, "Time", -1);
        frame.command = CommandOf(TextAttribute(token, "Command"));
        frame.parameters = TextAttribute(token, "CommandParams");
        frame.delay = IntAttribute(token, "delay", 0);
        frame.hasDelay = frame.delay > 0;
        frame.randomDelay = BoolAttribute(token, "random_delay", false);
        if (animation)
            animation->AddNamedFrame(frame);
    }
}

bool ReadTimelines(XMLParser& parser, const XMLToken& start, Clip& clip)
{
    if (start.GetKind() != XMLToken::kStart || !start.NameIs("Timelines"))
        return false;
    auto animation = std::dynamic_pointer_cast<TTimeAnimation>(clip.GetContent());
    XMLToken token;
    while (parser.NextToken(token) && !IsEndOf(token, "Timelines")) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (token.NameIs("Timeline")) {
            TTimeline timeline = ReadTimeline(parser, token);
            if (animation)
                animation->AddTimeline(std::move(timeline));
        } else if (token.NameIs("NamedFrames")) {
            ReadNamedFrames(parser, animation.get());
        }
    }
    return true;
}

} // namespace Nimbo
