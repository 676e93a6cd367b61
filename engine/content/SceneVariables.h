#pragma once
// The "variables" section of a scene file and the guard that keeps merges of scene files from looping.

#include <functional>
#include <memory>
#include <string>

namespace Nimbo {

class Scene;
class XMLParser;

// Loads a scene file into a new scene (with the loading scene's particle manager); empty when the load fails.
using MergedSceneLoader = std::function<std::shared_ptr<Scene>(const std::string& path)>;

// Reads "var", "struct" and "merge" elements up to the end of the section into the scene's variables. Malformed
// content throws Scene::xSceneException. Merges load through the loader; without one nothing is merged.
void ReadVariables(XMLParser& parser, Scene& scene, const MergedSceneLoader& loadMerged);

// Marks a file as being merged (or, for the scene loader, read) for as long as the guard lives. A file that is
// already on its stack further up, or one that would nest deeper than kMaxDepth, is refused: scene files that
// merge or include each other would otherwise load without end. Merges and reads keep a stack each, since a merge
// hands its file to a read. Main thread only, like scene loading.
class SceneMergeGuard
{
public:
    static constexpr int kMaxDepth = 16;
    enum Stack
    {
        kMerges,
        kReads
    };

    explicit SceneMergeGuard(const std::string& path, Stack stack = kMerges);
    ~SceneMergeGuard();
    SceneMergeGuard(const SceneMergeGuard&) = delete;
    SceneMergeGuard& operator=(const SceneMergeGuard&) = delete;

    // False when the merge must not go ahead (a cycle or too deep); it has then been logged.
    bool Entered() const { return m_entered; }

private:
    bool m_entered = false;
    Stack m_stack;
};

} // namespace Nimbo
