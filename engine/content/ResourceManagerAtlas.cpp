// Texture atlases: reading the descriptions that place image records in shared textures, and the first load
// of such an image from its atlas texture.
#include "Renderer/Image.h"
#include "Renderer/ImageTexture.h"
#include "Renderer/Renderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/PathUtils.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <climits>
#include <cstring>

namespace Nimbo {
namespace {

// Larger atlases overflow the power-of-two rounding and would ask for huge blank textures.
constexpr int kMaxAtlasSide = 16384;

const char* Attribute(const XMLToken& element, const char* name)
{
    const char* value = nullptr;
    return element.GetAttribute(name, value) ? value : nullptr;
}

// A complete decimal integer of at least 0: digits only, nothing before or after them.
bool ParseCount(const char* text, int& value)
{
    if (!text || !*text)
        return false;
    // The sum is 64-bit and checked after each digit, so a long run of digits cannot wrap round to
    // a small number: 2147483648 is refused at its last digit.
    long long result = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        result = result * 10 + (*c - '0');
        if (result > INT_MAX)
            return false;
    }
    value = int(result);
    return true;
}

// The atlas side of an attribute: 0 when absent, 1024 when unreadable, then the next power of two; -1 when it
// is too large.
int AtlasSide(const XMLToken& element, const char* name)
{
    int value = 0;
    if (const char* text = Attribute(element, name)) {
        std::int32_t parsed = 0;
        value = ParseInt(text, std::strlen(text), parsed) ? parsed : 1024;
    }
    if (value > kMaxAtlasSide)
        return -1;
    // Counting up from 1 makes 1 the smallest result, also for an absent or negative side; 600
    // becomes 1024 and 1024 stays. The limit is checked first because doubling towards a value
    // above 2^30 would overflow int.
    int side = 1;
    while (side < value)
        side *= 2;
    return side;
}

// May be null, when neither the application nor the system has a renderer; the callers check. The
// pointer is borrowed, not owned.
Renderer* CurrentRendererForLoading()
{
    if (Renderer* renderer = NimboAppBase::CurrentRenderer())
        return renderer;
    return System::GetRenderer().get();
}

} // namespace

void ResourceManager::SetAtlasFolder(const std::string& folder)
{
    // The slash is added here because names are appended to the folder as they are; an empty
    // folder stays empty, or the path would start at the root.
    m_atlasFolder = folder.empty() ? folder : folder + "/";
}

void ResourceManager::SetAtlasImageFolder(const std::string& folder)
{
    m_atlasImageFolder = folder.empty() ? folder : folder + "/";
}

// Looks for three descriptions under one name: "ui.xml" stands for ui.xml, ui_auto_png.xml and
// ui_auto_pnghq.xml, and a name without an extension gets .xml. Missing files are passed over
// without a message. True once one file was read to its end; a file that stops part way keeps the
// placements it had already given out.
bool ResourceManager::LoadAtlases(const std::string& name)
{
    const std::string path = m_atlasFolder + name;
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? ".xml" : path.substr(dot);
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    bool anyRead = false;
    for (const char* suffix : {"", "_auto_png", "_auto_pnghq"}) {
        const std::string file = base + suffix + extension;
        XMLParser parser;
        if (!PakFileExists(file.c_str()) || !parser.OpenFile(file.c_str(), UTFReader::kUtf8, false))
            continue;
        if (ReadAtlasFile(parser, file))
            anyRead = true;
        else
            NIMBO_LOG(LogWarning, "atlas description %s stopped at line %d", file.c_str(), parser.GetCurrentLine());
    }
    return anyRead;
}

// The first token must be the root's start tag, and it picks the reader. A lone AtlasSet gets set
// number 0, which keeps the set out of its texture names.
bool ResourceManager::ReadAtlasFile(XMLParser& parser, const std::string& descriptionPath)
{
    XMLToken token(false);
    if (!parser.NextToken(token) || token.GetKind() != XMLToken::kStart)
        return false;
    if (token.NameIs("AtlasSet"))
        return ReadAtlasSet(parser, descriptionPath, 0);
    if (token.NameIs("MetaAtlas"))
        return ReadMetaAtlas(parser, descriptionPath);
    return false;
}

bool ResourceManager::ReadMetaAtlas(XMLParser& parser, const std::string& descriptionPath)
{
    XMLToken token(false);
    int setIndex = 0;
    while (parser.NextToken(token)) {
        // ReadAtlasSet consumes each set up to its own end tag, so an end seen here closes the
        // MetaAtlas. Tokens running out before that count as failure.
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (!token.NameIs("AtlasSet") || !ReadAtlasSet(parser, descriptionPath, ++setIndex))
            return false;
    }
    return false;
}

