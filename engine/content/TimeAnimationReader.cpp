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

TKeyframeAttributes ReadKeyFrame(XMLParser& parser)
{
    TKeyframeAttributes key;
    XMLToken token;
    while (parser.NextToken(token) && !IsEndOf(token, "KeyFrame")) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (token.NameIs("Time")) {
            key.time = IntAttribute(token, "value", -1);
        } else if (token.NameIs("Interpolation")) {
            key.interpolation = IntAttribute(token, "value", kInterpolateLinear);
        } else if (token.NameIs("Position")) {
            key.position = PointAttributes(token);
        } else if (token.NameIs("Scale")) {
            key.scale = PointAttributes(token);
        } else if (token.NameIs("Rotation")) {
            key.rotation = std::make_shared<float>(FloatAttribute(token, "value", 0.0f));
        } else if (token.NameIs("Show")) {
            key.show = std::make_shared<bool>(BoolAttribute(token, "value", true));
        } else if (token.NameIs("Opacity")) {
            key.opacity = std::make_shared<float>(FloatAttribute(token, "value", 1.0f));
        } else if (token.NameIs("Pivot")) {
            key.pivot = PointAttributes(token);
        } else if (token.NameIs("ImagePath")) {
            key.imagePath = std::make_shared<std::string>(TextAttribute(token, "value"));
        } else if (token.NameIs("File")) {
            key.file = std::make_shared<std::string>(TextAttribute(token, "value"));
        } else if (token.NameIs("Volume")) {
            key.volume = std::make_shared<float>(FloatAttribute(token, "value", 0.0f));
        } else if (token.NameIs("State")) {
            // 2 plays, 4 stops; anything else leaves the sound as it is.
            const int state = IntAttribute(token, "value", 2);
            if (state == 2 || state == 4)
                key.state = std::make_shared<bool>(state == 2);
        } else if (token.NameIs("TextColor")) {
            key.textColor = std::make_shared<Color>(
                Color::ColorFromArgb(static_cast<std::uint32_t>(IntAttribute(token, "value", -1))));
        } else if (token.NameIs("Text")) {
            key.text = std::make_shared<std::string>(TextAttribute(token, "value"));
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
