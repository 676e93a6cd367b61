/*
 * Loads a scene's XML file into a root tree that is updated and drawn and a library tree that
 * imports copy from, along with graphs and variables. Scene::Load opens the parser, checks the
 * outer tag and hands over to SceneReader::ReadSections, which sends each section to its own
 * reader. The readers pull tokens from the one parser held in the scene, so each must consume its
 * element up to the end tag before the next can go on. Includes, merges and imports bring in clips
 * from other files or from the library. The scene's section state tells them which tree is being
 * filled.
 */
#include "engine/content/Clip.h"
#include "engine/content/ClipContent.h"
#include "engine/content/Graph.h"
#include "engine/content/LoadArena.h"
#include "engine/content/Scene.h"
#include "engine/content/SceneAttributes.h"
#include "engine/content/SceneReader.h"
#include "engine/content/SceneVariables.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Nimbo {

namespace {

// Counts the clips of a tree and its depth without recursing, in a list of pending clips the caller keeps; false
// once either passes the limit.
bool MeasureTree(const Clip& top, const Clip* leftOut, std::size_t& count, int& depth, std::size_t limit,
                 std::vector<std::pair<const Clip*, int>>& pending)
{
    // The top clip counts as level 1, and leftOut is passed over with all below it. A top with two
    // children, one of which has a child of its own, gives count 4 and depth 3. On a false return
    // both values cover only the clips visited so far, so they are of no use to the caller.
    pending.clear();
    pending.emplace_back(&top, 1);
    count = 0;
    depth = 0;
    while (!pending.empty()) {
        const auto [clip, level] = pending.back();
        pending.pop_back();
        if (++count > limit || level > SceneReader::kMaxNesting)
            return false;
        depth = std::max(depth, level);
        for (const auto& child : clip->GetChildren())
            if (child.get() != leftOut)
                pending.emplace_back(child.get(), level + 1);
    }
    return true;
}

// Takes its argument by value because NormalizePath rewrites the string in place; the caller's
// path keeps its spelling for messages.
std::string Normalized(std::string path)
{
    NormalizePath(path);
    return path;
}

} // namespace

// ---- Scene ----

Scene::~Scene() = default;

void Scene::GetVirtualScreenSize(int& width, int& height)
{
    // The application's size is taken only as a pair. A size of 1280 by 0 gives 1024 by 768, not
    // 1280 by 768, so the two numbers belong together.
    width = 1024;
    height = 768;
    if (auto application = System::GetApplication()) {
        if (application->GetWidth() > 0 && application->GetHeight() > 0) {
            width = application->GetWidth();
            height = application->GetHeight();
        }
    }
}

bool Scene::Load(const std::string& path)
{
    // The clips and contents made until the load ends come from one arena rather than from malloc one by one.
    const LoadArena::Scope arena;
    // A picture is asked for with each decoder's extension in turn and each name in several forms, in every entry
    // of the search path, though most are not there: one set of folder listings answers those for the whole load
    // (a caller's, when it has one in use).
    PakListingCache listings;
    const PakListingScope listingScope(PakListingScope::Current() ? PakListingScope::Current() : &listings);
    // Fresh trees come before the first possible return, so a load that stops early leaves empty
    // top clips for the look-ups instead of the trees of an earlier load.
    m_root = Clip::Create("_root", m_self);
    m_library = Clip::Create("_library", m_self);
    m_loaded = false;
    m_loadMessage.clear();
    const std::string file = Normalized(path);
    SceneReader reader(*this);

    // The guard is keyed by the normalized path, so spellings that normalize alike count as one
    // file. It stays in scope for the whole read, covering the merges and variable scenes loaded
    // from within it.
    SceneMergeGuard guard(file, SceneMergeGuard::kReads);
    if (!guard.Entered()) {
        // A file that is already being read further up loads like a missing one.
        m_loadMessage = FormatText("Nie mogę otworzyć pliku %s", path.c_str());
        return false;
    }
    m_reader = std::make_shared<XMLParser>();
    try {
        if (!m_reader->OpenFile(file.c_str(), UTFReader::kSingleByte, true))
            Fail("Nie mogę otworzyć pliku %s", path.c_str());
        XMLToken token;
        if (m_reader->HasFailed() || !m_reader->NextToken(token)) {
            NIMBO_LOG(LogWarning, "Scene %s is empty or not XML (line %d)", path.c_str(), m_reader->GetCurrentLine());
            // This way out throws nothing, so the clean-up in the catch blocks does not run and
            // the parser has to be dropped here.
            m_reader.reset();
            return false;
        }
        if (token.GetKind() == XMLToken::kStart) {
            if (!token.NameIs("scene"))
                Fail("Oczekiwalem sekcji 'scene'a dostalem '%s'", token.GetName());
            reader.ReadSections();
        } else {
            Fail("Nieoczekiwana sekcja '%s'", token.GetName());
        }
    } catch (const xSceneException& error) {
        // Reported while m_reader is still set, because Report takes the file name and line number
        // from it; after the reset the message would carry no position.
        reader.Report(error.what());
        m_loadMessage = error.what();
        m_root = Clip::Create("_root", m_self);
        m_sectionState = kIdle;
        m_reader.reset();
        HandDownColours();
        return false;
    } catch (const std::exception& error) {
        reader.Report(error.what());
        m_loadMessage = error.what();
        m_library = Clip::Create("_library", m_self);
        m_sectionState = kIdle;
        m_reader.reset();
        HandDownColours();
        return false;
    }
    m_reader.reset();
    reader.FinishColours();
    // Set last, so it stays false on each of the other ways out of the load.
    m_loaded = true;
    return true;
}

