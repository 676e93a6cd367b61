/*
 * Turns manifests into records of images, sounds, fonts, music and particle effects, and loads the
 * files behind them by group or on request. LoadManifest fills a table for each kind and a load
 * list for each group; StartLoadGroup then points the calling thread's cursor at a list, and
 * LoadNextResource steps it on. Pictures and sounds that no manifest declares are registered when
 * first asked for. QueueGroupLoad gathers groups, and StartQueuedGroupLoading works them off on
 * one background thread. The resource lock covers the filling of images, the state lock covers
 * cursors and loaded names, and changes to the queue wait until the loader is idle.
 */
#include "engine/content/ResourceManager.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageTexture.h"
#include "Renderer/Renderer.h"
#include "Renderer/SimpleFont.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceLock.h"
#include "engine/core/FairLock.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/Thread.h"
#include "engine/core/XMLParser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace Nimbo {
namespace {

// Every image load, on the main thread or the loader thread, holds this one lock. It serves its waiters in turn:
// the loader takes it again for each picture, and a main-thread look-up waits at most for the picture in hand.
FairRecursiveLock& ResourceLock()
{
    static FairRecursiveLock lock;
    return lock;
}

// Rows and columns beyond this are no grid any texture could hold.
constexpr int kMaxGridSide = 16384;

// Null means that the attribute is absent, which is how the callers know to use their fallback.
const char* Attribute(const XMLToken& element, const char* name)
{
    const char* value = nullptr;
    return element.GetAttribute(name, value) ? value : nullptr;
}

// The leading decimal integer of a text, in the manner of atoi but clamped to the int range; 0 without digits.
int LeadingInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // "12px" gives 12 and "px" gives 0; "99999999999" fits a long long but not an int, so it ends
    // as 2147483647.
    return int(std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX));
}

int IntAttribute(const XMLToken& element, const char* name, int fallback)
{
    const char* text = Attribute(element, name);
    return text ? LeadingInt(text) : fallback;
}

// A float attribute; a value that is missing, does not start with a number or is not finite gives the fallback.
float FloatAttribute(const XMLToken& element, const char* name, float fallback)
{
    const char* text = Attribute(element, name);
    if (!text)
        return fallback;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // "1.5x" gives 1.5. The finite check turns away "nan" and "inf", which strtof accepts, and
    // "1e99", which overflows to infinity.
    return end == text || !std::isfinite(value) ? fallback : value;
}

// "true" or "1" in any case; any other text is false, and a missing attribute the fallback.
bool BoolAttribute(const XMLToken& element, const char* name, bool fallback)
{
    const char* text = Attribute(element, name);
    return text ? IsWholeTrue(text) : fallback;
}

// Decimal or "0x" hexadecimal; false when unreadable.
bool ParseIntAttribute(const char* text, int& value)
{
    if (!text)
        return false;
    std::int32_t parsed = 0;
    if (!ParseInt(text, std::strlen(text), parsed))
        return false;
    // Written only after a successful parse, so ParseImage's hot spots keep the record's defaults
    // when the attribute is absent or unreadable.
    value = parsed;
    return true;
}

std::vector<int> IntList(const char* text)
{
    std::vector<int> values;
    if (!text)
        return values;
    std::vector<std::string> pieces;
    SplitText(text, pieces, ",", false);
    // A piece without digits still takes its place in the list: "4,x,6" becomes 4, 0, 6, so later
    // entries keep their positions.
    for (const auto& piece : pieces)
        values.push_back(LeadingInt(piece.c_str()));
    return values;
}

// The path with "_" before its extension (a "." in the file name only), else with "_" appended.
std::string AlphaPathFor(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    // "art/hero.png" becomes "art/hero_.png". In "art.v2/hero" the dot lies before the separator
    // and belongs to the folder, so the result is "art.v2/hero_".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path + "_";
    return path.substr(0, dot) + "_" + path.substr(dot);
}

// The application's current renderer comes first and the System's second. Null means that neither
// exists, and LoadLooseImage then fails without an image.
Renderer* CurrentRendererForLoading()
{
    if (Renderer* renderer = NimboAppBase::CurrentRenderer())
        return renderer;
    return System::GetRenderer().get();
}

} // namespace

// Records.

void ResourceManager::ImageRes::Release()
{
    // Drops only the record's own reference: the picture lives on with whoever else holds it. The
    // linked list is kept, so Unlink can still reach such pictures later.
    image.reset();
    atlasInfo.reset();
}

void ResourceManager::ImageRes::Unlink()
{
    // Images point back at their record with a raw pointer and may outlive it, so the pointer has
    // to be cleared before the record goes. An image that meanwhile belongs to another record
    // keeps its link.
    for (const std::weak_ptr<Image>& held : linked)
        if (const std::shared_ptr<Image> alive = held.lock(); alive && alive->resource == this)
            alive->resource = nullptr;
    linked.clear();
}

void ResourceManager::SoundRes::Release()
{
    if (soundId >= 0) {
        if (auto sounds = System::GetSoundManager())
            sounds->UnloadSound(soundId);
    }
    // The value -1 marks the sound as not loaded, so the next load of its group reads it again.
    soundId = -1;
}

void ResourceManager::FontRes::Release()
{
    font.reset();
    // Without this, FontOrStandIn would go on giving the default font for a font that has merely
    // been unloaded.
    failed = false;
}

// The manager.

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager()
{
    // The loader works on the records and lists, so it has to end before any of them is released.
    JoinLoader();
    // Done while the records still exist, because pictures held elsewhere point at them.
    for (auto& entry : m_images)
        static_cast<ImageRes&>(*entry.second).Unlink();
    for (ResMap* table : {&m_images, &m_sounds, &m_fonts, &m_music, &m_particles}) {
        for (auto& entry : *table)
            entry.second->Release();
        table->clear();
    }
}

