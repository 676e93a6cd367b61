/*
 * Turns the start tags of a scene body into clips and hangs them on the clip that owns the body.
 * ReadElements pulls tokens, ElementOf classifies the name, and a reader for that kind gathers the
 * attributes, has a factory build the content, and attaches a new clip through AddToBody. Elements
 * that can hold others call ReadElements again, with m_nesting, m_bodyClip and m_body describing
 * the innermost open body. A reader has to leave the parser past its element's end tag, because
 * ReadElements takes the next end tag it sees for its own. Inherited colours are handed down as
 * children arrive, and FinishColours settles the root and the library afterwards.
 */
#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipVar.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/LoadArena.h"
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

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace Nimbo {

namespace {

// What a "text"/"text2" element asks of its content.
struct TextFields
{
    // The texts are pointers into the attribute values, not copies, so the struct is filled and
    // used within one ReadText call.
    const char* key = "";
    const char* font = "";
    uint32_t color = 0xFFFFFFFFu;
    // Zero or less means no wrap width is set on the content.
    int32_t wordWrap = 0;
    float width = 0.0f;
    float height = 0.0f;
    int horizontal = 0; // -1 left, 0 centre, 1 right
    int vertical = -1;  // 0 centre, 1 top, 2 bottom; -1 keeps the content's own default
};

// One factory per content kind. Each answers the content the element builds, or none when nothing is built
// (an unknown font or image, no particle manager); kinds this build cannot make yet are noted once per load.
// Contents are made with MakeShared, from the load's arena.

std::shared_ptr<ResourceManager> Resources()
{
    return System::GetResourceManager();
}

// Builds the text content, or answers none when the font is not found, in which case ReadText
// makes no clip at all. It returns the concrete type rather than TClipContent because
// SetBuiltContent decides by the static type.
std::shared_ptr<TRenderableString2> MakeTextContent(SceneReader& reader, const TextFields& fields)
{
    Font* font = reader.FindFont(fields.font);
    if (!font)
        return nullptr;
    auto text = MakeShared<TRenderableString2>(fields.key, font);
    text->SetColor(Color::ColorFromArgb(fields.color));
    if (fields.wordWrap > 0)
        text->SetWrapWidth(static_cast<float>(fields.wordWrap));
    text->SetBoxSize(fields.width, fields.height);
    text->SetHAlign(fields.horizontal);
    // A negative value means the element named no usable vertical alignment, so the content is
    // left with the one it was constructed with.
    if (fields.vertical >= 0)
        text->SetVAlign(fields.vertical);
    return text;
}

// Builds the picture and also reports the cel size, which ReadImage needs to work out the
// alignment before it places the clip. The element's visibility and colour go to the picture here,
// not to the clip.
std::shared_ptr<TImageExRenderable> MakeImageContent(SceneReader& reader, const ContentAttributes& content,
                                               const CommonAttributes& common, float& celWidth, float& celHeight)
{
    // Zeroed before the lookup, so both sizes are defined even when no image is found.
    celWidth = celHeight = 0.0f;
    const std::string* path = nullptr;
    const std::shared_ptr<Image>* image = reader.FindImage(content.path, path);
    if (!image)
        return nullptr;
    celWidth = (*image)->GetCelWidth();
    celHeight = (*image)->GetCelHeight();
    // The picture takes the image just fetched rather than asking the manager for it a second time.
    auto picture = MakeShared<TImageExRenderable>(*path, *image);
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

// The size comes straight from the attributes; ReadRectOrFrame has them default to 1, so a
// rectangle without a width or height is one unit along that side.
std::shared_ptr<TClipContent> MakeRectContent(SceneReader&, const ContentAttributes& content,
                                              const CommonAttributes& common)
{
    auto rect = MakeShared<TRectRenderable>(content.width, content.height);
    rect->SetShown(common.visible);
    rect->SetColor(Color::ColorFromArgb(common.color));
    return rect;
}

std::shared_ptr<TClipContent> MakeFrameContent(SceneReader&, const ContentAttributes& content,
                                               const CommonAttributes& common)
{
    auto frame =
        MakeShared<TFrameRenderable>(content.width, content.height, content.borderImage, content.cornerImage);
    frame->SetShown(common.visible);
    frame->SetColor(Color::ColorFromArgb(common.color));
    return frame;
}

// The particle system of the resource "Path", fired and set up, in its controller. An unknown id throws the
// resource manager's exception, which fails the load; a declared one whose file did not load makes no clip.
std::shared_ptr<TClipContent> MakeParticleContent(SceneReader&, Scene&, const ContentAttributes& content,
                                                  const CommonAttributes& common)
{
    auto resources = Resources();
    if (!resources)
        return nullptr;
    std::shared_ptr<Pfx::pfxParticleSystem> system = resources->GetParticleSystem(content.path);
    if (!system)
        return nullptr;
    // The system is fired at the element's own position, without the screen offsets, which reach
    // the clip through ApplyCommonTransform.
    system->FireAt(common.transX, common.transY, content.delay);
    auto controller = MakeShared<TParticleControler>(system, content.moveParticles);
    system->SetPaused(content.paused);
    system->SetInfinite(content.infinite);
    const Color colour = Color::ColorFromArgb(common.color);
    system->SetColor(colour.r, colour.g, colour.b, colour.a);
    // The system is given a single scale factor, taken from the horizontal one; at exactly 1 the
    // call is left out and the system keeps the scale it has.
    if (common.scaleX != 1.0f)
        system->SetScale(common.scaleX);
    system->SetOptional(content.optional);
    return controller;
}

// T is deduced from the variable ReadValue parsed into (int32_t, float, bool or std::string), so
// the type of that variable selects the constructor and with it the kind of value stored.
template <class T> std::shared_ptr<TClipVar> MakeValueContent(SceneReader&, const T& value)
{
    return MakeShared<TClipVar>(value);
}

// The animation drives the clip it is made for.
std::shared_ptr<TTimeAnimation> MakeAnimationContent(SceneReader&, const std::shared_ptr<Clip>& clip,
                                                   const char* jumpTo)
{
    auto animation = MakeShared<TTimeAnimation>();
    animation->SetClip(clip);
    // Never null here: ReadAnimation passes an empty string when the attribute is missing, and an
    // empty one sets no jump.
    if (*jumpTo)
        animation->SetJumpTo(jumpTo);
    return animation;
}

std::shared_ptr<TSoundXAudio> MakeSoundContent(SceneReader&, const std::string& path, float volume)
{
    auto sound = MakeShared<TSoundXAudio>(path);
    sound->SetVolume(volume);
    return sound;
}

// Hands a content just made to its clip. A kind that leaves SetTransform as the content base has it (doing
// nothing) is not handed the clip's world matrix, which would cost a matrix product for nothing; the check is on
// the kind made here, so a kind that comes to take its transform is handed it again.
template <class T> void SetBuiltContent(Clip& clip, std::shared_ptr<T> content)
{
    // Naming an inherited member through a derived class gives a pointer to member of the class
    // that declares it, so the types match just when T has no SetTransform of its own or from a
    // class in between. T must therefore be the concrete kind: a pointer already converted to
    // TClipContent would match whatever object it holds.
    if constexpr (std::is_same_v<decltype(&T::SetTransform), void (TClipContent::*)(const Matrix3&)>)
        clip.SetContentThatIgnoresTransform(std::move(content));
    else
        clip.SetContent(std::move(content));
}

// The elements of a clip body. Names are matched exactly.
enum class Element
{
    kOther,
    kInclude,
    kClip,
    // Shared by "waver", "rotator" and "scaler"; ReadModifier looks at the name again to tell them
    // apart.
    kModifier,
    kText,
    kImage,
    kFilledRect,
    kFrame,
    // Shared by "int", "float", "bool" and "string"; ReadValue looks at the name again to choose
    // the type.
    kValue,
    kParticle,
    kImport,
    kMerge,
    kAnimation,
    kGraph,
    kTimelines,
    kSound
};

// By the first letter, then the whole name: a body's every start tag is dispatched, so this is kept to a compare
// or two rather than one per element name.
Element ElementOf(const char* name)
{
    auto is = [name](const char* candidate) { return SameName(name, candidate); };
    // An empty name has its terminator as first character and falls to the default. A new element
    // name must be added under the case of its own first letter, where upper and lower case are
    // separate: "Timelines" is under 'T', "text" under 't'.
    switch (name[0]) {
    case 'i':
        return is("include") ? Element::kInclude : is("int") ? Element::kValue : is("import") ? Element::kImport
                                                                                              : Element::kOther;
    case 'c':
        return is("clip") ? Element::kClip : Element::kOther;
    case 'w':
        return is("waver") ? Element::kModifier : Element::kOther;
    case 'r':
        return is("rotator") ? Element::kModifier : Element::kOther;
    case 's':
        return is("scaler") ? Element::kModifier : is("string") ? Element::kValue : Element::kOther;
    case 't':
        return is("text") || is("text2") ? Element::kText : Element::kOther;
    case 'I':
        return is("Image") || is("ImageEx") ? Element::kImage : Element::kOther;
    case 'F':
        return is("FilledRect") ? Element::kFilledRect : is("Frame") ? Element::kFrame : Element::kOther;
    case 'f':
        return is("float") ? Element::kValue : Element::kOther;
    case 'b':
        return is("bool") ? Element::kValue : Element::kOther;
    case 'p':
        return is("particle") ? Element::kParticle : Element::kOther;
    case 'm':
        return is("merge") ? Element::kMerge : Element::kOther;
    case 'A':
        return is("Animation") ? Element::kAnimation : Element::kOther;
    case 'g':
        return is("graph") ? Element::kGraph : Element::kOther;
    case 'T':
        return is("Timelines") ? Element::kTimelines : Element::kOther;
    case 'S':
        return is("SoundXAudio") ? Element::kSound : Element::kOther;
    default:
        return Element::kOther;
    }
}

} // namespace

// Looks an image up by name, first among those this load has already fetched, then at the resource
// manager. The answer and the stored name both point into the m_images entry, so the caller copies
// the shared_ptr if it wants to keep the image. On failure the answer is null and stored is left
// as it was.
const std::shared_ptr<Image>* SceneReader::FindImage(const char* name, const std::string*& stored)
{
    const std::size_t length = std::strlen(name);
    if (const auto* found = m_images.Find(name, length)) {
        stored = &found->name;
        return &found->value;
    }
    const std::string text(name, length);
    auto resources = Resources();
    std::shared_ptr<Image> image = resources ? resources->GetImage(text) : nullptr;
    // A miss is not remembered, so a name that finds nothing is asked of the manager again each
    // time it occurs.
    if (!image)
        return nullptr;
    const auto& entry = m_images.Add(name, length, std::move(image));
    stored = &entry.name;
    return &entry.value;
}

// Works as FindImage does, with plain pointers: the reader caches the font but does not own it. A
// font that is not found is not cached either.
Font* SceneReader::FindFont(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (const auto* found = m_fonts.Find(name, length))
        return found->value;
    auto resources = Resources();
    Font* font = resources ? resources->FindFont(std::string(name, length)) : nullptr;
    if (!font)
        return nullptr;
    m_fonts.Add(name, length, font);
    return font;
}

// Reads one body, from after its start tag to its end tag, adding what it finds to parent.
// ownColour is the colour of the clip that owns the body; when it is left out, this body and those
// nested in it hand down no colours, and the whole subtree gets them from the nearest coloured
// body around it once it has been read.
void SceneReader::ReadElements(Clip& parent, const Color* ownColour)
{
    // m_nesting counts the bodies already open, so exactly kMaxNesting of them can be open at
    // once. The body beyond that is still consumed to its end tag, which keeps the bodies around
    // it in step with the parser.
    if (m_nesting >= kMaxNesting) {
        // The insert succeeds only the first time, so the report is made once however many bodies
        // are too deep.
        if (m_noted.insert("#nesting").second)
            Report(FormatText("elements nest deeper than %d; the deeper bodies are skipped", kMaxNesting));
        SkipBody();
        return;
    }
    Body body;
    if (ownColour) {
        // Colours can be handed down only along an unbroken chain from the root: either the
        // surrounding body does so already, or this is the outermost body and belongs to the root.
        // Each level multiplies its own colour with what it inherits, so body.colour is the
        // finished inherited colour of its children.
        if (m_body && m_body->colours) {
            body.colours = true;
            body.colour = ColorMultiply(*ownColour, m_body->colour);
        } else if (!m_body && &parent == m_scene.m_root.get()) {
            body.colours = true;
            body.colour = ColorMultiply(*ownColour, parent.GetInheritedColor());
        }
    }
    struct Level
    {
        // The members clip and body hold the surrounding body's values, saved by the initialisers
        // before the constructor overwrites them in the reader. The destructor puts them back on
        // every way out, including an exception, so the outer body continues with its own clip and
        // state.
        SceneReader& reader;
        const Clip* clip;
        Body* body;
        Level(SceneReader& r, const Clip* c, Body* b) : reader(r), clip(r.m_bodyClip), body(r.m_body)
        {
            ++reader.m_nesting;
            reader.m_bodyClip = c;
            reader.m_body = b;
        }
        ~Level()
        {
            --reader.m_nesting;
            reader.m_bodyClip = clip;
            reader.m_body = body;
        }
    } level(*this, &parent, &body);
    // Ends the body: a body whose every child got its colours as it was read is marked for the body around it.
    struct Finish
    {
        SceneReader& reader;
        Clip& parent;
        const Body& body;
        // Declared after level and body, so it runs before either is destroyed and on each return
        // from the loop. For the root it also keeps the colour used and the number of children
        // coloured, which FinishColours compares with the final tree.
        ~Finish()
        {
            if (!body.colours)
                return;
            reader.m_colouredBody = &parent;
            if (&parent == reader.m_scene.m_root.get()) {
                reader.m_root = &parent;
                reader.m_rootColour = body.colour;
                reader.m_rootColoured = body.coloured;
            }
        }
    } finish{*this, parent, body};

    // Each level of nesting reads into a token of its own, kept for the whole load.
    while (m_tokens.size() < static_cast<std::size_t>(m_nesting))
        m_tokens.push_back(std::make_unique<XMLToken>());
    // The vector holds pointers to tokens, so this reference stays valid when a nested body makes
    // the vector grow. A nested body reads into another token and leaves this one as it is.
    XMLToken& token = *m_tokens[static_cast<std::size_t>(m_nesting) - 1];
    while (Parser().NextToken(token)) {
        const int kind = token.GetKind();
        if (kind == XMLToken::kEnd)
            return;
        if (kind != XMLToken::kStart)
            continue;
        switch (ElementOf(token.GetName())) {
        case Element::kInclude:
            ReadInclude(token);
            break;
        case Element::kClip:
            // False means the clip belongs to another platform and nothing after its start tag was
            // consumed, so its contents and end tag are passed over here.
            if (!ReadClipElement(token, &parent, false))
                SkipElement();
            break;
        case Element::kModifier:
            ReadModifier(token, parent);
            break;
        case Element::kText:
            ReadText(token, parent);
            break;
        case Element::kImage:
            ReadImage(token, parent);
            break;
        case Element::kFilledRect:
            ReadRectOrFrame(token, parent, false);
            break;
        case Element::kFrame:
            ReadRectOrFrame(token, parent, true);
            break;
        case Element::kValue:
            ReadValue(token, parent);
            break;
        case Element::kParticle:
            ReadParticle(token, parent);
            break;
        case Element::kImport:
            ReadImport(token, parent);
            break;
        case Element::kMerge:
            ReadMerge(token, parent);
            break;
        case Element::kAnimation:
            ReadAnimation(token, parent);
            break;
        case Element::kGraph:
            ReadGraph(token);
            break;
        case Element::kTimelines:
            ReadTimelines(token, parent);
            break;
        case Element::kSound:
            ReadSound(token, parent);
            break;
        case Element::kOther:
            // Passed over: what it holds belongs to the current body, and its end tag ends that body.
            NoteUnknown(token.GetName());
            break;
        }
        // Done after every element, not once at the end, because m_colouredBody remembers only the
        // last body finished and the next element would overwrite it.
        if (body.colours)
            ColourNewChildren(parent, body);
    }
}

// Gives the inherited colour to the children added since the last call. body.coloured counts those
// already served, so with 3 served and 5 present the children at index 3 and 4 are handled, which
// also covers an element that adds several clips. It relies on new children joining at the end of
// the list.
void SceneReader::ColourNewChildren(const Clip& parent, Body& body)
{
    const Clip::Children& children = parent.GetChildren();
    while (body.coloured < children.size()) {
        Clip& child = *children[body.coloured++];
        // A clip whose body was read here has handed the colours down its own children already.
        if (&child == m_colouredBody)
            child.TakeInheritedColor(body.colour);
        else
            child.SetInheritedColor(body.colour);
    }
    // Cleared even when no child matched: a body may have been read into a clip that was refused
    // or dropped, and the pointer must not be compared with a later clip.
    m_colouredBody = nullptr;
}

// Completes the colours once the tree has been read. If the root was coloured while reading, with
// the same effective colour and the same number of children as now, only its content still needs
// the colour; any difference makes the root pass its colour through the whole tree again.
void SceneReader::FinishColours()
{
    const std::shared_ptr<Clip>& root = m_scene.m_root;
    if (root) {
        const Color effective = ColorMultiply(root->GetOwnColor(), root->GetInheritedColor());
        if (root.get() != m_root || effective != m_rootColour || root->GetChildren().size() != m_rootColoured) {
            root->SetColor(root->GetOwnColor());
        } else if (const std::shared_ptr<TClipContent> content = root->GetContent()) {
            // What the root's own SetColor would do, less the children that have their colours already.
            content->SetInheritedColor(effective);
        }
    }
    if (const std::shared_ptr<Clip>& library = m_scene.m_library)
        library->SetColor(library->GetOwnColor());
}

// Attaches a clip to the body being read, saving the two costly parts of an ordinary add: fetching
// the parent's world matrix and searching its children for the same name. False means the parent
// refused the clip, which then stays with the caller.
bool SceneReader::AddToBody(Clip& parent, std::shared_ptr<Clip>&& clip, bool freshCopy)
{
    // The saved matrix and names describe only the innermost open body, so any other parent gets
    // the ordinary add.
    if (&parent != m_bodyClip)
        return parent.AddNewChild(clip);
    Body& body = *m_body;
    // Set up at the first child, so a body without children pays nothing. Later children are given
    // this same matrix, so the parent must not be moved while its body is read.
    if (!body.worldKnown) {
        body.world = parent.GetWorldMatrix();
        body.worldKnown = true;
        std::fill(std::begin(body.names), std::end(body.names), 0);
        body.named = 0;
        body.lastNamed = nullptr;
    }
    const Clip::Children& children = parent.GetChildren();
    // If the list has shrunk, or the last child noted is no longer in its place, the noted names
    // cannot be relied on and are gathered again from the first child.
    if (body.named > children.size() || (body.named > 0 && children[body.named - 1].get() != body.lastNamed)) {
        std::fill(std::begin(body.names), std::end(body.names), 0);
        body.named = 0;
    }
    // Catches up with children that were added without being noted below, such as unnamed ones or
    // those whose bit was already set.
    for (; body.named < children.size(); ++body.named) {
        const unsigned bit = NameBit(children[body.named]->GetName());
        // One bit per name, spread over 64-bit words: a NameBit of 70 is bit 6 of word 1, as 70 >>
        // 6 is 1 and 70 & 63 is 6.
        body.names[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }
    body.lastNamed = children.empty() ? nullptr : children.back().get();
    const std::string& name = clip->GetName();
    const unsigned bit = NameBit(name);
    const std::uint64_t mask = std::uint64_t(1) << (bit & 63);
    // A clear bit proves that no child has this name yet. A set bit proves nothing, since
    // different names can share one, so that case takes the add that does not assume a new name.
    // An empty name takes it too.
    const bool nameIsNew = !name.empty() && !(body.names[bit >> 6] & mask);
    if (!nameIsNew)
        return freshCopy ? parent.AddNewCopy(std::move(clip), body.world, false)
                         : parent.AddNewChild(std::move(clip), body.world);
    // Taken in at once when it joins the end of the list.
    const Clip* const added = clip.get();
    const bool attached = freshCopy ? parent.AddNewCopy(std::move(clip), body.world, true)
                                    : parent.AddNewChildOfNewName(std::move(clip), body.world);
    // The list is held by reference and shows the new length. The name is noted only if the clip
    // really became the one new last child; otherwise the next call finds out by walking the list.
    if (attached && children.size() == body.named + 1 && children.back().get() == added) {
        body.names[bit >> 6] |= mask;
        body.named = children.size();
        body.lastNamed = added;
    }
    return attached;
}

// The parser's image bounds go along so that names can be compared a word at a time. The values
// are pointers into the tag's text, not copies.
SceneAttributeValues SceneReader::ValuesOf(const XMLToken& token)
{
    return SceneAttributeValues(token, Parser().ImageBegin(), Parser().ImageEnd());
}

// Counts the clip against the limit before creating it, so a scene that is too large fails without
// making the clip beyond it.
std::shared_ptr<Clip> SceneReader::NewClip(const char* name)
{
    CountClips(1);
    return Clip::Create(name, Self());
}

// Applies what clip and animation elements have in common. The colour and the variant mask are
// left to the caller, since ReadClipElement sets them only after the body.
std::shared_ptr<Clip> SceneReader::NewPlacedClip(const CommonAttributes& common)
{
    std::shared_ptr<Clip> clip = NewClip(common.name);
    ApplyCommonTransform(*clip, common);
    clip->SetDrawCenter(common.drawCenter, common.centerColor);
    clip->SetVisible(common.visible);
    clip->SetDrawAbsolute(common.drawAbsolute);
    return clip;
}

// The total runs over the whole load, and the limit itself is still allowed: only a total above
// kMaxClips fails. Several clips can be counted in one call.
void SceneReader::CountClips(std::size_t count)
{
    m_clips += count;
    if (m_clips > kMaxClips)
        Scene::Fail("Scene holds more than %zu clips", kMaxClips);
}

// Keeps the clip on the m_open stack while its body is read. The scope object pops it on an
// exception as well, so the stack always matches the bodies still open.
void SceneReader::ReadOpenBody(Clip& clip, const Color& ownColour)
{
    struct Open
    {
        std::vector<const Clip*>& open;
        Open(std::vector<const Clip*>& o, const Clip* clip) : open(o) { open.push_back(clip); }
        ~Open() { open.pop_back(); }
    } mark(m_open, &clip);
    ReadElements(clip, &ownColour);
}

// Builds a clip and reads its body. False is returned before anything is made or read past the
// start tag, when the element is not for this platform; the caller then has to skip the element.
bool SceneReader::ReadClipElement(const XMLToken& token, Clip* parent, bool isRoot)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ReadCommonAttributes(values, common);
    // The root's name is fixed, whatever its tag says.
    if (isRoot)
        common.name = "_root";
    if (!common.OnThisPlatform())
        return false;
    std::shared_ptr<Clip> clip = NewPlacedClip(common);
    Clip& built = *clip;
    built.SetAbsoluteSize(common.absoluteSize);
    // Stored before the body is read: ReadElements recognises the root by this pointer when it
    // decides whether colours can be handed down.
    if (isRoot)
        m_scene.m_root = clip;
    // Attached before its body is read, so that every clip gets its parent's matrix once as it arrives instead of
    // a whole subtree getting it again at every level. The tree comes out the same. The parent takes the clip
    // over (a refused one stays here); nothing read in the body takes a clip from the body around it.
    if (parent)
        AddToBody(*parent, std::move(clip));
    // The clip does not have its own colour yet, so the body is given it as an argument and
    // multiplies it into what the children inherit.
    ReadOpenBody(built, Color::ColorFromArgb(common.color));
    built.SetOwnColorArgb(common.color);
    built.SetVariantMask(common.group);
    return true;
}

// Makes a clip whose transform is driven by a waver, rotator or scaler, and reads the element's
// body into that clip, so the children hang below the modifier.
void SceneReader::ReadModifier(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ReadCommonAttributes(values, common);
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<TTransModifer> modifier;
    bool enabled = true;
    values.Bool(SceneAttr::kEnabled, enabled, true);
    // Reused for each damping in turn. Float stores the fallback before it looks at the value, so
    // a missing attribute gives 0 and not the damping read just before.
    float damping = 0.0f;
    if (token.NameIs("waver")) {
        auto waver = MakeShared<TWaver>();
        values.Float(SceneAttr::kWaveSpeedX, waver->speedX, 0.0f);
        values.Float(SceneAttr::kWaveSpeedY, waver->speedY, 0.0f);
        values.Float(SceneAttr::kWaveScaleX, waver->amplitudeX, 0.0f);
        values.Float(SceneAttr::kWaveScaleY, waver->amplitudeY, 0.0f);
        values.Float(SceneAttr::kRotateSpeed, waver->rotationSpeed, 0.0f);
        values.Float(SceneAttr::kRotateScale, waver->rotationAmplitude, 0.0f);
        values.Float(SceneAttr::kXDamping, damping, 0.0f);
        waver->SetDampingX(damping);
        values.Float(SceneAttr::kYDamping, damping, 0.0f);
        waver->SetDampingY(damping);
        values.Float(SceneAttr::kRotDamping, damping, 0.0f);
        waver->SetRotationDamping(damping);
        waver->enabled = enabled;
        modifier = std::move(waver);
    } else if (token.NameIs("rotator")) {
        auto rotator = MakeShared<TRotator>();
        values.Float(SceneAttr::kRotationSpeed, rotator->speed, 0.0f);
        values.Float(SceneAttr::kRotationMinSpeed, rotator->minSpeed, 0.0f);
        values.Float(SceneAttr::kRotationDamping, damping, 0.0f);
        rotator->SetDamping(damping);
        rotator->enabled = enabled;
        modifier = std::move(rotator);
    } else {
        // Reached for "scaler", the one other name that ElementOf files as a modifier. Its
        // amplitudes default to 1, where the waver's default to 0.
        auto scaler = MakeShared<TScaler>();
        values.Float(SceneAttr::kScaleSpeedX, scaler->speedX, 0.0f);
        values.Float(SceneAttr::kScaleSpeedY, scaler->speedY, 0.0f);
        values.Float(SceneAttr::kScaleAmountX, scaler->amplitudeX, 1.0f);
        values.Float(SceneAttr::kScaleAmountY, scaler->amplitudeY, 1.0f);
        values.Float(SceneAttr::kXDamping, damping, 0.0f);
        scaler->SetDampingX(damping);
        values.Float(SceneAttr::kYDamping, damping, 0.0f);
        scaler->SetDampingY(damping);
        scaler->enabled = enabled;
        modifier = std::move(scaler);
    }
    std::shared_ptr<Clip> clip = NewClip(common.name);
    Clip& built = *clip;
    built.SetVariantMask(common.group);
    ApplyCommonTransform(built, common);
    AddToBody(parent, std::move(clip));
    ReadOpenBody(built, Color::ColorFromArgb(common.color));
    built.SetOwnColorArgb(common.color);
    built.SetTransModifier(std::move(modifier));
    built.SetDrawCenter(common.drawCenter, common.centerColor);
    built.SetVisible(common.visible);
}

// Makes a text clip. The element has no body, so whatever happens the end tag is consumed by
// ExpectEnd, also for another platform or an unknown font.
void SceneReader::ReadText(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(values, common);
    ReadContentAttributes(values, content, 0.0f);
    TextFields fields;
    fields.key = values.TextOr(SceneAttr::kText, "");
    // A leading "L#" is dropped when something follows it: "L#TITLE" becomes "TITLE", while "L#"
    // alone is kept as written. Each test runs only if the one before it held, so a short text is
    // not read past its terminator.
    if (fields.key[0] == 'L' && fields.key[1] == '#' && fields.key[2])
        fields.key += 2;
    fields.font = values.TextOr(SceneAttr::kFont, "FONT_DEFAULT");
    values.Int(SceneAttr::kWordWrap, fields.wordWrap, 0);
    fields.color = common.color;
    fields.width = content.width;
    fields.height = content.height;
    fields.horizontal = content.align == SceneAlign::kStart ? -1 : content.align == SceneAlign::kEnd ? 1 : 0;
    // Read from the attribute itself, because content.valign defaults to centre and cannot tell a
    // missing value from a written "center". A value other than these three leaves -1.
    if (const char* valign = values.NonEmpty(SceneAttr::kVAlign)) {
        if (SameName(valign, "top"))
            fields.vertical = 1;
        else if (SameName(valign, "bottom"))
            fields.vertical = 2;
        else if (SameName(valign, "center"))
            fields.vertical = 0;
    }
    if (common.OnThisPlatform()) {
        if (std::shared_ptr<TRenderableString2> text = MakeTextContent(*this, fields)) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            clip->SetVariantMask(common.group);
            ApplyCommonTransform(*clip, common);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            clip->SetVisible(common.visible);
            // Attached first: the text ignores its transform, so it takes the clip's world matrix once, not twice.
            Clip& built = *clip;
            if (AddToBody(parent, std::move(clip)))
                SetBuiltContent(built, std::move(text));
        }
    }
    ExpectEnd();
}

// Makes a picture clip, which unlike a text may hold further elements. The clip is created even
// when no image is found, so that its body has somewhere to be read into.
void SceneReader::ReadImage(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(values, common);
    ReadContentAttributes(values, content, 0.0f);
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<Clip> clip = NewClip(common.name);
    Clip& built = *clip;
    built.SetVariantMask(common.group);
    float celWidth = 0.0f;
    float celHeight = 0.0f;
    std::shared_ptr<TImageExRenderable> image;
    // An element without a path is not looked up at all and ends up the same as one whose image is
    // unknown.
    if (*content.path)
        image = MakeImageContent(*this, content, common, celWidth, celHeight);
    if (image) {
        // The alignment is passed as the extra move, added after scale and rotation. For example,
        // a cel 64 wide at scale 1 that is aligned by an edge moves by 32, half its width.
        float offset[2] = {0.0f, 0.0f};
        AlignmentOffset(content, common, celWidth, celHeight, offset[0], offset[1]);
        ApplyCommonTransform(built, common, offset);
        built.SetDrawCenter(common.drawCenter, common.centerColor);
        // Attached first: the picture ignores its transform, so it takes the clip's world matrix once, not twice.
        AddToBody(parent, std::move(clip));
        SetBuiltContent(built, std::move(image));
    }
    // Read in every case; without an image (or refused by its parent) the clip and what its body built are
    // dropped with the pointer kept here.
    const Color white(255, 255, 255, 255);
    // White leaves the inherited colour unchanged when multiplied. The element's own colour was
    // given to the picture, so it tints the picture but not the children.
    ReadElements(built, &white);
}

void SceneReader::ReadRectOrFrame(const XMLToken& token, Clip& parent, bool frame)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ContentAttributes content;
    ReadCommonAttributes(values, common);
    ReadContentAttributes(values, content, 1.0f);
    if (common.OnThisPlatform()) {
        std::shared_ptr<TClipContent> shape =
            frame ? MakeFrameContent(*this, content, common) : MakeRectContent(*this, content, common);
        if (shape) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            float offset[2] = {0.0f, 0.0f};
            AlignmentOffset(content, common, content.width, content.height, offset[0], offset[1]);
            ApplyCommonTransform(*clip, common, offset);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            Clip& built = *clip;
            // The shape is held as a plain TClipContent here, so its kind is no longer known at
            // compile time. SetBuiltContent would take it for one that ignores its transform,
            // hence SetContent, which hands the matrix over. A refused clip gets no content and
            // both are dropped.
            if (AddToBody(parent, std::move(clip)))
                built.SetContent(std::move(shape));
        }
    }
    ExpectEnd();
}