// Also called after a failed load, because the clips that remain can still be looked up or drawn
// and need their colours in the same state as after a good one.
void Scene::HandDownColours()
{
    // The loader stores element colours without handing them down; each clip now gets its ancestors' product.
    for (const auto& top : {m_root, m_library}) {
        if (top)
            top->SetColor(top->GetOwnColor());
    }
}

std::shared_ptr<Clip> Scene::FindClipByNames(const std::string* names, int count) const
{
    // The first name picks the tree and the rest are looked up below it. With {"_library", "door"}
    // and count 2, the library clip is asked for the single name "door"; with count 1 the top clip
    // itself is the answer. Any other first name finds nothing.
    if (!names || count <= 0)
        return nullptr;
    std::shared_ptr<Clip> top;
    if (names[0] == "_root")
        top = m_root;
    else if (names[0] == "_library")
        top = m_library;
    if (!top || count == 1)
        return top;
    return top->FindChildByNames(names + 1, count - 1);
}

std::shared_ptr<Clip> Scene::FindClip(const std::string& path) const
{
    // Should the split yield no names, data() may be null and the count is 0; FindClipByNames
    // answers both with null.
    const std::vector<std::string> names = Clip::SplitPath(path);
    return FindClipByNames(names.data(), static_cast<int>(names.size()));
}

std::shared_ptr<TClipContent> Scene::FindClipContent(const std::string& path) const
{
    std::shared_ptr<Clip> clip = FindClip(path);
    return clip ? clip->GetContent() : nullptr;
}

std::shared_ptr<TImageExRenderable> Scene::FindImageEx(const std::string& path) const
{
    return ClipContentAsImage(FindClip(path));
}

std::shared_ptr<TGraph> Scene::FindGraph(const std::string& name) const
{
    // Graphs stand in the order they were read, so the first of two with the same name is the one
    // found.
    for (const auto& graph : m_graphs) {
        if (graph->GetName() == name)
            return graph;
    }
    return nullptr;
}

void Scene::Update(float seconds)
{
    // Only the root tree runs. Library clips are templates and are neither updated nor drawn until
    // an import has put a copy of them into the root tree.
    if (m_root)
        m_root->Update(seconds);
}

void Scene::Draw(Graphics& graphics)
{
    if (m_root)
        m_root->DrawAt(graphics, 0.0f, 0.0f);
}

// ---- Sections and composition ----

void SceneReader::Report(const std::string& message)
{
    if (m_scene.m_reader)
        NIMBO_LOG(LogWarning, "Scene %s, line %d: %s", Parser().GetFileName().c_str(), Parser().GetCurrentLine(),
                  message.c_str());
    else
        NIMBO_LOG(LogWarning, "Scene: %s", message.c_str());
}