bool ResourceManager::Fail(const std::string& message)
{
    if (m_parser) {
        std::string text = "ResourceManager::" + message;
        const int line = m_parser->GetCurrentLine();
        if (line > 0)
            text += " on Line " + std::to_string(line);
        const std::string file = m_parser->GetFileName();
        if (!file.empty())
            text += " in File '" + file + "'";
        std::lock_guard<std::mutex> hold(m_errorLock);
        m_lastError = text;
    } else {
        std::lock_guard<std::mutex> hold(m_errorLock);
        m_lastError = message;
    }
    // The error lock was released with the blocks above. GetLastError takes the same plain mutex,
    // so calling it with the lock still held would deadlock.
    if (!message.empty())
        NIMBO_LOG(LogWarning, "%s", GetLastError().c_str());
    return false;
}

void ResourceManager::SetError(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_errorLock);
    m_lastError = "ResourceManager::" + text;
    // Fail leaves this flag alone; StartLoadGroup clears it for the next load.
    m_hadError = true;
}

std::string ResourceManager::GetLastError() const
{
    std::lock_guard<std::mutex> hold(m_errorLock);
    return m_lastError;
}

// Manifests.

bool ResourceManager::NextManifestToken(XMLToken& token)
{
    // The end is remembered, so the nested reading loops all stop at it and the parser is not
    // asked for another token afterwards.
    if (m_parserEnded || !m_parser->NextToken(token)) {
        m_parserEnded = true;
        return false;
    }
    return true;
}

bool ResourceManager::LoadManifest(const std::string& path)
{
    XMLParser parser;
    m_parser = &parser;
    m_parserEnded = false;
    if (!parser.OpenFile(path.c_str(), UTFReader::kUtf8, false))
        Fail("Resource file not found: " + path);
    XMLToken token(false);
    bool sawRoot = false;
    // Everything before the first start tag is passed over, and that one tag decides whether the
    // root is right.
    while (NextManifestToken(token)) {
        if (token.GetKind() != XMLToken::kStart)
            continue;
        sawRoot = token.NameIs("ResourceManifest");
        break;
    }
    if (m_parserEnded)
        Fail("");
    if (!sawRoot)
        Fail("Expecting ResourceManifest tag");
    ReadSections();
    if (m_parserEnded || parser.HasFailed())
        Fail("");
    // The parser is a local of this call, so the member must not keep pointing at it. Fail also
    // takes a set pointer as the sign that a manifest is being read.
    m_parser = nullptr;
    // Resources declared at run time would otherwise join the load list of the manifest's last
    // section.
    m_currentList = nullptr;
    return true;
}

bool ResourceManager::ReadSections()
{
    XMLToken token(false);
    while (NextManifestToken(token)) {
        switch (token.GetKind()) {
        case XMLToken::kStart:
            if (!token.NameIs("Resources"))
                return Fail(std::string("Invalid Section '") + token.GetName() + "'");
            // A section without an id carries on with the group of the section before it, so only
            // the first one has to name its group.
            if (const char* id = Attribute(token, "id"))
                m_currentGroup = id;
            if (m_currentGroup.empty())
                return Fail("No id specified in section Resources.");
            // Sections with the same id share one list, so a group can be spread over several
            // sections and manifests.
            m_currentList = &m_loadLists[m_currentGroup];
            if (!ParseResources())
                return false;
            break;
        case XMLToken::kText:
            return Fail(std::string("Element Not Expected '") + token.GetName() + "'");
        default:
            break;
        }
    }
    return true;
}

bool ResourceManager::ParseResources()
{
    XMLToken token(false);
    while (NextManifestToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() == XMLToken::kText)
            return Fail(std::string("Element Not Expected '") + token.GetName() + "'");
        const std::string name = token.GetName();
        bool parsed;
        if (name == "Image")
            parsed = ParseImage(token);
        else if (name == "Sound")
            parsed = ParseSound(token);
        else if (name == "Font")
            parsed = ParseFont(token);
        else if (name == "SetDefaults")
            parsed = ParseSetDefaults(token);
        else if (name == "Music")
            parsed = ParseMusic(token);
        else if (name == "Particle")
            parsed = ParseParticle(token);
        else
            return Fail("Invalid Section '" + name + "'");
        if (!parsed)
            return false;
        // An element must be closed at once by an end tag of its own name; a child element or a
        // text inside it fails the manifest.
        XMLToken end(false);
        if (!NextManifestToken(end) || end.GetKind() != XMLToken::kEnd || name != end.GetName())
            return Fail("Unexpected element found.");
    }
    // The tokens ran out inside an open section. No message is made here, because LoadManifest
    // checks m_parserEnded itself.
    return false;
}

// Outside a manifest section there is no current list, and the record stays in its table alone,
// out of reach of group loads. Since each font goes to the front, fonts A and B declared in that
// order are loaded as B, then A.
void ResourceManager::AddToCurrentList(BaseRes* record)
{
    if (!m_currentList)
        return;
    // Fonts come first: the texts of a loading screen may need them while the rest still loads.
    if (record->kind == kFont)
        m_currentList->push_front(record);
    else
        m_currentList->push_back(record);
}

// The table takes the record over. Callers keep a raw pointer to fill in the rest, and may use it
// only after a true result, since a refused record is destroyed here.
bool ResourceManager::ParseCommon(const XMLToken& element, std::unique_ptr<BaseRes> record, ResMap& table)
{
    const char* path = Attribute(element, "path");
    if (!path)
        return Fail("No path specified.");
    record->path = m_defaultPath + path;
    const char* id = Attribute(element, "id");
    // The prefix goes before a given id and before one taken from the file name alike.
    record->id = m_idPrefix + (id ? std::string(id) : PathFileName(record->path, true));
    record->group = m_currentGroup;
    // The first declaration stays in force. Only the table of the same kind is searched, so a
    // sound and an image may share an id.
    if (table.count(record->id))
        return Fail("Resource already defined.");
    BaseRes* added = record.get();
    // The key is read through the raw pointer because the same call moves the record away.
    table.emplace(added->id, std::move(record));
    AddToCurrentList(added);
    return true;
}

