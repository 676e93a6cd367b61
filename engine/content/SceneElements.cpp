#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipVar.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/RectRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Rotator.h"
#include "engine/content/Scaler.h"
#include "engine/content/Scene.h"
#include "engine/content/SceneAttributes.h"
#include "engine/content/SceneReader.h"
#include "engine/content/SoundXAudio.h"
#include "engine/content/TimeAnimation.h"
#include "engine/content/Waver.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <cstring>

namespace Nimbo {

namespace {

// What a "text"/"text2" element asks of its content.
struct TextFields
{
    std::string key;
    std::string font;
    uint32_t color = 0xFFFFFFFFu;
    int32_t wordWrap = 0;
    float width = 0.0f;
    float height = 0.0f;
    int horizontal = 0; // -1 left, 0 centre, 1 right
    int vertical = -1;  // 0 centre, 1 top, 2 bottom; -1 keeps the content's own default
};

// One factory per content kind. Each answers the content the element builds, or none when nothing is built
// (an unknown font or image, no particle manager); kinds this build cannot make yet are noted once per load.

std::shared_ptr<ResourceManager> Resources()
{
    return System::GetResourceManager();
}

std::shared_ptr<TClipContent> MakeTextContent(SceneReader&, const TextFields& fields)
{
    auto resources = Resources();
    Font* font = resources ? resources->FindFont(fields.font) : nullptr;
    if (!font)
        return nullptr;
    auto text = std::make_shared<TRenderableString2>(fields.key, font);
    text->SetColor(Color::ColorFromArgb(fields.color));
    if (fields.wordWrap > 0)
        text->SetWrapWidth(static_cast<float>(fields.wordWrap));
    text->SetBoxSize(fields.width, fields.height);
    text->SetHAlign(fields.horizontal);
    if (fields.vertical >= 0)
        text->SetVAlign(fields.vertical);
    return text;
}

std::shared_ptr<TClipContent> MakeImageContent(SceneReader&, const ContentAttributes& content,
                                               const CommonAttributes& common, float& celWidth, float& celHeight)
{
    celWidth = celHeight = 0.0f;
    auto resources = Resources();
    Image* image = resources ? resources->GetImagePtr(content.path) : nullptr;
    if (!image)
        return nullptr;
    celWidth = image->GetCelWidth();
    celHeight = image->GetCelHeight();
    auto picture = std::make_shared<TImageExRenderable>(content.path);
    picture->SetShown(common.visible);
    picture->SetColorGiven(common.colorGiven);
    picture->SetReversed(content.reversedAnim);
    picture->SetAdditive(content.additive);
    picture->SetColor(Color::ColorFromArgb(common.color));
    picture->SetStartFrame(content.startFrame);
    picture->SetPanSpeed(content.uPan, content.vPan);
    picture->SetFiltering(content.filtering);
    picture->SetUseAlpha(content.useAlpha);
    if (content.paused)
        picture->Pause();
    return picture;
}

std::shared_ptr<TClipContent> MakeRectContent(SceneReader&, const ContentAttributes& content,
                                              const CommonAttributes& common)
{
    auto rect = std::make_shared<TRectRenderable>(content.width, content.height);
    rect->SetShown(common.visible);
    rect->SetColor(Color::ColorFromArgb(common.color));
    return rect;
}

std::shared_ptr<TClipContent> MakeFrameContent(SceneReader&, const ContentAttributes& content,
                                               const CommonAttributes& common)
{
    auto frame =
        std::make_shared<TFrameRenderable>(content.width, content.height, content.borderImage, content.cornerImage);
    frame->SetShown(common.visible);
    frame->SetColor(Color::ColorFromArgb(common.color));
    return frame;
}

// The particle system of the resource "Path", fired and set up, in its controller. An unknown id throws the
// resource manager's exception, which fails the load.
std::shared_ptr<TClipContent> MakeParticleContent(SceneReader&, Scene&, const ContentAttributes& content,
                                                  const CommonAttributes& common)
{
    auto resources = Resources();
    if (!resources)
        return nullptr;
    std::shared_ptr<Pfx::pfxParticleSystem> system = resources->GetParticleSystem(content.path);
    if (!system)
        return nullptr;
    system->FireAt(common.transX, common.transY, content.delay);
    auto controller = std::make_shared<TParticleControler>(system, content.moveParticles);
    system->SetPaused(content.paused);
    system->SetInfinite(content.infinite);
    const Color colour = Color::ColorFromArgb(common.color);
    system->SetColor(colour.r, colour.g, colour.b, colour.a);
    if (common.scaleX != 1.0f)
        system->SetScale(common.scaleX);
    system->SetOptional(content.optional);
    return controller;
}

template <class T> std::shared_ptr<TClipContent> MakeValueContent(SceneReader&, const T& value)
{
    return std::make_shared<TClipVar>(value);
}

// The animation drives the clip it is made for.
std::shared_ptr<TClipContent> MakeAnimationContent(SceneReader&, const std::shared_ptr<Clip>& clip,
                                                   const std::string& jumpTo)
{
    auto animation = std::make_shared<TTimeAnimation>();
    animation->SetClip(clip);
    if (!jumpTo.empty())
        animation->SetJumpTo(jumpTo);
    return animation;
}

std::shared_ptr<TClipContent> MakeSoundContent(SceneReader&, const std::string& path, float volume)
{
    auto sound = std::make_shared<TSoundXAudio>(path);
    sound->SetVolume(volume);
    return sound;
}

bool Is(const XMLToken& token, const char* a, const char* b = nullptr)
{
    return token.NameIs(a) || (b && token.NameIs(b));
}

} // namespace

void SceneReader::ReadElements(const std::shared_ptr<Clip>& parent)
{
    if (m_nesting >= kMaxNesting) {
        if (m_noted.insert("#nesting").second)
            Report(FormatText("elements nest deeper than %d; the deeper bodies are skipped", kMaxNesting));
        SkipBody();
        return;
    }
    struct Level
    {
        int& nesting;
        explicit Level(int& n) : nesting(++n) {}
        ~Level() { --nesting; }
    } level(m_nesting);

    XMLToken token;
    while (Parser().NextToken(token)) {
        const int kind = token.GetKind();
        if (kind == XMLToken::kEnd)
            return;
        if (kind != XMLToken::kStart)
            continue;
        if (Is(token, "include")) {
            ReadInclude(token);
        } else if (Is(token, "clip")) {
            if (!ReadClipElement(token, parent, false))
                SkipElement();
        } else if (Is(token, "waver") || Is(token, "rotator", "scaler")) {
            ReadModifier(token, parent);
        } else if (Is(token, "text", "text2")) {
            ReadText(token, parent);
        } else if (Is(token, "Image", "ImageEx")) {
            ReadImage(token, parent);
        } else if (Is(token, "FilledRect")) {
            ReadRectOrFrame(token, parent, false);
        } else if (Is(token, "Frame")) {
            ReadRectOrFrame(token, parent, true);
        } else if (Is(token, "int", "float") || Is(token, "bool", "string")) {
            ReadValue(token, parent);
        } else if (Is(token, "particle")) {
            ReadParticle(token, parent);
        } else if (Is(token, "import")) {
            ReadImport(token, parent);
        } else if (Is(token, "merge")) {
            ReadMerge(token, parent);
        } else if (Is(token, "Animation")) {
            ReadAnimation(token, parent);
        } else if (Is(token, "graph")) {
            ReadGraph(token);
        } else if (Is(token, "Timelines")) {
            ReadTimelines(token, parent);
        } else if (Is(token, "SoundXAudio")) {
            ReadSound(token, parent);
        } else {
            // Passed over: what it holds belongs to the current body, and its end tag ends that body.
            NoteUnknown(token.GetName());
        }
    }
}

std::shared_ptr<Clip> SceneReader::NewClip(const std::string& name)
{
    CountClips(1);
    return Clip::Create(name, Self());
}

void SceneReader::CountClips(std::size_t count)
{
    m_clips += count;
    if (m_clips > kMaxClips)
        Scene::Fail("Scene holds more than %zu clips", kMaxClips);
}

void SceneReader::ReadOpenBody(const std::shared_ptr<Clip>& clip)
{
    struct Open
    {
        std::vector<std::shared_ptr<Clip>>& open;
        Open(std::vector<std::shared_ptr<Clip>>& o, const std::shared_ptr<Clip>& clip) : open(o)
        {
            open.push_back(clip);
        }
        ~Open() { open.pop_back(); }
    } mark(m_open, clip);
    ReadElements(clip);
}

std::shared_ptr<Clip> SceneReader::ReadClipElement(const XMLToken& token, const std::shared_ptr<Clip>& parent,
                                                   bool isRoot)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    if (isRoot)
        common.name = "_root";
    if (!common.OnThisPlatform())
        return nullptr;
    std::shared_ptr<Clip> clip = NewClip(common.name);
    ApplyCommonTransform(*clip, common);
    clip->SetDrawCenter(common.drawCenter, common.centerColor);
    clip->SetVisible(common.visible);
    clip->SetDrawAbsolute(common.drawAbsolute);
    clip->SetAbsoluteSize(common.absoluteSize);
    if (isRoot)
        m_scene.m_root = clip;
    // Attached before its body is read, so that every clip gets its parent's matrix once as it arrives instead of
    // a whole subtree getting it again at every level. The tree comes out the same.
    if (parent)
        parent->AddChild(clip);
    ReadOpenBody(clip);
    clip->SetOwnColorArgb(common.color);
    clip->SetVariantMask(common.group);
    return clip;
}