void SceneReader::NoteUnknown(const char* name)
{
    // The leading '?' keeps these entries apart from the '!' ones of NoteNotBuilt in the shared
    // set, so a name can be noted once for each reason but not repeated for every element that
    // bears it.
    if (m_noted.insert(std::string("?") + name).second)
        Report(FormatText("unknown element '%s' is passed over; its end tag ends the body around it", name));
}

void SceneReader::NoteNotBuilt(const char* kind)
{
    if (m_noted.insert(std::string("!") + kind).second)
        Report(FormatText("'%s' elements are not built yet", kind));
}

void SceneReader::ExpectEnd()
{
    // One token for every call: empty elements are most of a scene's elements.
    if (!Parser().NextToken(m_endToken) || m_endToken.GetKind() != XMLToken::kEnd)
        Scene::Fail("Brak zamkniecia elementu");
}

void SceneReader::SkipElement()
{
    // Counted without recursion, so a deeply nested element cannot exhaust the stack.
    XMLToken token;
    // The start tag has already been read by the caller, hence 1. For a body holding one empty
    // child the depth goes 1, 2, 1, 0, and the loop has then consumed the element's own end tag.
    int depth = 1;
    while (depth > 0) {
        if (!Parser().NextToken(token))
            Scene::Fail("Brak zamkniecia elementu");
        if (token.GetKind() == XMLToken::kStart)
            ++depth;
        else if (token.GetKind() == XMLToken::kEnd)
            --depth;
    }
}

void SceneReader::SkipBody()
{
    // Counts like SkipElement, but running out of tokens simply ends the loop instead of failing
    // the load.
    XMLToken token;
    int depth = 1;
    while (depth > 0 && Parser().NextToken(token)) {
        if (token.GetKind() == XMLToken::kStart)
            ++depth;
        else if (token.GetKind() == XMLToken::kEnd)
            --depth;
    }
}

void SceneReader::ReadSections()
{
    bool libraryRead = false;
    bool rootRead = false;
    bool rootBuilt = false;
    XMLToken token;
    while (Parser().NextToken(token)) {
        const int kind = token.GetKind();
        if (kind == XMLToken::kEnd)
            break;
        // The flag allows one library section; a second one falls through to the failure at the
        // bottom, as does a second root. An import copies its template at the moment it is read,
        // so the library has to stand before the root that uses it.
        if (kind == XMLToken::kStart && token.NameIs("library") && !libraryRead) {
            libraryRead = true;
            m_scene.m_sectionState = Scene::kReadingLibrary;
            m_scene.m_library = Clip::Create("_library", Self());
            ReadElements(*m_scene.m_library);
        } else if (kind == XMLToken::kStart && token.NameIs("root") && !rootRead) {
            rootRead = true;
            m_scene.m_sectionState = Scene::kReadingRoot;
            rootBuilt = ReadClipElement(token, nullptr, true);
            // A root that was not built still has its body in the token stream. Skipping it lets
            // the sections after it be read from the right place, though the load fails below all
            // the same.
            if (!rootBuilt)
                SkipElement();
        } else if (kind == XMLToken::kStart && token.NameIs("variables")) {
            m_scene.m_sectionState = Scene::kReadingVariables;
            ReadVariablesSection();
        } else if (kind == XMLToken::kStart && token.NameIs("properties")) {
            if (!Parser().SkipElement("properties"))
                break;
        } else {
            Scene::Fail("Nieoczekiwana sekcja '%s' ", token.GetName());
        }
    }
    // NextToken returns false both at the end of the input and on a syntax error, and HasFailed
    // tells them apart. An error after the root was built is only reported and the load succeeds;
    // without a built root the next check fails it.
    if (Parser().HasFailed())
        Report("syntax error; the scene keeps what was read up to here");
    if (!rootBuilt)
        Scene::Fail("Brak sekcji 'root' w scenie !");
    m_scene.m_sectionState = Scene::kIdle;
}

void SceneReader::ReadVariablesSection()
{
    std::shared_ptr<Pfx::pfxParticleManager> particles = m_scene.GetParticleManager();
    // Scenes loaded for variables share this scene's particle manager, which must be set before
    // Load. A failed load hands back null rather than a half-read scene.
    ReadVariables(Parser(), m_scene, [particles](const std::string& path) -> std::shared_ptr<Scene> {
        std::shared_ptr<Scene> other = Scene::Create();
        other->SetParticleManager(particles);
        return other->Load(path) ? other : nullptr;
    });
}

