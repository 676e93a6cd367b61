#include "engine/core/System.h"

#include "Renderer/Renderer.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/OSServices.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinSystem.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/WidgetServices.h"
#include "engine/ui/ZoomManager.h"

#include <string>

namespace Nimbo {
namespace {
System*& InstanceSlot()
{
    static System* instance = nullptr;
    return instance;
}

System::ApplicationFactory& FactorySlot()
{
    static System::ApplicationFactory factory;
    return factory;
}

// The process command line as one text, the program path quoted, arguments with blanks quoted.
std::string JoinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        const std::string argument = argv[i];
        if (i > 0)
            line += ' ';
        if (i == 0 || argument.find(' ') != std::string::npos)
            line += '"' + argument + '"';
        else
            line += argument;
    }
    return line;
}

// The process's platform object, created before main and released at exit.
const std::shared_ptr<System> g_system = std::make_shared<WinSystem>();
} // namespace

System::System() : m_previous(InstanceSlot())
{
    InstanceSlot() = this;
}

System::~System()
{
    if (m_mainLoop)
        Shutdown();
    ReleaseServices();
    if (InstanceSlot() == this)
        InstanceSlot() = m_previous;
}

System* System::Instance()
{
    return InstanceSlot();
}

void System::SetApplicationFactory(ApplicationFactory factory)
{
    FactorySlot() = std::move(factory);
}

#define NIMBO_SYSTEM_GETTER(Name, Type, field)                                                                         \
    std::shared_ptr<Type> System::Name()                                                                               \
    {                                                                                                                  \
        System* system = InstanceSlot();                                                                               \
        return system ? system->field : std::shared_ptr<Type>();                                                       \
    }

NIMBO_SYSTEM_GETTER(GetApplication, NimboAppBase, m_application)
NIMBO_SYSTEM_GETTER(GetOSServices, OSServices, m_osServices)
NIMBO_SYSTEM_GETTER(GetInputManager, InputManager, m_inputManager)
NIMBO_SYSTEM_GETTER(GetCursorManager, ICursorManager, m_cursorManager)
NIMBO_SYSTEM_GETTER(GetMainLoop, IMainLoop, m_mainLoop)
NIMBO_SYSTEM_GETTER(GetMusicInterface, MusicInterface, m_musicInterface)
NIMBO_SYSTEM_GETTER(GetSoundManager, SoundManager, m_soundManager)
NIMBO_SYSTEM_GETTER(GetZoomManager, IZoomManager, m_zoomManager)
NIMBO_SYSTEM_GETTER(GetRenderer, Renderer, m_renderer)
NIMBO_SYSTEM_GETTER(GetResourceManager, ResourceManager, m_resourceManager)
NIMBO_SYSTEM_GETTER(GetConfiguration, IConfiguration, m_configuration)
#undef NIMBO_SYSTEM_GETTER

Renderer* System::GetRendererPointer()
{
    System* system = InstanceSlot();
    return system ? system->m_renderer.get() : nullptr;
}

bool System::IsDebugModeEnabled()
{
    // Nothing in this system sets the debug mode of the application's input listener.
    return false;
}

int System::Run(int argc, char** argv, std::int32_t packageNumber)
{
    PakFileSystemInit(argc > 0 && argv && argv[0] ? argv[0] : "");
    ShowConsole(false);
    m_argc = argc;
    m_argv = argv;
    CreateServices();
    m_resourceManager = std::make_shared<ResourceManager>();
    const std::wstring programFolder = GetExecutableFolder();
    if (programFolder.empty() || !SetCurrentFolder(programFolder))
        NIMBO_LOG(LogWarning, "could not change to the program folder");

    if (FactorySlot())
        FactorySlot()(m_application);
    if (!m_application) {
        NIMBO_LOG(LogError, "no application could be created");
        return -1;
    }

    // Settings live in the data folder: without one the program runs on its defaults and stores nothing.
    m_zoomManager = m_application->CreateZoomManager();
    if (!m_zoomManager)
        m_zoomManager = std::make_shared<WinZoomManager>();
    ConnectWidgetServices();
    if (CreateDataFolder(*m_application))
        CreateConfiguration(packageNumber);
    if (auto os = GetOSServices())
        os->BeginTimerPeriod();

    NimboAppBase::SetCommandLineText(JoinCommandLine(argc, argv));
    int exitCode = 0;
    if (m_application->ParseArguments(argc, argv)) {
        if (auto loop = GetMainLoop()) {
            // A second copy ends normally; a failed start was already shown to the player.
            const MainLoopStart start = loop->Init();
            if (start == MainLoopStart::Ready)
                loop->Run(1, argv);
            else if (start == MainLoopStart::Failed)
                exitCode = 1;
        } else {
            m_application->Init();
        }
    }
    Shutdown();
    PakFileSystemShutdown();
    return exitCode;
}

