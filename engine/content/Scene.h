#pragma once
// A scene: one XML file turned into two clip trees, the visible "_root" and the templates under "_library", with
// the file's way-finding graphs. What clips ask of it is the variant mask: a clip is updated and drawn only while
// its own mask shares a bit with the scene's.

#include "Renderer/DrawChange.h"
#include "engine/content/Variable.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Pfx {
class pfxParticleManager;
}

namespace Nimbo {

class Clip;
class Graphics;
class TClipContent;
class TGraph;
class TImageExRenderable;
class TParticleControler;
class TRenderableString2;
class XMLParser;

class Scene
{
public:
    // The loader's error: a message of at most 254 characters.
    class xSceneException : public std::exception
    {
    public:
        explicit xSceneException(const char* message);
        const char* what() const noexcept override { return m_message; }

    private:
        char m_message[255];
    };

    // What the loader is reading; kIdle between loads.
    enum SectionState
    {
        kReadingRoot = 0,
        kReadingLibrary = 1,
        kReadingVariables = 2,
        kIdle = 3
    };

    static std::shared_ptr<Scene> Create()
    {
        std::shared_ptr<Scene> scene(new Scene());
        scene->m_self = scene;
        return scene;
    }
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads the file into this scene: new trees each time, variables and graphs added to those of earlier loads.
    // False when the file cannot be read or is not a scene; the reason is logged and kept in GetLoadMessage.
    bool Load(const std::string& path);
    bool IsLoaded() const { return m_loaded; }
    // The last loader message of this scene ("" after a clean load).
    const std::string& GetLoadMessage() const { return m_loadMessage; }

    // "_root" or "_library", then child names, joined by ".".
    std::shared_ptr<Clip> FindClip(const std::string& path) const;
    std::shared_ptr<Clip> FindClipByNames(const std::string* names, int count) const;
    // The content of the clip at the path; empty when the clip is missing or has none.
    std::shared_ptr<TClipContent> FindClipContent(const std::string& path) const;
    // The image content of the clip at the path; empty when the clip is missing or holds another kind.
    std::shared_ptr<TImageExRenderable> FindImageEx(const std::string& path) const;

    std::shared_ptr<Clip> GetRoot() const { return m_root; }
    std::shared_ptr<Clip> GetLibrary() const { return m_library; }
    std::shared_ptr<Scene> GetSelf() const { return m_self.lock(); }
    const std::vector<std::shared_ptr<TGraph>>& GetGraphs() const { return m_graphs; }
    // The first graph of that name, or none.
    std::shared_ptr<TGraph> FindGraph(const std::string& name) const;

    std::shared_ptr<Pfx::pfxParticleManager> GetParticleManager() const { return m_particleManager; }
    void SetParticleManager(const std::shared_ptr<Pfx::pfxParticleManager>& manager) { m_particleManager = manager; }
    // Formats the message (printf style) and throws it as an xSceneException.
    [[noreturn]] static void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

    uint32_t GetVariantMask() const { return m_variantMask; }
    void SetVariantMask(uint32_t mask)
    {
        m_variantMask = mask;
        NoteDrawChange();
    }
    int GetSectionState() const { return m_sectionState; }

    // The root only; the library holds templates and is never updated or drawn.
    void Update(float seconds);
    void Draw(Graphics& graphics);

    // The virtual-screen size "ScreenAlign" and "ScreenVAlign" refer to: the application's, else 1024 x 768.
    static void GetVirtualScreenSize(int& width, int& height);

    // One variable per name, the first definition wins.
    const VariableMap& GetVariables() const { return m_variables; }
    // Every variable in reading order, repeated names and merged ones included.
    const VariableList& GetAllVariables() const { return m_allVariables; }
    // Appends the variable to the list and enters it under the name unless the name is known already.
    void AddVariable(const std::string& name, const std::shared_ptr<Variable>& variable);

protected:
    Scene() = default;

    std::weak_ptr<Scene> m_self;

private:
    friend class SceneReader;

    void HandDownColours();

    std::vector<std::shared_ptr<TGraph>> m_graphs;
    std::shared_ptr<Clip> m_root;
    std::shared_ptr<Clip> m_library;
    std::shared_ptr<Pfx::pfxParticleManager> m_particleManager;
    std::shared_ptr<XMLParser> m_reader;
    VariableMap m_variables;
    VariableList m_allVariables;
    uint32_t m_variantMask = 0xFFFFFFFFu;
    int m_sectionState = kIdle;
    bool m_loaded = false;
    std::string m_loadMessage;
};

// A clip's content as one kind; empty for an empty clip, a clip without content or one of another kind.
std::shared_ptr<TImageExRenderable> ClipContentAsImage(const std::shared_ptr<Clip>& clip);
std::shared_ptr<TRenderableString2> ClipContentAsText(const std::shared_ptr<Clip>& clip);
std::shared_ptr<TParticleControler> ClipContentAsParticles(const std::shared_ptr<Clip>& clip);

} // namespace Nimbo