bool ResourceManager::ParseSound(const XMLToken& element)
{
    return ParseCommon(element, std::make_unique<SoundRes>(), m_sounds);
}

bool ResourceManager::ParseMusic(const XMLToken& element)
{
    // A plain record is enough: GetMusic needs nothing but the path.
    return ParseCommon(element, std::make_unique<BaseRes>(kMusic), m_music);
}

bool ResourceManager::ParseImage(const XMLToken& element)
{
    auto made = std::make_unique<ImageRes>();
    ImageRes* record = made.get();
    if (!ParseCommon(element, std::move(made), m_images))
        return false;
    // A grid of no rows or columns would divide by zero wherever cels are measured.
    record->rows = std::min(std::max(IntAttribute(element, "rows", 1), 1), kMaxGridSide);
    record->cols = std::min(std::max(IntAttribute(element, "cols", 1), 1), kMaxGridSide);
    record->iPhoneSpecific = BoolAttribute(element, "iPhoneSpecific", false);
    record->pcOnly = BoolAttribute(element, "pcOnly", false);
    record->iPhoneScale = FloatAttribute(element, "iPhoneScale", 0.46875f);
    // Matches "hq" in any mix of cases. The tests run from left to right and stop at the first
    // mismatch, so a shorter text is not read beyond its end.
    if (const char* format = Attribute(element, "format"))
        record->highQuality =
            (format[0] == 'h' || format[0] == 'H') && (format[1] == 'q' || format[1] == 'Q') && format[2] == 0;
    record->W = FloatAttribute(element, "W", -1.0f);
    record->H = FloatAttribute(element, "H", -1.0f);
    ParseIntAttribute(Attribute(element, "HotSpotX"), record->hotSpotX);
    ParseIntAttribute(Attribute(element, "HotSpotY"), record->hotSpotY);
    CelAnimation& animation = record->animation;
    // Without the attribute the record keeps its default type. An unknown type ends the reading of
    // the manifest, though the record already stands in its table and load list.
    if (const char* anim = Attribute(element, "anim")) {
        const std::string type = anim;
        if (type == "none")
            animation.type = CelAnimation::kNone;
        else if (type == "once")
            animation.type = CelAnimation::kOnce;
        else if (type == "loop")
            animation.type = CelAnimation::kLoop;
        else if (type == "pingpong")
            animation.type = CelAnimation::kPingPong;
        else
            return Fail("Invalid animation type.");
    }
    if (animation.type != CelAnimation::kNone) {
        animation.frameDelay = IntAttribute(element, "framedelay", 1);
        const int beginDelay = IntAttribute(element, "begindelay", 0);
        const int endDelay = IntAttribute(element, "enddelay", 0);
        const int pongDelay = IntAttribute(element, "pongdelay", 0);
        animation.perFrameDelays = IntList(Attribute(element, "perframedelay"));
        animation.frameMap = IntList(Attribute(element, "framemap"));
        // The frame count is that of the grid: 2 rows of 5 columns make 10. Both sides are limited
        // to 16384, so the product stays within an int.
        animation.Compute(record->rows * record->cols, beginDelay, endDelay, pongDelay);
    }
    return true;
}

bool ResourceManager::ParseFont(const XMLToken& element)
{
    auto made = std::make_unique<FontRes>();
    FontRes* record = made.get();
    if (!ParseCommon(element, std::move(made), m_fonts))
        return false;
    // These settings are only noted here; LoadFont passes them to the font before it reads the
    // file.
    record->corScaleX = FloatAttribute(element, "corScaleX", 1.0f);
    record->corScaleY = FloatAttribute(element, "corScaleY", 1.0f);
    record->upper = BoolAttribute(element, "upper", false);
    record->filtering = BoolAttribute(element, "filtering", false);
    record->correctCharWidths = BoolAttribute(element, "correctCharWidths", false);
    return true;
}

bool ResourceManager::ParseParticle(const XMLToken& element)
{
    auto made = std::make_unique<ParticleRes>();
    ParticleRes* record = made.get();
    if (!ParseCommon(element, std::move(made), m_particles))
        return false;
    // Unlike the other kinds, an effect is read while its manifest is parsed. A failure is
    // reported, but the result stays true: one bad effect does not end the manifest, and its
    // record remains without a system, which GetParticleSystem tells apart from an undeclared id.
    if (!LoadParticleTemplate(*record)) {
        record->system.reset();
        Fail("Particle file not found");
    }
    return true;
}

bool ResourceManager::LoadParticleTemplate(ParticleRes& record)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>();
    system->SetName(record.id);
    if (!system->LoadFromFile(record.path, false))
        return false;
    // An image already loaded under the texture's path serves at once; otherwise each copy resolves it.
    std::string texturePath = system->GetFolder() + system->GetInfo().mTextureName;
    NormalizePath(texturePath);
    ImageRes* texture = FindImageRes(texturePath);
    if (texture && texture->image && texture->image->IsLoaded() && !texture->image->IsStandIn())
        system->SetTexture(texture->image);
    record.system = system;
    return true;
}

std::shared_ptr<Pfx::pfxParticleSystem> ResourceManager::CopyParticleTemplate(const ParticleRes& record)
{
    if (!record.system)
        return {};
    // The caller gets a system of its own, so running it leaves the template unchanged. The
    // texture is resolved only when the template had none to pass on.
    auto copy = record.system->Clone();
    if (!copy->HasTexture())
        copy->ResolveTexture();
    return copy;
}

