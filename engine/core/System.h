#pragma once
// The platform object: owns every engine service and runs the program from start-up to shutdown.

#include <cstdint>
#include <functional>
#include <memory>

class NimboAppBase;

namespace Nimbo {

class OSServices;
class InputManager;
class ICursorManager;
class IMainLoop;
class MusicInterface;
class SoundManager;
class IZoomManager;
class Renderer;
class ResourceManager;
class IConfiguration;

class System
{
public:
    System();
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // 0 after a normal run, -1 when no application was created.
    virtual int Run(int argc, char** argv, std::int32_t packageNumber);
    virtual void CreateServices() = 0;
    // Shuts every service down and releases it; a second call finds nothing left to do.
    virtual void Shutdown();

    static std::shared_ptr<NimboAppBase> GetApplication();
    static std::shared_ptr<OSServices> GetOSServices();
    static std::shared_ptr<InputManager> GetInputManager();
    static std::shared_ptr<ICursorManager> GetCursorManager();
    static std::shared_ptr<IMainLoop> GetMainLoop();
    static std::shared_ptr<MusicInterface> GetMusicInterface();
    static std::shared_ptr<SoundManager> GetSoundManager();
    static std::shared_ptr<IZoomManager> GetZoomManager();
    static std::shared_ptr<Renderer> GetRenderer();
    // The renderer without holding it, for the drawing paths that ask for it at every draw: the platform object
    // holds it from start-up to shutdown.
    static Renderer* GetRendererPointer();
    static std::shared_ptr<ResourceManager> GetResourceManager();
    static std::shared_ptr<IConfiguration> GetConfiguration();

    static bool IsDebugModeEnabled();

    // Points the widget tree's hooks at this platform object's zoom, input and cursor managers (done at start-up).
    static void ConnectWidgetServices();

    // The instance the getters read: the latest one constructed; its destructor puts the previous one back.
    static System* Instance();

    // The game's application factory (the package's CreateGameApplication); it leaves the pointer empty when
    // the application cannot be made.
    using ApplicationFactory = std::function<void(std::shared_ptr<NimboAppBase>&)>;
    static void SetApplicationFactory(ApplicationFactory factory);

protected:
    std::shared_ptr<NimboAppBase> m_application;
    std::shared_ptr<OSServices> m_osServices;
    std::shared_ptr<InputManager> m_inputManager;
    std::shared_ptr<ICursorManager> m_cursorManager;
    std::shared_ptr<IMainLoop> m_mainLoop;
    std::shared_ptr<MusicInterface> m_musicInterface;
    std::shared_ptr<SoundManager> m_soundManager;
    std::shared_ptr<IZoomManager> m_zoomManager;
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<ResourceManager> m_resourceManager;
    std::shared_ptr<IConfiguration> m_configuration;
    char** m_argv = nullptr;
    std::int32_t m_argc = 0;

private:
    bool CreateDataFolder(NimboAppBase& application);
    void ReleaseServices();
    void CreateConfiguration(std::int32_t packageNumber);

    System* m_previous = nullptr;
};

} // namespace Nimbo