// Makes an invisible clip that carries a typed value under its name. A missing, empty or
// unparsable value still gives a clip, holding 0, false or an empty text.
void SceneReader::ReadValue(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ReadCommonAttributes(values, common);
    if (common.OnThisPlatform()) {
        std::shared_ptr<TClipVar> value;
        if (token.NameIs("int")) {
            int32_t number = 0;
            values.Int(SceneAttr::kValue, number, 0);
            value = MakeValueContent(*this, number);
        } else if (token.NameIs("float")) {
            float number = 0.0f;
            values.Float(SceneAttr::kValue, number, 0.0f);
            value = MakeValueContent(*this, number);
        } else if (token.NameIs("bool")) {
            bool flag = false;
            values.Bool(SceneAttr::kValue, flag, false);
            value = MakeValueContent(*this, flag);
        } else {
            std::string text;
            values.String(SceneAttr::kValue, text, std::string());
            value = MakeValueContent(*this, text);
        }
        if (value) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            clip->SetVariantMask(common.group);
            // The "visible" attribute is not consulted: the clip holds data and has nothing to
            // draw.
            clip->SetVisible(false);
            // Attached first: the value ignores its transform, so it takes the clip's world matrix once, not twice.
            Clip& built = *clip;
            if (AddToBody(parent, std::move(clip)))
                SetBuiltContent(built, std::move(value));
        }
    }
    ExpectEnd();
}