bool ResourceManager::ParseSetDefaults(const XMLToken& element)
{
    if (const char* path = Attribute(element, "path")) {
        // The separator is taken off and put back, so "art" and "art/" both become "art/". An
        // empty path stays empty: a lone "/" would turn every relative path into an absolute one.
        m_defaultPath = RemoveTrailingSeparator(path);
        if (!m_defaultPath.empty())
            m_defaultPath += "/";
    }
    if (const char* prefix = Attribute(element, "idprefix"))
        m_idPrefix = RemoveTrailingSeparator(prefix);
    return true;
}

// Images.

ResourceManager::ImageRes* ResourceManager::FindImageRes(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // The name is tried as an id first, which is one look-up. Only then is it taken as a path, and
    // that walks the whole table.
    auto exact = m_images.find(name);
    if (exact != m_images.end())
        return static_cast<ImageRes*>(exact->second.get());
    const std::string bare = RemoveExtension(name);
    ImageRes* found = nullptr;
    for (auto& entry : m_images) {
        auto* record = static_cast<ImageRes*>(entry.second.get());
        if (!PathsEqual(record->path, bare))
            continue;
        // Several records may share a path. The first match serves unless a later one already
        // holds an image: with A empty and B loaded, B is returned and no second copy is read.
        if (!found || (!found->image && record->image))
            found = record;
        if (found->image)
            break;
    }
    return found;
}

bool ResourceManager::HasImage(const std::string& id) const
{
    return m_images.count(id) != 0;
}

void ResourceManager::DeclareAtRunTime(bool (ResourceManager::*parse)(const XMLToken&), const std::string& path,
                                       const std::string& id)
{
    // Declared as a manifest would, but outside any group and without the defaults of the last manifest.
    std::string group, defaultPath, prefix;
    std::swap(group, m_currentGroup);
    std::swap(defaultPath, m_defaultPath);
    std::swap(prefix, m_idPrefix);
    // A hand-made element sends run-time resources through the same checks and defaults as
    // declared ones. The parser's result is dropped, because the callers look the id up in the
    // table afterwards.
    XMLToken element(false);
    element.SetAttribute("path", path.c_str());
    element.SetAttribute("id", id.c_str());
    (this->*parse)(element);
    std::swap(group, m_currentGroup);
    std::swap(defaultPath, m_defaultPath);
    std::swap(prefix, m_idPrefix);
}

ResourceManager::ImageRes* ResourceManager::RegisterImage(const std::string& name)
{
    // The path without its extension serves as both path and id, so "art/hero.png" is registered
    // as "art/hero". If that id already exists, the declaration is refused and the look-up below
    // returns the earlier record.
    const std::string path = RemoveExtension(name);
    DeclareAtRunTime(&ResourceManager::ParseImage, path, path);
    auto found = m_images.find(path);
    return found == m_images.end() ? nullptr : static_cast<ImageRes*>(found->second.get());
}

ResourceManager::ImageRes* ResourceManager::RegisterAndLoadImage(const std::string& name, bool noAlpha)
{
    ImageRes* record = RegisterImage(name);
    // After a failed load the record stays registered, so the next request finds it and tries
    // again.
    if (!record || !EnsureImageLoaded(*record, noAlpha))
        return nullptr;
    return record;
}

std::shared_ptr<Image> ResourceManager::EnsureImageLoaded(ImageRes& record, bool noAlpha)
{
    // A loaded picture is handed out as it is, so noAlpha matters only for the request that really
    // loads it.
    if (record.image && record.image->IsLoaded()) {
        record.atlasInfo.reset();
        return record.image;
    }
    if (!LoadImage(record, noAlpha))
        return {};
    return record.image;
}

std::shared_ptr<Image> ResourceManager::GetImage(const std::string& name, bool noAlpha)
{
    if (name.empty())
        return {};
    // The loader thread fills records while the main thread looks them up and registers loose pictures.
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    ImageRes* record = FindImageRes(name);
    if (record) {
        // LoadImage takes the resource lock again further down, which works on this thread because
        // the lock is recursive.
        if (!record->image || !record->image->IsLoaded())
            EnsureImageLoaded(*record, noAlpha);
    } else {
        record = RegisterAndLoadImage(name, noAlpha);
    }
    return record ? record->image : nullptr;
}

Image* ResourceManager::GetImagePtr(const std::string& name)
{
    // The caller gets no share in the picture: the pointer holds only while the record or someone
    // else keeps the image, so it must not be kept across an unload of its group.
    return GetImage(name).get();
}

// A picture asked for by its exact id stays cached in its record. One found by path, or registered
// here, is released from the record at the end, so it lives only as long as someone else holds the
// returned pointer.
std::shared_ptr<Image> ResourceManager::LoadImageUncached(const std::string& name)
{
    auto exact = m_images.find(name);
    if (exact != m_images.end()) {
        auto* record = static_cast<ImageRes*>(exact->second.get());
        return record->image ? record->image : EnsureImageLoaded(*record, false);
    }
    ImageRes* record = FindImageRes(name);
    if (!record)
        record = RegisterAndLoadImage(name);
    if (!record)
        return {};
    std::shared_ptr<Image> image = record->image ? record->image : EnsureImageLoaded(*record, false);
    record->Release();
    return image;
}