void System::ConnectWidgetServices()
{
    // The hooks look the services up on each call, so they answer their defaults once the services are gone.
    WidgetServices& hooks = GetWidgetServices();
    hooks.trackPointer = [](float windowX, float windowY, float& virtualX, float& virtualY) {
        if (auto zoom = GetZoomManager()) {
            zoom->TrackPointer(windowX, windowY);
            const ZoomPoint point = zoom->GetPointerPosition();
            virtualX = point.x;
            virtualY = point.y;
        }
    };
    hooks.isKeyDown = [](int code) {
        auto input = GetInputManager();
        return input && input->IsKeyDown(code);
    };
    hooks.isTouchActive = [] {
        auto input = GetInputManager();
        return input && input->IsTouchActive();
    };
    hooks.setCursorIndex = [](int index) {
        if (auto cursors = GetCursorManager())
            cursors->SetCursorIndex(index);
    };
    // The screen a stack activates hands its layout to the zoom manager; without one the unset hooks' answers.
    hooks.defaultScreenLayout = [] {
        auto zoom = GetZoomManager();
        return zoom ? zoom->GetDefaultScreenLayout() : WidgetServices().DefaultScreenLayout();
    };
    hooks.applyScreenLayout = [](const ScreenLayout& layout) {
        if (auto zoom = GetZoomManager()) {
            zoom->SetScreenLayout(layout);
            zoom->Recompute();
        }
    };
    hooks.computeScreenTransform = [](Widget* widget) {
        if (auto application = GetApplication())
            application->ComputeScreenTransform(widget);
    };
}

bool System::CreateDataFolder(NimboAppBase& application)
{
    const std::wstring appData = GetAppDataFolder();
    if (appData.empty()) {
        NIMBO_LOG(LogWarning, "no home or application-data folder: running without settings and logs");
        SetDataFolder(L"");
        return false;
    }
    const std::wstring folder =
        appData + L"/" + Utf8ToWide(application.GetCompanyName()) + L"/" + Utf8ToWide(application.GetProductName());
    // New folders are private to the user; existing ones keep the rights they have.
    // The game runs on without one (each file's read and write then fail alone): the log says why, once.
    const std::string unusable = CreateDirectories(folder);
    if (!unusable.empty())
        NIMBO_LOG(LogError, "The data folder %s cannot be used (%s): settings and progress will not be kept",
                  WideToSystemPath(folder).c_str(), unusable.c_str());
    SetDataFolder(folder + L"/");
    return true;
}

void System::CreateConfiguration(std::int32_t packageNumber)
{
    auto profiles = std::make_shared<ProfileManager>(packageNumber);
    m_configuration = profiles;
    profiles->LoadGlobalConfig();
}

void System::Shutdown()
{
    // The loader thread calls into the application and the manager: it ends first, also in the middle of a load.
    if (m_resourceManager)
        m_resourceManager->JoinLoader();
    if (auto application = GetApplication())
        application->Shutdown();
    if (auto loop = GetMainLoop())
        loop->Shutdown();
    if (auto os = GetOSServices())
        os->EndTimerPeriod();

    ReleaseServices();
}

void System::ReleaseServices()
{
    if (m_resourceManager)
        m_resourceManager->JoinLoader();
    m_mainLoop.reset();
    m_application.reset();
    m_resourceManager.reset();
    m_osServices.reset();
    m_inputManager.reset();
    m_cursorManager.reset();
    m_configuration.reset();
    m_musicInterface.reset();
    m_soundManager.reset();
    m_zoomManager.reset();
    // Images and textures of the other services belong to the renderer, so it goes last.
    if (m_renderer) {
        m_renderer->Shutdown();
        m_renderer.reset();
    }
}

} // namespace Nimbo