void SceneReader::ReadParticle(const XMLToken& token, Clip& parent)
{
    // Without a particle manager the attributes are not even read, so the path is not looked up
    // and an unknown one cannot fail the load. Only the end tag is consumed.
    if (m_scene.GetParticleManager()) {
        const SceneAttributeValues values = ValuesOf(token);
        CommonAttributes common;
        ContentAttributes content;
        ReadCommonAttributes(values, common);
        ReadContentAttributes(values, content, 0.0f);
        if (common.OnThisPlatform()) {
            if (std::shared_ptr<TClipContent> controller = MakeParticleContent(*this, m_scene, content, common)) {
                std::shared_ptr<Clip> clip = NewClip(common.name);
                clip->SetVariantMask(common.group);
                // Unlike in the other readers, the content goes in before the clip is placed and
                // attached, so it is already there when the clip takes its parent's matrix.
                clip->SetContentRef(controller);
                clip->SetDrawCenter(common.drawCenter, common.centerColor);
                clip->SetVisible(common.visible);
                ApplyCommonTransform(*clip, common);
                AddToBody(parent, std::move(clip));
            }
        }
    }
    ExpectEnd();
}

// Makes a clip driven by a time animation, with the element's body read below it.
void SceneReader::ReadAnimation(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ReadCommonAttributes(values, common);
    const char* jumpTo = values.TextOr(SceneAttr::kJumpTo, "");
    if (!common.OnThisPlatform()) {
        SkipElement();
        return;
    }
    std::shared_ptr<Clip> clip = NewPlacedClip(common);
    Clip& built = *clip;
    built.SetOwnColorArgb(common.color);
    built.SetVariantMask(common.group);
    // Made before the parent takes the clip over: it refers to the clip.
    std::shared_ptr<TTimeAnimation> animation = MakeAnimationContent(*this, clip, jumpTo);
    AddToBody(parent, std::move(clip));
    if (animation)
        SetBuiltContent(built, std::move(animation));
    // No colour is passed, so nothing in this subtree is coloured while it is read. The
    // surrounding body, if it hands colours down, then gives this clip its inherited colour with
    // SetInheritedColor, not TakeInheritedColor.
    ReadElements(built);
}

