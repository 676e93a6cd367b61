#include "engine/core/WinSystem.h"

#include "Renderer/NullRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "engine/audio/AudiereMusicInterface.h"
#include "engine/audio/DSoundManager.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/SystemMainLoopServices.h"
#include "engine/core/WinServices.h"
#include "engine/ui/Win32InputManager.h"
#include "engine/ui/WinCursorManager.h"
#include "platform/CursorService.h"
#include "platform/DisplayWatch.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Nimbo {

RendererSwitch FindRendererSwitch(int argc, char** argv)
{
    RendererSwitch choice = RendererSwitch::None;
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i])
            continue;
        std::istringstream tokens{std::string(argv[i])};
        std::string token;
        while (std::getline(tokens, token, ' ')) {
            if (token == "-null_renderer")
                choice = RendererSwitch::Null;
            else if (token == "-gl")
                choice = RendererSwitch::Gl;
            else if (token == "-dx9")
                choice = RendererSwitch::Dx9;
            else if (token == "-dx8")
                choice = RendererSwitch::Dx8;
        }
    }
    return choice;
}

namespace {
std::shared_ptr<Renderer> MakeBackend(RendererSwitch kind)
{
    switch (kind) {
    case RendererSwitch::Null:
        return std::make_shared<NullRenderer>();
    case RendererSwitch::Gl:
        return CreateGlRenderer();
    case RendererSwitch::Dx9:
        return CreateD3D9Renderer();
    case RendererSwitch::Dx8:
        return CreateD3D8Renderer();
    case RendererSwitch::None:
        break;
    }
    return {};
}

WinSystem::RendererMaker& MakerSlot()
{
    static WinSystem::RendererMaker maker;
    return maker;
}

// The back ends to try, best first, starting with the asked one; the null renderer ends every chain.
std::vector<RendererSwitch> ChainFrom(RendererSwitch choice)
{
    std::vector<RendererSwitch> chain;
    if (choice == RendererSwitch::Gl)
        chain.push_back(RendererSwitch::Gl);
    for (RendererSwitch kind : {RendererSwitch::Dx9, RendererSwitch::Dx8, RendererSwitch::Null}) {
        if (!chain.empty() || choice == kind || choice == RendererSwitch::None || choice == RendererSwitch::Gl)
            chain.push_back(kind);
    }
    return chain;
}
} // namespace

const char* RendererSwitchName(RendererSwitch choice)
{
    switch (choice) {
    case RendererSwitch::Null:
        return "null";
    case RendererSwitch::Gl:
        return "OpenGL";
    case RendererSwitch::Dx9:
        return "Direct3D 9";
    case RendererSwitch::Dx8:
        return "Direct3D 8";
    case RendererSwitch::None:
        break;
    }
    return "default";
}

void WinSystem::SetRendererMaker(RendererMaker maker)
{
    MakerSlot() = std::move(maker);
}

std::shared_ptr<Renderer> CreateRendererFor(RendererSwitch choice, RendererSwitch& made)
{
    for (RendererSwitch kind : ChainFrom(choice)) {
        auto renderer = MakerSlot() ? MakerSlot()(kind) : MakeBackend(kind);
        if (renderer) {
            made = kind;
            return renderer;
        }
    }
    made = RendererSwitch::None;
    return {};
}

bool WinSystem::InitRenderer(OsData* data, int width, int height)
{
    while (m_renderer) {
        if (m_renderer->Init(data, width, height)) {
            // Said here rather than where the back end was made: the log file exists only from the data folder on.
            if (m_rendererAsked != RendererSwitch::None && m_rendererKind != m_rendererAsked)
                NIMBO_LOG(LogWarning, "the %s renderer is not available here", RendererSwitchName(m_rendererAsked));
            NIMBO_LOG(LogInfo, "renderer: %s", RendererSwitchName(m_rendererKind));
            return true;
        }
        const RendererSwitch failed = m_rendererKind;
        NIMBO_LOG(LogWarning, "the %s renderer failed to start", RendererSwitchName(failed));
        m_renderer->Shutdown();
        m_renderer.reset();
        if (failed == RendererSwitch::Null)
            break;
        // The next back end after the one that failed.
        const std::vector<RendererSwitch> chain = ChainFrom(failed);
        m_renderer = CreateRendererFor(chain.size() > 1 ? chain[1] : RendererSwitch::Null, m_rendererKind);
    }
    NIMBO_LOG(LogError, "no renderer could be started");
    return false;
}