bool ResourceManager::LoadImage(ImageRes& record, bool noAlpha)
{
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    SetAlphaOnlyColor(0xFFFFFF);
    if (!record.image) {
        LoadLooseImage(record, noAlpha);
    } else if (!record.image->IsLoaded()) {
        bool outcome = false;
        // The atlas has served only if both the call and its outcome are true; in any other case
        // the picture is read from a file of its own.
        if (!record.atlasInfo || !AtlasBranch(record, outcome) || !outcome)
            LoadLooseImage(record, noAlpha);
    }
    if (!record.image)
        return false;
    record.atlasInfo.reset();
    Image& image = *record.image;
    // An image object that is filled again after losing its picture is already linked, and this
    // check keeps it from being listed twice.
    if (image.resource != &record) {
        image.resource = &record;
        // The images of earlier loads that are gone make room first.
        auto& linked = record.linked;
        linked.erase(std::remove_if(linked.begin(), linked.end(),
                                    [](const std::weak_ptr<Image>& held) { return held.expired(); }),
                     linked.end());
        linked.push_back(record.image);
    }
    image.SetLoaded(true);
    // A picture 512 wide in 4 columns has cels 128 wide. The division is done in floats, so 100 in
    // 3 columns gives 33.33 rather than 33.
    record.celWidth = image.GetWidthF() / float(record.cols);
    record.celHeight = image.GetHeightF() / float(record.rows);
    return true;
}

bool ResourceManager::LoadLooseImage(ImageRes& record, bool noAlpha)
{
    // An existing image object is refilled and not replaced, so pointers handed out earlier show
    // the new picture.
    if (!record.image) {
        Renderer* renderer = CurrentRendererForLoading();
        record.image = renderer ? renderer->CreateImage() : nullptr;
        if (!record.image)
            return false;
    }
    Image& image = *record.image;
    if (image.inAtlas) {
        // The picture was meant for an atlas whose texture could not be read: it gets a texture of its own.
        image.SetTexture(nullptr);
        image.ClearAtlasPlacement();
    }
    // Without the alpha flag's companion file the picture is its own alpha: a font's glyphs are grey on black, and
    // each pixel's alpha becomes its own grey (blue) byte.
    const bool read = image.LoadFile(record.path, noAlpha ? record.path : AlphaPathFor(record.path));
    image.SetStandIn(!read);
    return read;
}

// Fonts.

bool ResourceManager::LoadFont(FontRes& record)
{
    auto font = std::make_shared<SimpleFont>();
    font->SetCorrectionScale(record.corScaleX, record.corScaleY);
    font->SetUpperCase(record.upper);
    font->SetFiltering(record.filtering);
    font->SetCorrectCharWidths(record.correctCharWidths);
    if (!font->Load(record.id, record.path)) {
        Fail(FormatText("Failed to load font: %s", record.path.c_str()));
        NIMBO_LOG(LogWarning, "Font %s: the default font stands in for it", record.id.c_str());
        std::lock_guard<FairRecursiveLock> hold(ResourceLock());
        // The record still has no font object, so the next load of its group tries the file again.
        record.failed = true;
        return false;
    }
    // Read from the file unlocked; handed to the record under the lock the main thread counts the records under.
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    record.font = font;
    record.failed = false;
    return true;
}

// Gives the record's own font once loaded, the default font after a failed load, and null while no
// load has been tried or after a release. Even after a failure the result is null when no font at
// all is loaded.
Font* ResourceManager::FontOrStandIn(const FontRes& record)
{
    if (record.font)
        return record.font.get();
    // Text in some font rather than none: a damaged font would otherwise leave its labels blank and its text
    // fields refusing every character, the first start's name field among them.
    return record.failed ? GetDefaultFont() : nullptr;
}

Font* ResourceManager::FindFont(const std::string& id)
{
    auto found = m_fonts.find(id);
    // An unknown id quietly gives null here, where GetFont throws.
    return found == m_fonts.end() ? nullptr : FontOrStandIn(*static_cast<FontRes*>(found->second.get()));
}

Font* ResourceManager::GetDefaultFont()
{
    if (m_fonts.empty())
        return nullptr;
    auto preferred = m_fonts.find("FONT_DEFAULT");
    // The named default wins only once it is loaded; otherwise the first loaded font in the table
    // serves. The fonts are read directly from the records, because going through FontOrStandIn
    // would lead back here without end when the default itself has failed.
    if (preferred != m_fonts.end()) {
        if (auto& font = static_cast<FontRes*>(preferred->second.get())->font)
            return font.get();
    }
    for (const auto& entry : m_fonts)
        if (auto& font = static_cast<FontRes*>(entry.second.get())->font)
            return font.get();
    return nullptr;
}

// Sounds.

bool ResourceManager::LoadSound(SoundRes& record)
{
    auto sounds = System::GetSoundManager();
    // The free id is found and filled in one step: the loader thread may load sounds at the same time.
    int id = -1;
    if (!sounds || !sounds->LoadSoundIntoFreeId(record.path, id))
        return false;
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    // An id still below zero is recorded as a failed load. The -1 lets a later load of the group
    // try again, since LoadNextResource passes over sounds with any other id.
    if (id >= 0) {
        record.soundId = id;
    } else {
        Fail(FormatText("Failed to load sound: %s", record.path.c_str()));
        record.soundId = -1;
    }
    return true;
}

int ResourceManager::RegisterAndLoadSound(const std::string& name)
{
    // The name is used unchanged as path and id, so asking with the same name again finds this
    // record.
    DeclareAtRunTime(&ResourceManager::ParseSound, name, name);
    auto found = m_sounds.find(name);
    if (found == m_sounds.end())
        return -1;
    auto* record = static_cast<SoundRes*>(found->second.get());
    if (record->soundId == -1)
        LoadSound(*record);
    return record->soundId;
}

int ResourceManager::GetSoundId(const std::string& name)
{
    auto found = m_sounds.find(name);
    // A known sound is returned as it stands, which is -1 until its group has loaded. Only names
    // that no record has are loaded on the spot.
    if (found != m_sounds.end())
        return static_cast<SoundRes*>(found->second.get())->soundId;
    return name.empty() ? -1 : RegisterAndLoadSound(name);
}

