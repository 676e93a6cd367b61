/*
 * Reads the variables of a scene from XML tokens and keeps scene files that name each other from
 * loading without end. ReadVariables takes one element at a time, checks that it is closed at
 * once, and hands it to the reader for its kind. A merge enters a SceneMergeGuard, calls the
 * supplied loader and copies the other scene's variables over. The guards share two static stacks
 * of path keys, one for merges and one for reads, so they must be destroyed in the reverse order
 * of their creation.
 */
#include "engine/content/SceneVariables.h"

#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/XMLParser.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Nimbo {

namespace {

// The files being merged, outermost first, in a form that compares equal however the data spells them.
std::vector<std::string>& MergeStack(SceneMergeGuard::Stack which)
{
    static std::vector<std::string> stacks[2];
    return stacks[which == SceneMergeGuard::kReads ? 1 : 0];
}

// Turns a path into its comparison key: backslashes become slashes before NormalizePath runs, then
// letters are lowered, so "Data\Menu.XML" and "data/menu.xml" get the same key.
std::string MergeKey(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    NormalizePath(path);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold for bytes above 127.
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

// Fails the load when the tokens run out or a nested element follows instead of the end.
void ExpectEnd(XMLParser& parser)
{
    XMLToken end;
    if (!parser.NextToken(end) || end.GetKind() != XMLToken::kEnd)
        Scene::Fail("Brak zamkniecia elementu");
}

std::string AttributeOrEmpty(const XMLToken& token, const char* name)
{
    const char* value = nullptr;
    return token.GetAttribute(name, value) && value ? std::string(value) : std::string();
}

void ReadVar(const XMLToken& token, Scene& scene)
{
    const char* name = nullptr;
    if (!token.GetAttribute("name", name) || !name)
        return;
    auto variable = std::make_shared<Variable>();
    variable->value = AttributeOrEmpty(token, "value");
    scene.AddVariable(name, variable);
}

// Every attribute becomes a field in the order of the token's list, "name" included, which also
// names the variable.
void ReadStruct(const XMLToken& token, Scene& scene)
{
    const char* name = nullptr;
    if (!token.GetAttribute("name", name) || !name)
        return;
    auto variable = std::make_shared<Variable>();
    variable->fields = std::make_shared<Variable::Fields>();
    for (const auto& attribute : token.GetAttributes()) {
        std::string value = attribute.second ? attribute.second : "";
        // A leading "L#" is dropped only when something follows it: "L#12" is stored as "12",
        // while a bare "L#" stays as it is.
        if (value.size() > 2 && value.compare(0, 2, "L#") == 0)
            value.erase(0, 2);
        variable->fields->emplace_back(attribute.first ? attribute.first : "", std::move(value));
    }
    scene.AddVariable(name, variable);
}

void ReadMerge(const XMLToken& token, Scene& scene, const MergedSceneLoader& loadMerged)
{
    const std::string path = AttributeOrEmpty(token, "scene");
    if (path.empty() || !loadMerged || !PakFileExists(path.c_str()))
        return;
    // The inner block ends the guard before the variables are copied, so the path is on the stack
    // only while its file loads.
    std::shared_ptr<Scene> other;
    {
        SceneMergeGuard guard(path);
        if (!guard.Entered())
            return;
        other = loadMerged(path);
    }
    if (!other)
        return;
    for (const auto& entry : other->GetVariables())
        scene.AddVariable(entry.first, entry.second);
}

} // namespace

SceneMergeGuard::SceneMergeGuard(const std::string& path, Stack which) : m_stack(which)
{
    std::vector<std::string>& stack = MergeStack(which);
    const char* what = which == kReads ? "read" : "merged";
    const std::string key = MergeKey(path);
    if (std::find(stack.begin(), stack.end(), key) != stack.end()) {
        NIMBO_LOG(LogWarning, "Scene %s is already being %s; it is left out", path.c_str(), what);
        return;
    }
    // With 16 files on the stack the seventeenth is refused.
    if (static_cast<int>(stack.size()) >= kMaxDepth) {
        NIMBO_LOG(LogWarning, "Scene files %s inside each other nest deeper than %d at %s; it is left out", what,
                  kMaxDepth, path.c_str());
        return;
    }
    stack.push_back(key);
    // Set only after the push, so the destructor of a refused guard leaves the entries of outer
    // guards alone.
    m_entered = true;
}

SceneMergeGuard::~SceneMergeGuard()
{
    if (m_entered)
        MergeStack(m_stack).pop_back();
}

void ReadVariables(XMLParser& parser, Scene& scene, const MergedSceneLoader& loadMerged)
{
    XMLToken token;
    // When NextToken returns false before an end token, the loop finishes without an error.
    while (parser.NextToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return;
        if (token.GetKind() != XMLToken::kStart)
            Scene::Fail("Nieoczekiwana sekcja '%s' ", token.GetName());
        const bool isVar = token.NameIs("var");
        const bool isStruct = token.NameIs("struct");
        const bool isMerge = token.NameIs("merge");
        // An include is honoured in the library alone: here it is passed over, as in the root.
        const bool isInclude = token.NameIs("include");
        if (!isVar && !isStruct && !isMerge && !isInclude)
            Scene::Fail("Nieoczekiwany obiekt '%s' ", token.GetName());
        // The element must be empty; its attribute texts stay valid in the reader's memory past its end.
        ExpectEnd(parser);
        if (isInclude)
            continue;
        if (isVar)
            ReadVar(token, scene);
        else if (isStruct)
            ReadStruct(token, scene);
        else
            ReadMerge(token, scene, loadMerged);
    }
}

} // namespace Nimbo