void SceneReader::ReadModifier(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<TTransModifer> modifier;
    bool enabled = true;
    ReadBoolAttribute(token, "bEnabled", enabled, true);
    float damping = 0.0f;
    if (token.NameIs("waver")) {
        auto waver = std::make_shared<TWaver>();
        ReadFloatAttribute(token, "fWaveSpeedX", waver->speedX, 0.0f);
        ReadFloatAttribute(token, "fWaveSpeedY", waver->speedY, 0.0f);
        ReadFloatAttribute(token, "fWaveScaleX", waver->amplitudeX, 0.0f);
        ReadFloatAttribute(token, "fWaveScaleY", waver->amplitudeY, 0.0f);
        ReadFloatAttribute(token, "fRotateSpeed", waver->rotationSpeed, 0.0f);
        ReadFloatAttribute(token, "fRotateScale", waver->rotationAmplitude, 0.0f);
        ReadFloatAttribute(token, "fXDampingScaleFact", damping, 0.0f);
        waver->SetDampingX(damping);
        ReadFloatAttribute(token, "fYDampingScaleFact", damping, 0.0f);
        waver->SetDampingY(damping);
        ReadFloatAttribute(token, "fRotDampingScaleFact", damping, 0.0f);
        waver->SetRotationDamping(damping);
        waver->enabled = enabled;
        modifier = waver;
    } else if (token.NameIs("rotator")) {
        auto rotator = std::make_shared<TRotator>();
        ReadFloatAttribute(token, "fRotationSpeed", rotator->speed, 0.0f);
        ReadFloatAttribute(token, "fRotationMinSpeed", rotator->minSpeed, 0.0f);
        ReadFloatAttribute(token, "fRotationDampingFact", damping, 0.0f);
        rotator->SetDamping(damping);
        rotator->enabled = enabled;
        modifier = rotator;
    } else {
        auto scaler = std::make_shared<TScaler>();
        ReadFloatAttribute(token, "fScaleSpeedX", scaler->speedX, 0.0f);
        ReadFloatAttribute(token, "fScaleSpeedY", scaler->speedY, 0.0f);
        ReadFloatAttribute(token, "fScaleX", scaler->amplitudeX, 1.0f);
        ReadFloatAttribute(token, "fScaleY", scaler->amplitudeY, 1.0f);
        ReadFloatAttribute(token, "fXDampingScaleFact", damping, 0.0f);
        scaler->SetDampingX(damping);
        ReadFloatAttribute(token, "fYDampingScaleFact", damping, 0.0f);
        scaler->SetDampingY(damping);
        scaler->enabled = enabled;
        modifier = scaler;
    }
    std::shared_ptr<Clip> clip = NewClip(common.name);
    clip->SetVariantMask(common.group);
    ApplyCommonTransform(*clip, common);
    parent->AddChild(clip);
    ReadOpenBody(clip);
    clip->SetOwnColorArgb(common.color);
    clip->SetTransModifier(modifier);
    clip->SetDrawCenter(common.drawCenter, common.centerColor);
    clip->SetVisible(common.visible);
}