// Particle systems.

bool ResourceManager::AddParticleSystem(const std::string& id, const std::string& path)
{
    // If the id is already taken, the new path is refused and the result tells whether the earlier
    // effect was read.
    DeclareAtRunTime(&ResourceManager::ParseParticle, path, id);
    auto found = m_particles.find(id);
    return found != m_particles.end() && static_cast<ParticleRes*>(found->second.get())->system != nullptr;
}

std::shared_ptr<Pfx::pfxParticleSystem> ResourceManager::CreateParticleSystem(const std::string& id)
{
    auto found = m_particles.find(id);
    if (found == m_particles.end())
        return {};
    auto* record = static_cast<ParticleRes*>(found->second.get());
    // Null stands for an unknown id and for an unread effect alike; GetParticleSystem separates
    // the two.
    return record->system ? CopyParticleTemplate(*record) : nullptr;
}

// Typed getters.

int ResourceManager::GetSound(const std::string& id)
{
    auto found = m_sounds.find(id);
    if (found == m_sounds.end()) {
        Fail(FormatText("Sound resource not found: %s", id.c_str()));
        throw ResourceManagerException(GetLastError());
    }
    // May be -1 for a sound that is declared but not loaded; only an undeclared id throws.
    return static_cast<SoundRes*>(found->second.get())->soundId;
}

std::string ResourceManager::GetMusic(const std::string& id)
{
    auto found = m_music.find(id);
    if (found == m_music.end()) {
        Fail(FormatText("Music resource not found: %s", id.c_str()));
        throw ResourceManagerException(GetLastError());
    }
    return found->second->path;
}

Font* ResourceManager::GetFont(const std::string& id)
{
    auto found = m_fonts.find(id);
    if (found == m_fonts.end()) {
        Fail(FormatText("Font resource not found: %s", id.c_str()));
        throw ResourceManagerException(GetLastError());
    }
    return FontOrStandIn(*static_cast<FontRes*>(found->second.get()));
}