bool SceneReader::ReadLibraryFile(const std::string& path)
{
    SceneMergeGuard guard(path, SceneMergeGuard::kReads);
    if (!guard.Entered())
        return false;
    // Parser() works on m_scene.m_reader, so swapping that pointer makes the ordinary element
    // readers read the included file. Each return after this point puts the previous parser back,
    // or the including file could not go on from its include element.
    std::shared_ptr<XMLParser> previous = m_scene.m_reader;
    m_scene.m_reader = std::make_shared<XMLParser>();
    try {
        if (!Parser().OpenFile(path.c_str(), UTFReader::kSingleByte, true))
            Scene::Fail("Nie mogę otworzyć pliku %s", path.c_str());
        XMLToken token;
        if (Parser().HasFailed() || !Parser().NextToken(token)) {
            Report("library file is empty or not XML");
            m_scene.m_reader = previous;
            return false;
        }
        if (token.GetKind() != XMLToken::kStart)
            Scene::Fail("Nieoczekiwana sekcja '%s'", token.GetName());
        if (!token.NameIs("library"))
            Scene::Fail("Oczekiwalem sekcji 'library'a dostalem '%s'", token.GetName());
        // Elements go straight into the library of the including scene. What was added before an
        // error therefore stays, and later imports can find it.
        ReadElements(*m_scene.m_library);
        if (Parser().HasFailed())
            Report("syntax error; the library keeps what was read up to here");
    } catch (const Scene::xSceneException& error) {
        // Reported before the previous parser returns, so that the message names the included file
        // and its line.
        Report(error.what());
        m_scene.m_reader = previous;
        return false;
    }
    m_scene.m_reader = previous;
    return true;
}

void SceneReader::ReadInclude(const XMLToken& token)
{
    // Outside the library section an include reads nothing and only its end tag is checked. The
    // result of ReadLibraryFile is not looked at, so an included file that cannot be read does not
    // stop the load.
    if (m_scene.m_sectionState == Scene::kReadingLibrary) {
        CommonAttributes common;
        ReadCommonAttributes(token, common);
        if (common.OnThisPlatform())
            ReadLibraryFile(Normalized(common.name));
    }
    ExpectEnd();
}

void SceneReader::ReadImport(const XMLToken& token, Clip& parent)
{
    CommonAttributes common;
    ReadCommonAttributes(token, common);
    if (common.OnThisPlatform() && *common.id) {
        // A plain id names a clip at the top of the library, found without splitting a path.
        std::shared_ptr<Clip> source;
        if (std::strchr(common.id, '.')) {
            source = m_scene.FindClip(std::string("_library.") + common.id);
        } else {
            const std::string names[] = {"_library", common.id};
            source = m_scene.FindClipByNames(names, 2);
        }
        // A clip whose body is being read joins the tree only at its end. So a template is not found while it or
        // a clip above it is open: one walk up from the template, each clip on the way looked for among the open
        // ones. And a template that holds an open clip is copied without it: the outermost open clip below the
        // template is left out, with what it holds so far.
        for (std::shared_ptr<Clip> clip = source; clip; clip = clip->GetParent()) {
            if (std::find(m_open.begin(), m_open.end(), clip.get()) != m_open.end()) {
                source = nullptr;
                break;
            }
        }
        const Clip* leftOut = nullptr;
        for (std::size_t i = 0; source && !leftOut && i < m_open.size(); ++i) {
            for (std::shared_ptr<Clip> above = m_open[i]->GetParent(); above; above = above->GetParent()) {
                if (above == source) {
                    leftOut = m_open[i];
                    break;
                }
            }
        }
        std::size_t count = 0;
        int depth = 0;
        if (source && !MeasureTree(*source, leftOut, count, depth, kMaxClips, m_pending)) {
            Report("import of a template deeper or larger than a scene may be is left out");
            source = nullptr;
        } else if (source && m_nesting + depth > kMaxNesting) {
            // The template's depth is added to the nesting at this point: at nesting 5, a template
            // three levels deep reaches 8 and is left out if kMaxNesting is below that.
            Report("import that would nest clips too deep is left out");
            source = nullptr;
        }
        if (source) {
            CountClips(count);
            // The count passed on excludes the left-out clip and its subtree, just as the copy
            // does. The attributes below are set on the copy, so the template stays as it was for
            // further imports.
            std::shared_ptr<Clip> copy = source->CloneLeavingOut(leftOut);
            copy->SetName(common.name);
            copy->SetDrawCenter(common.drawCenter, common.centerColor);
            copy->SetVisible(common.visible);
            copy->SetVariantMask(common.group);
            ApplyCommonTransform(*copy, common);
            AddToBody(parent, std::move(copy), true);
        }
    }
    ExpectEnd();
}