void SceneReader::ReadText(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(token, common);
    ReadContentAttributes(token, content, 0.0f);
    TextFields fields;
    ReadStringAttribute(token, "sText", fields.key, std::string());
    if (fields.key.size() > 2 && fields.key.compare(0, 2, "L#") == 0)
        fields.key.erase(0, 2);
    ReadStringAttribute(token, "sFont", fields.font, "FONT_DEFAULT");
    ReadIntAttribute(token, "WordWrap", fields.wordWrap, 0);
    fields.color = common.color;
    fields.width = content.width;
    fields.height = content.height;
    fields.horizontal = content.align == SceneAlign::kStart ? -1 : content.align == SceneAlign::kEnd ? 1 : 0;
    std::string valign;
    if (ReadStringAttribute(token, "valign", valign, std::string())) {
        if (valign == "top")
            fields.vertical = 1;
        else if (valign == "bottom")
            fields.vertical = 2;
        else if (valign == "center")
            fields.vertical = 0;
    }
    if (common.OnThisPlatform()) {
        if (std::shared_ptr<TClipContent> text = MakeTextContent(*this, fields)) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            clip->SetVariantMask(common.group);
            ApplyCommonTransform(*clip, common);
            clip->SetContent(text);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            clip->SetVisible(common.visible);
            parent->AddChild(clip);
        }
    }
    ExpectEnd();
}