bool ResourceManager::ReadAtlasSet(XMLParser& parser, const std::string& descriptionPath, int setIndex)
{
    XMLToken token(false);
    int atlasIndex = 0;
    while (parser.NextToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() != XMLToken::kStart)
            continue;
        if (!token.NameIs("Atlas") || !ReadAtlas(parser, token, descriptionPath, setIndex, ++atlasIndex))
            return false;
    }
    return false;
}

bool ResourceManager::ReadAtlas(XMLParser& parser, const XMLToken& element, const std::string& descriptionPath,
                                int setIndex, int atlasIndex)
{
    const int width = AtlasSide(element, "width");
    const int height = AtlasSide(element, "height");
    if (width < 0 || height < 0) {
        NIMBO_LOG(LogWarning, "atlas %d of %s is larger than %d pixels a side", atlasIndex, descriptionPath.c_str(),
                  kMaxAtlasSide);
        return false;
    }
    auto atlas = std::make_shared<AtlasDesc>();
    atlas->width = width;
    atlas->height = height;
    // The numbers follow file order from 1 and close the name: the third atlas of set 2 ends in
    // "2_3", that of a lone AtlasSet in "3". Reordering the file therefore changes which texture
    // each atlas asks for.
    atlas->name = m_atlasImageFolder + PathFileName(descriptionPath, true) +
                  (setIndex > 0 ? std::to_string(setIndex) + "_" : std::string()) + std::to_string(atlasIndex);
    XMLToken token(false);
    while (parser.NextToken(token)) {
        switch (token.GetKind()) {
        case XMLToken::kStart:
            if (token.NameIs("Image")) {
                // The placements share ownership of the description; with no image placed it goes
                // away when this method returns.
                if (!ReadAtlasImage(parser, token, atlas))
                    return false;
            } else if (!parser.SkipElement(token.GetName())) {
                return false;
            }
            break;
        case XMLToken::kText:
            return false;
        case XMLToken::kEnd:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Works in two halves: the element is first read to its end tag, and only then are records
// changed, so a malformed element leaves them as they were. False stops the whole file; an image
// whose place is impossible is merely skipped with true.
bool ResourceManager::ReadAtlasImage(XMLParser& parser, const XMLToken& element,
                                     const std::shared_ptr<AtlasDesc>& atlas)
{
    const char* pathText = Attribute(element, "path");
    auto placement = std::make_shared<AtlasInfo>();
    if (!pathText || !ParseCount(Attribute(element, "X"), placement->x) ||
        !ParseCount(Attribute(element, "Y"), placement->y))
        return false;
    const char* wText = Attribute(element, "W");
    const char* hText = Attribute(element, "H");
    // Width and height may be left out and then keep AtlasInfo's defaults; one that is given must
    // be a valid count.
    if ((wText && !ParseCount(wText, placement->w)) || (hText && !ParseCount(hText, placement->h)))
        return false;
    placement->rotated = IsWholeTrue(Attribute(element, "rot"));
    const std::string path = pathText;

    std::vector<std::string> ids;
    XMLToken token(false);
    bool ended = false;
    while (!ended && parser.NextToken(token)) {
        switch (token.GetKind()) {
        case XMLToken::kStart:
            if (token.NameIs("ID")) {
                const char* id = Attribute(token, "id");
                ids.push_back(id ? id : "");
                XMLToken end(false);
                if (!parser.NextToken(end) || end.GetKind() != XMLToken::kEnd)
                    return false;
            } else if (!parser.SkipElement(token.GetName())) {
                return false;
            }
            break;
        case XMLToken::kText:
            return false;
        case XMLToken::kEnd:
            ended = true;
            break;
        default:
            break;
        }
    }
    if (!ended)
        return false;
    // Without IDs, one empty id still sends the loop below round once, to find the record by path.
    if (ids.empty())
        ids.emplace_back();

    // The place must lie inside the largest texture there is; whether it lies inside its own is known once that
    // is read (the description's sides are rounded up, or missing).
    const long long placedWidth = placement->rotated ? placement->h : placement->w;
    const long long placedHeight = placement->rotated ? placement->w : placement->h;
    if (placement->x + placedWidth > kMaxAtlasSide || placement->y + placedHeight > kMaxAtlasSide) {
        NIMBO_LOG(LogWarning, "atlas place of %s (%d, %d, %d x %d) lies outside any atlas", path.c_str(), placement->x,
                  placement->y, placement->w, placement->h);
        return true;
    }
    placement->atlas = atlas;

    Renderer* renderer = CurrentRendererForLoading();
    // One image serves all records placed by this element, so they share its texture and load
    // state.
    std::shared_ptr<Image> image = renderer ? renderer->CreateImage() : nullptr;
    bool counted = false;
    for (const std::string& id : ids) {
        ImageRes* record = nullptr;
        if (!id.empty()) {
            auto found = m_images.find(id);
            // An id counts only if its record also names this path.
            if (found != m_images.end() && PathsEqual(found->second->path, path))
                record = static_cast<ImageRes*>(found->second.get());
        } else {
            for (auto& entry : m_images) {
                if (PathsEqual(entry.second->path, path)) {
                    record = static_cast<ImageRes*>(entry.second.get());
                    break;
                }
            }
        }
        if (!record) {
            ImageRes* declared = RegisterImage(path);
            // A newly declared record takes this placement only on the look-up by path; with an id
            // the loop moves on.
            if (!id.empty() || !declared)
                continue;
            record = declared;
        }
        if (record->atlasInfo && record->atlasInfo->atlas)
            --record->atlasInfo->atlas->users;
        if (!counted) {
            ++atlas->users;
            counted = true;
        }
        // Each record keeps a placement of its own: the first load drops it.
        record->atlasInfo = std::make_shared<AtlasInfo>(*placement);
        record->image = image;
    }
    return true;
}

bool ResourceManager::LoadAtlasTexture(const std::shared_ptr<ImageTexture>& texture, const std::string& name, int width,
                                       int height, bool highQuality)
{
    // A null texture, as when there is no renderer, counts as a failed load.
    return texture && texture->LoadFile(name, width, height, highQuality ? 1 : 0);
}

// The outcome, not the return value, tells whether the image now draws from its atlas: the return
// is true on every path. The record must have both its placement and its image, since both are
// dereferenced at once.
bool ResourceManager::AtlasBranch(ImageRes& record, bool& outcome)
{
    outcome = false;
    AtlasInfo& placement = *record.atlasInfo;
    Image& image = *record.image;
    if (std::shared_ptr<AtlasDesc> atlas = placement.atlas) {
        // The atlas holds its texture weakly, so the texture lives only as long as something else
        // owns it. If it expired after a good load, it is read again; tried and loadedOk together
        // tell that case from a failure.
        std::shared_ptr<ImageTexture> texture = atlas->texture.lock();
        // A texture that failed once is not read again for each of its images: they use their own files.
        if (!texture && (!atlas->tried || atlas->loadedOk)) {
            Renderer* renderer = CurrentRendererForLoading();
            texture = renderer ? renderer->CreateTexture() : nullptr;
            // The first image to need the texture decides its quality; later ones share it as it
            // is.
            const bool loaded = LoadAtlasTexture(texture, atlas->name, atlas->width, atlas->height, record.highQuality);
            if (loaded) {
                atlas->texture = texture;
            } else {
                NIMBO_LOG(LogWarning, "atlas texture %s not loaded; its images use their own files",
                          atlas->name.c_str());
                texture.reset();
            }
            atlas->tried = true;
            atlas->loadedOk = loaded;
        }
        if (texture && atlas->loadedOk) {
            // Every pixel read of the image stays within the texture as it was read.
            const int placedWidth = placement.rotated ? placement.h : placement.w;
            const int placedHeight = placement.rotated ? placement.w : placement.h;
            if (placement.x + placedWidth > texture->GetWidth() || placement.y + placedHeight > texture->GetHeight()) {
                NIMBO_LOG(LogWarning,
                          "atlas place of %s (%d, %d, %d x %d) lies outside its texture %s of %d x %d; "
                          "it uses its own file",
                          record.path.c_str(), placement.x, placement.y, placement.w, placement.h, atlas->name.c_str(),
                          texture->GetWidth(), texture->GetHeight());
            } else {
                image.SetTexture(texture);
                outcome = true;
            }
        }
        // The link is cut after one attempt, good or bad, and a later call then reports false. The
        // coordinates stay, for the lines below still use them.
        placement.atlas.reset();
    }
    if (outcome) {
        image.SetStandIn(false);
        image.SetAtlasPlacement(placement.x, placement.y, placement.rotated, placement.w, placement.h);
        image.FinishLoad(record.path, std::string());
    }
    return true;
}

} // namespace Nimbo