void SceneReader::ReadTimelines(XMLToken& token, Clip& parent)
{
    // The qualifier is needed: the plain name would find this member and hide the function of the
    // namespace. The token is passed twice and may be overwritten, which does no harm because
    // ReadElements refills it before looking at it again.
    Nimbo::ReadTimelines(Parser(), token, parent, token);
}

void SceneReader::ReadSound(const XMLToken& token, Clip& parent)
{
    const SceneAttributeValues values = ValuesOf(token);
    CommonAttributes common;
    ReadCommonAttributes(values, common);
    std::string path;
    // "null" stands for no sound: a missing or empty path gives the same text as one written that
    // way, and in each case no clip is made.
    values.String(SceneAttr::kPath, path, "null");
    if (path != "null") {
        float volume = 1.0f;
        values.Float(SceneAttr::kVolume, volume, 1.0f);
        if (std::shared_ptr<TSoundXAudio> sound = MakeSoundContent(*this, path, volume)) {
            std::shared_ptr<Clip> clip = NewClip(common.name);
            ApplyCommonTransform(*clip, common);
            clip->SetDrawCenter(common.drawCenter, common.centerColor);
            // A sound has nothing to draw, so its clip is hidden whatever the "visible" attribute
            // says.
            clip->SetVisible(false);
            clip->SetDrawAbsolute(common.drawAbsolute);
            clip->SetOwnColorArgb(common.color);
            clip->SetVariantMask(common.group);
            Clip& built = *clip;
            if (AddToBody(parent, std::move(clip)))
                SetBuiltContent(built, std::move(sound));
        }
    }
    ExpectEnd();
}

} // namespace Nimbo