void SceneReader::ReadImage(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(token, common);
    ReadContentAttributes(token, content, 0.0f);
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<Clip> clip = NewClip(common.name);
    clip->SetVariantMask(common.group);
    float celWidth = 0.0f;
    float celHeight = 0.0f;
    std::shared_ptr<TClipContent> image;
    if (!content.path.empty())
        image = MakeImageContent(*this, content, common, celWidth, celHeight);
    if (image) {
        ApplyCommonTransform(*clip, common);
        float dx = 0.0f;
        float dy = 0.0f;
        AlignmentOffset(content, common, celWidth, celHeight, dx, dy);
        clip->MoveBy(dx, dy);
        clip->SetContent(image);
        clip->SetDrawCenter(common.drawCenter, common.centerColor);
        parent->AddChild(clip);
    }
    // Read in every case; without an image the clip and what its body built are dropped.
    ReadElements(clip);
}

void SceneReader::ReadRectOrFrame(const XMLToken& token, const std::shared_ptr<Clip>& parent, bool frame)
{
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(token, common);
    ReadContentAttributes(token, content, 1.0f);
    if (common.OnThisPlatform()) {
        std::shared_ptr<TClipContent> shape =
            frame ? MakeFrameContent(*this, content, common) : MakeRectContent(*this, content, common);
        if (shape) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            ApplyCommonTransform(*clip, common);
            float dx = 0.0f;
            float dy = 0.0f;
            AlignmentOffset(content, common, content.width, content.height, dx, dy);
            clip->MoveBy(dx, dy);
            clip->SetContent(shape);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            parent->AddChild(clip);
        }
    }
    ExpectEnd();
}

void SceneReader::ReadValue(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    if (common.OnThisPlatform()) {
        std::shared_ptr<TClipContent> value;
        if (token.NameIs("int")) {
            int32_t number = 0;
            ReadIntAttribute(token, "value", number, 0);
            value = MakeValueContent(*this, number);
        } else if (token.NameIs("float")) {
            float number = 0.0f;
            ReadFloatAttribute(token, "value", number, 0.0f);
            value = MakeValueContent(*this, number);
        } else if (token.NameIs("bool")) {
            bool flag = false;
            ReadBoolAttribute(token, "value", flag, false);
            value = MakeValueContent(*this, flag);
        } else {
            std::string text;
            ReadStringAttribute(token, "value", text, std::string());
            value = MakeValueContent(*this, text);
        }
        if (value) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            clip->SetVariantMask(common.group);
            clip->SetVisible(false);
            clip->SetContentRef(value);
            parent->AddChild(clip);
        }
    }
    ExpectEnd();
}

void SceneReader::ReadParticle(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    if (m_scene.GetParticleManager()) {
        CommonAttributes common;
        ContentAttributes content;
        ReadCommonAttributes(token, common);
        ReadContentAttributes(token, content, 0.0f);
        if (common.OnThisPlatform()) {
            if (std::shared_ptr<TClipContent> controller = MakeParticleContent(*this, m_scene, content, common)) {
                std::shared_ptr<Clip> clip = NewClip(common.name);
                clip->SetVariantMask(common.group);
                clip->SetContentRef(controller);
                clip->SetDrawCenter(common.drawCenter, common.centerColor);
                clip->SetVisible(common.visible);
                ApplyCommonTransform(*clip, common);
                parent->AddChild(clip);
            }
        }
    }
    ExpectEnd();
}

void SceneReader::ReadAnimation(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    std::string jumpTo;
    ReadStringAttribute(token, "jumpto", jumpTo, std::string());
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<Clip> clip = NewClip(common.name);
    ApplyCommonTransform(*clip, common);
    clip->SetDrawCenter(common.drawCenter, common.centerColor);
    clip->SetVisible(common.visible);
    clip->SetDrawAbsolute(common.drawAbsolute);
    clip->SetOwnColorArgb(common.color);
    clip->SetVariantMask(common.group);
    parent->AddChild(clip);
    if (std::shared_ptr<TClipContent> animation = MakeAnimationContent(*this, clip, jumpTo))
        clip->SetContentRef(animation);
    ReadElements(clip);
}

void SceneReader::ReadTimelines(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    Nimbo::ReadTimelines(Parser(), token, *parent);
}

void SceneReader::ReadSound(const XMLToken& token, const std::shared_ptr<Clip>& parent)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    std::string path;
    ReadStringAttribute(token, "path", path, "null");
    if (path != "null") {
        float volume = 1.0f;
        ReadFloatAttribute(token, "volume", volume, 1.0f);
        if (std::shared_ptr<TClipContent> sound = MakeSoundContent(*this, path, volume)) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            ApplyCommonTransform(*clip, common);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            clip->SetVisible(false);
            clip->SetDrawAbsolute(common.drawAbsolute);
            clip->SetOwnColorArgb(common.color);
            clip->SetVariantMask(common.group);
            clip->SetContentRef(sound);
            parent->AddChild(clip);
        }
    }
    ExpectEnd();
}

} // namespace Nimbo