namespace {
WinSystem::InputDevicesMaker& InputDevicesMakerSlot()
{
    static WinSystem::InputDevicesMaker maker;
    return maker;
}
} // namespace

void WinSystem::SetInputDevicesMaker(InputDevicesMaker maker)
{
    InputDevicesMakerSlot() = std::move(maker);
}

void WinSystem::CreateServices()
{
    // The display going away ends the process at once (the platform layer sees to it): the log says so and the
    // application keeps what it can.
    const auto keepWhatCanBeKept = [] {
        if (auto application = System::GetApplication())
            application->SaveBeforeSuddenEnd();
    };
    Platform::SetDisplayLostAction([keepWhatCanBeKept] {
        NIMBO_LOG(LogError, "The connection to the display was lost; the game ends");
        keepWhatCanBeKept();
    });
    // An error the display reports for a request that expected none ends the process in Xlib, with a line on
    // standard error only: the log says so first.
    Platform::SetDisplayErrorReport([](const std::string& description) {
        NIMBO_LOG(LogError, "%s; an error that nothing expects ends the game", description.c_str());
    });
    // And when it does, the application keeps what it can, as when the display goes away.
    Platform::SetDisplayErrorEndAction(keepWhatCanBeKept);
    // The renderer choice finds the back ends here: Direct3D 9 by default, Direct3D 8 with "-dx8" or when 9
    // cannot start, OpenGL with "-gl".
    RegisterD3D9RendererBackend();
    RegisterD3D8RendererBackend();
    RegisterGlRendererBackend();
    auto services = std::make_shared<WinServices>();
    // Memory for loading waits while the screen stack releases resource groups.
    services->SetReleasingGroupsQuery([] {
        auto app = System::GetApplication();
        return app && app->IsReleasingGroups();
    });
    m_osServices = services;
    // The input manager and the main loop share one window service, so both see the same windows.
    auto windows = std::make_shared<Platform::SdlWindowService>();
    auto& makeDevices = InputDevicesMakerSlot();
    m_inputManager =
        Win32InputManager::Create(makeDevices ? makeDevices() : std::make_shared<Platform::SdlInputDevices>(windows));
    // A machine with touch and no mouse is driven by touch from the start.
    if (m_inputManager && !m_inputManager->HasMouse() && m_inputManager->HasTouch())
        m_inputManager->SetTouchMode(3);
    auto cursors = std::make_shared<WinCursorManager>(std::make_shared<Platform::SdlCursorService>());
    cursors->CreateBuiltinCursors();
    m_cursorManager = cursors;
    m_mainLoop = CreateSystemMainLoop(windows);
    auto sound = std::make_shared<DSoundManager>();
    m_soundManager = sound;
    // Music is mixed with the sound effects on the one output the sound manager opens.
    std::weak_ptr<DSoundManager> weakSound = sound;
    m_musicInterface = std::make_shared<AudiereMusicInterface>([weakSound]() -> std::shared_ptr<Platform::AudioMixer> {
        auto owner = weakSound.lock();
        return owner && owner->GetDevice() ? owner->GetDevice()->Mixer() : nullptr;
    });
    m_rendererAsked = FindRendererSwitch(m_argc, m_argv);
    m_renderer = CreateRendererFor(m_rendererAsked, m_rendererKind);
}

} // namespace Nimbo