std::shared_ptr<Pfx::pfxParticleSystem> ResourceManager::GetParticleSystem(const std::string& id)
{
    auto system = CreateParticleSystem(id);
    if (system)
        return system;
    // A declared effect whose file was missing or damaged (reported when the manifest was read) is left out, as a
    // damaged picture gets its stand-in: one decoration does not take its whole scene (a menu's buttons, a level)
    // with it. An id no manifest declares is the scene's own mistake and fails its load.
    if (m_particles.count(id) != 0) {
        NIMBO_LOG(LogWarning, "Particle resource %s did not load and is left out", id.c_str());
        return nullptr;
    }
    Fail(FormatText("Particle resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetLastError());
}

// Groups.

ResourceManager::LoadCursor& ResourceManager::CursorOfThisThread()
{
    // Each thread has a cursor of its own, so the main thread and the loader can step through
    // different groups at the same time. The lock covers only the map, as the cursor itself is
    // used by its own thread.
    std::lock_guard<std::mutex> hold(m_stateLock);
    return m_cursors[std::this_thread::get_id()];
}

void ResourceManager::StartLoadGroup(const std::string& name)
{
    {
        std::lock_guard<std::mutex> error(m_errorLock);
        m_lastError.clear();
    }
    m_hadError = false;
    std::lock_guard<std::mutex> hold(m_stateLock);
    // Looked up directly, because CursorOfThisThread would take the state lock that this thread
    // already holds.
    LoadCursor& cursor = m_cursors[std::this_thread::get_id()];
    // A group never declared gets an empty load list of its own here, which later loads of the name find.
    cursor.list = &m_loadLists[name];
    cursor.position = 0;
    // The load lists the folders afresh, unless its steps run within listings of a caller that holds them for a
    // longer run (the start-up's loads one after another).
    cursor.listings.reset();
    // Entered at the start, so IsGroupLoaded already says yes while the steps are still running.
    m_loadedGroups.insert(name);
}

// Handles one resource per call, so the caller can show progress or draw between steps. True means
// that a step was taken, even if the file failed; false means that the list is done or loading was
// stopped.
bool ResourceManager::LoadNextResource()
{
    LoadCursor& cursor = CursorOfThisThread();
    // The stop flag is looked at before each step, so a shutdown waits at most for the resource in
    // hand.
    if (!cursor.list || m_stopLoading) {
        cursor.listings.reset();
        return false;
    }
    // The caller's listings while they are in use on this thread: a load stepped on after its caller's run is
    // over lists the folders itself.
    PakListingCache* cache = PakListingScope::Current();
    if (!cache) {
        if (!cursor.listings)
            cursor.listings = std::make_shared<PakListingCache>();
        cache = cursor.listings.get();
    }
    const PakListingScope listings(cache);
    while (cursor.position < cursor.list->size()) {
        // The position moves on before the load, so a resource that fails is not tried over and
        // over.
        BaseRes* record = (*cursor.list)[cursor.position++];
        switch (record->kind) {
        case kImage:
            EnsureImageLoaded(*static_cast<ImageRes*>(record), false);
            return true;
        case kSound: {
            auto* sound = static_cast<SoundRes*>(record);
            // This leaves only the switch: sounds and fonts already loaded are passed over within
            // the same call. An image counts as a step even when it is loaded, so a list of a
            // loaded font and a loaded image takes one true call, then a false one.
            if (sound->soundId != -1)
                break;
            LoadSound(*sound);
            return true;
        }
        case kFont: {
            auto* font = static_cast<FontRes*>(record);
            if (font->font)
                break;
            LoadFont(*font);
            return true;
        }
        default:
            // Music streams by name; particle systems were read with the manifest.
            break;
        }
    }
    // A later load lists the folders afresh.
    cursor.listings.reset();
    return false;
}

bool ResourceManager::LoadGroup(const std::string& name)
{
    {
        std::lock_guard<std::mutex> error(m_errorLock);
        m_lastError.clear();
    }
    // Refused here, because StartLoadGroup would create an empty list for the unknown name and the
    // load would seem to succeed.
    if (m_loadLists.count(name) == 0)
        return false;
    StartLoadGroup(name);
    while (LoadNextResource()) {
    }
    std::lock_guard<std::mutex> hold(m_stateLock);
    // Entered once more, in case an unload removed the name while the steps were running.
    m_loadedGroups.insert(name);
    return true;
}

void ResourceManager::UnloadGroupTable(ResMap& table, const std::string& name)
{
    for (auto& entry : table) {
        // An empty name matches every record. Resources declared at run time have an empty group,
        // so an unload by group name never reaches them.
        if (name.empty() || entry.second->group == name)
            entry.second->Release();
    }
}

int ResourceManager::UnloadGroup(const std::string& name)
{
    // Keeps the loader from filling images in these tables while they are being released.
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    for (ResMap* table : {&m_images, &m_sounds, &m_fonts, &m_music, &m_particles})
        UnloadGroupTable(*table, name);
    // Taken inside the resource lock; code that ever needs both has to keep this order to avoid a
    // deadlock.
    std::lock_guard<std::mutex> state(m_stateLock);
    return int(m_loadedGroups.erase(name));
}

int ResourceManager::CountGroupResources(const std::string& name) const
{
    int count = 0;
    // Music and particle effects are left out because LoadNextResource takes no step for them.
    // QueueGroupLoad adds this count to the total that the application receives when loading
    // starts.
    for (const ResMap* table : {&m_images, &m_sounds, &m_fonts})
        for (const auto& entry : *table)
            count += name.empty() || entry.second->group == name;
    return count;
}

std::vector<std::string> ResourceManager::ListPicturesToLoad(const std::string& name) const
{
    std::vector<std::string> pictures;
    const auto list = m_loadLists.find(name);
    if (list == m_loadLists.end())
        return pictures;
    std::set<const AtlasDesc*> atlases;
    for (const BaseRes* record : list->second) {
        if (record->kind == kFont && !static_cast<const FontRes*>(record)->font) {
            // A font's picture has "_" before its file name and no extension: "fonts/main.txt"
            // gives "fonts/_main". A dot in a folder name does not count, so "v1.2/main" gives
            // "v1.2/_main".
            const size_t separator = record->path.find_last_of("/\\");
            const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
            const size_t dot = record->path.rfind('.');
            const size_t nameEnd = dot == std::string::npos || dot < nameStart ? record->path.size() : dot;
            pictures.push_back(record->path.substr(0, nameStart) + "_" +
                               record->path.substr(nameStart, nameEnd - nameStart));
        } else if (record->kind == kImage) {
            const auto* image = static_cast<const ImageRes*>(record);
            if (image->image && image->atlasInfo) {
                // The atlas's texture, where the first of its images still has to read it.
                const AtlasDesc* atlas = image->atlasInfo->atlas.get();
                // An atlas is left out while its texture is still in memory or after an attempt
                // that failed. The insertion comes last in the condition, so an atlas shared by
                // many images is named once.
                if (atlas && atlas->texture.expired() && (!atlas->tried || atlas->loadedOk) &&
                    atlases.insert(atlas).second)
                    pictures.push_back(atlas->name);
                continue;
            }
            if (image->image && image->image->IsLoaded())
                continue;
            pictures.push_back(image->path);
            // The companion is listed without checking that it exists: "art/hero" gives "art/hero"
            // and "art/hero_".
            pictures.push_back(AlphaPathFor(image->path));
        }
    }
    return pictures;
}

std::vector<std::string> ResourceManager::GetGroupNames() const
{
    std::vector<std::string> names;
    // Covers groups that have been acquired at least once, not every group that a manifest
    // declares.
    for (const auto& group : m_groups)
        names.push_back(group->name);
    return names;
}

int ResourceManager::CountLoadedResources(const std::string& name) const
{
    // The loader thread fills the records under this lock while the main thread counts them.
    std::lock_guard<FairRecursiveLock> hold(ResourceLock());
    auto list = m_loadLists.find(name);
    if (list == m_loadLists.end())
        return 0;
    int count = 0;
    for (const BaseRes* record : list->second) {
        switch (record->kind) {
        case kImage: {
            const auto* image = static_cast<const ImageRes*>(record);
            count += image->image && image->image->IsLoaded();
            break;
        }
        case kSound:
            count += static_cast<const SoundRes*>(record)->soundId >= 0;
            break;
        case kFont:
            count += static_cast<const FontRes*>(record)->font != nullptr;
            break;
        default:
            break;
        }
    }
    return count;
}

cResInstance ResourceManager::AcquireGroupRecord(const std::string& name)
{
    auto found = std::find_if(m_groups.begin(), m_groups.end(),
                              [&name](const std::shared_ptr<cResGroup>& group) { return group->name == name; });
    std::shared_ptr<cResGroup> group;
    if (found != m_groups.end()) {
        group = *found;
    } else {
        // The record is made once for each name and stays in m_groups, so its loaded and queued
        // flags outlast the handles.
        group = std::make_shared<cResGroup>();
        group->name = name;
        m_groups.push_back(group);
    }
    // The manager has to be owned by a shared pointer; otherwise weak_from_this gives an empty
    // pointer and the handle can neither load nor unload.
    return cResInstance(group, weak_from_this());
}

void ResourceManager::DeclareGroup(const std::string& name)
{
    // The look-up itself creates an empty list, or leaves an existing one untouched, and
    // AcquireGroup then accepts the name.
    m_loadLists[name];
}

std::shared_ptr<cResInstance> ResourceManager::AcquireGroup(const std::string& name)
{
    if (m_loadLists.count(name) == 0)
        return {};
    // The map holds handles weakly, so it does not keep a group in use. All holders of a name
    // share one handle, and the group counts that handle as one user however many holders there
    // are.
    auto& cached = m_instances[name];
    if (auto instance = cached.lock())
        return instance;
    auto instance = std::make_shared<cResInstance>(AcquireGroupRecord(name));
    cached = instance;
    return instance;
}

bool ResourceManager::QueueGroupLoad(const std::shared_ptr<cResGroup>& group)
{
    if (!group)
        return false;
    // The queue and the total belong to the loader thread while it runs.
    WaitWhileLoaderBusy();
    // A group that is already queued or loaded is not added again, which keeps the total from
    // counting it twice; the result is true all the same.
    if (!group->queued && !group->loaded) {
        m_total += CountGroupResources(group->name);
        group->queued = true;
        m_queued.push_back(group);
    }
    return true;
}

void ResourceManager::LoadGroupNow(cResGroup& group)
{
    // The application counts the steps for its loading screen; without one the manager steps by itself.
    if (auto app = NimboAppBase::GetGlobalApp())
        app->LoadResourceGroupNow(group.name.c_str());
    else
        LoadGroup(group.name);
    // Says that the load has run, not that each file was good. GroupLoaderThread takes it back
    // when the run was cut short.
    group.loaded = true;
    group.queued = false;
}

bool ResourceManager::IsBeingLoaded(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_loadingNamesLock);
    // The names stand for the whole loader run, so a group still waiting its turn or already
    // finished in this run also counts as being loaded.
    return std::find(m_loadingNames.begin(), m_loadingNames.end(), name) != m_loadingNames.end();
}

std::vector<std::string> ResourceManager::GetLoadingNames() const
{
    std::lock_guard<std::mutex> hold(m_loadingNamesLock);
    return m_loadingNames;
}

bool ResourceManager::IsGroupLoaded(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return m_loadedGroups.count(name) != 0;
}

void ResourceManager::TryUnloadGroup(cResGroup& group)
{
    // Never the loader lock here: the loader holds it for its whole run and the main thread would stall.
    if (IsBeingLoaded(group.name))
        return;
    // Release asks before it lowers the count, so a count of 1 means that the caller is the last
    // user. A refused unload is not repeated here; the group stays in memory until a later release
    // or a direct UnloadGroup.
    if (!group.loaded || group.queued || group.userCount > 1)
        return;
    UnloadGroup(group.name);
    group.loaded = false;
}

void ResourceManager::WaitWhileLoaderBusy() const
{
    // The loader thread must not come here: it lowers m_busy itself at the end of its run and
    // would wait for itself forever.
    while (m_busy.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ResourceManager::StartQueuedGroupLoading()
{
    WaitWhileLoaderBusy();
    if (m_queued.empty())
        return;
    // The previous loader has finished its work; collect the thread before starting the next.
    WaitThread(m_loader);
    m_loader.reset();
    // Raised before the thread starts, so a wait that follows at once cannot slip through before
    // the loader has begun.
    m_busy.exchange(1);
    if (auto app = NimboAppBase::GetGlobalApp())
        app->OnLoadStart(m_total.load());
    m_loader = StartThread([this](void*) { GroupLoaderThread(); }, nullptr, 0);
    if (!m_loader) {
        // No thread: the groups load here, as they would on the loader.
        NIMBO_LOG(LogError, "resource loader thread could not start; loading the queued groups at once");
        // The call does the whole run on this thread and lowers m_busy at its end, just as the
        // loader would.
        GroupLoaderThread();
    }
}

void ResourceManager::GroupLoaderThread()
{
    std::lock_guard<std::mutex> hold(m_loaderLock);
    {
        // IsBeingLoaded reads this copy under a lock held only briefly, while the loader lock
        // stays taken for the whole run.
        std::lock_guard<std::mutex> names(m_loadingNamesLock);
        m_loadingNames.clear();
        for (const auto& group : m_queued)
            m_loadingNames.push_back(group->name);
    }
    for (const auto& group : m_queued) {
        // A group may have been loaded directly since it was queued. Such groups, and those left
        // over after a stop, only lose their queued mark so that they can be queued again.
        if (group->loaded || m_stopLoading) {
            group->queued = false;
            continue;
        }
        LoadGroupNow(*group);
        // A load cut short at shutdown is no finished group.
        if (m_stopLoading)
            group->loaded = false;
    }
    {
        std::lock_guard<std::mutex> names(m_loadingNamesLock);
        m_loadingNames.clear();
    }
    m_queued.clear();
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // The thread is about to end, and the system may give its id to a later one, which would
        // then find an old cursor.
        m_cursors.erase(std::this_thread::get_id());
    }
    // This runs while m_busy is still set, so whatever the application does here on this thread
    // must not wait for the loader.
    if (auto app = NimboAppBase::GetGlobalApp())
        app->NotifyLoadFinished();
    m_total = 0;
    // Lowered last: from this moment other threads may change the queue and the total.
    m_busy.exchange(0);
}

void ResourceManager::JoinLoader()
{
    if (!m_loader)
        return;
    // The loader finishes the resource in hand, then only clears the queued marks of the remaining
    // groups, so the wait below is short.
    m_stopLoading = true;
    WaitThread(m_loader);
    m_loader.reset();
    // Cleared after the thread has ended; while it is set, every LoadNextResource returns false.
    m_stopLoading = false;
}

int CountResourceLockWaiters()
{
    return ResourceLock().Waiting();
}

void StartQueuedGroupLoading()
{
    if (auto manager = System::GetResourceManager())
        manager->StartQueuedGroupLoading();
}

} // namespace Nimbo