void SceneReader::ReadMerge(const XMLToken& token, Clip& parent)
{
    std::string path;
    // The existence check needs the normalized path, while Load normalizes for itself. A missing
    // file or a failed load adds no clips, and reading goes on after the element.
    if (ReadStringAttribute(token, "scene", path, std::string()) && PakFileExists(Normalized(path).c_str())) {
        std::shared_ptr<Scene> other = Scene::Create();
        other->SetParticleManager(m_scene.m_particleManager);
        if (other->Load(path)) {
            std::shared_ptr<Clip> source =
                m_scene.m_sectionState == Scene::kReadingRoot ? other->GetRoot() : other->GetLibrary();
            // A copy of the list, because RemoveChild changes the source's own list during the
            // loop. The copy also keeps each clip alive between leaving its old parent and joining
            // the new one.
            const Clip::Children children = source->GetChildren();
            for (const auto& child : children) {
                // A clip already in the parent wins over a merged one of the same name, which
                // stays behind in the other scene.
                if (parent.FindChild(child->GetName()))
                    continue;
                source->RemoveChild(child);
                // Moved clips belong to this scene now: the other one ends with this merge, and without a scene
                // the variant mask and pivot look-ups would miss them.
                child->SetSceneOfTree(Self());
                parent.AddChild(child);
            }
            // Called once after the last child has moved rather than for each one.
            parent.OnTransformChanged();
        }
    }
    ExpectEnd();
}

void SceneReader::ReadGraph(const XMLToken& token)
{
    std::string name;
    ReadStringAttribute(token, "name", name, std::string());
    auto graph = std::make_shared<TGraph>(name);
    XMLToken element;
    while (Parser().NextToken(element)) {
        if (element.GetKind() == XMLToken::kEnd)
            break;
        if (element.GetKind() != XMLToken::kStart)
            continue;
        auto node = std::make_shared<TGraphNode>();
        ReadStringAttribute(element, "name", node->name, std::string());
        ReadStringAttribute(element, "id", node->id, std::string());
        ReadFloatAttribute(element, "transx", node->x, 0.0f);
        ReadFloatAttribute(element, "transy", node->y, 0.0f);
        node->groupMask = ReadBitMaskAttribute(element, "group");
        XMLToken inner;
        // Only the end tag of a node stops this loop. The end tags of neighbours come through here
        // too and are passed over, which is why no ExpectEnd follows a neighbour.
        while (Parser().NextToken(inner)) {
            if (inner.GetKind() == XMLToken::kEnd && inner.NameIs("node"))
                break;
            if (inner.GetKind() != XMLToken::kStart || !inner.NameIs("neighbour"))
                continue;
            auto link = std::make_shared<TGraphNeighbour>();
            // A neighbour without a name has nothing to be linked by and is dropped.
            if (!ReadStringAttribute(inner, "name", link->name, std::string()))
                continue;
            ReadFloatAttribute(inner, "weight", link->weight, 0.0f);
            link->groupMask = ReadBitMaskAttribute(inner, "group");
            node->neighbours.push_back(link);
        }
        graph->AddNode(node);
    }
    // Linking waits until the last node is in, since a neighbour may name a node that stands
    // further down in the file. The graph joins the scene only afterwards, so FindGraph does not
    // meet one that is still unlinked.
    graph->LinkNeighbours();
    m_scene.m_graphs.push_back(graph);
}

} // namespace Nimbo
