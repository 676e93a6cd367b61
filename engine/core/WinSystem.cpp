#include "engine/core/WinSystem.h"

#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/audio/AudiereMusicInterface.h"
#include "engine/audio/DSoundManager.h"
#include "engine/core/SystemMainLoopServices.h"
#include "engine/core/WinMainLoop.h"
#include "engine/core/WinServices.h"
#include "platform/SdlWindowService.h"
#include "platform/UnixSingleInstance.h"

#include <cstring>
#include <sstream>
#include <string>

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

void WinSystem::CreateServices()
{
    // "-gl" finds the OpenGL back end through the renderer choice.
    RegisterGlRendererBackend();
    m_osServices = std::make_shared<WinServices>();
    m_mainLoop = std::make_shared<WinMainLoop>(std::make_shared<SystemMainLoopServices>(),
                                               std::make_shared<Platform::SdlWindowService>(),
                                               std::make_shared<Platform::UnixSingleInstance>());
    m_musicInterface = std::make_shared<AudiereMusicInterface>();
    m_soundManager = std::make_shared<DSoundManager>();
}

} // namespace Nimbo
