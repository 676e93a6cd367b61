#pragma once
// The platform object of this system: creates the services of the platform layer.

#include "engine/core/System.h"

namespace Nimbo {

enum class RendererSwitch
{
    None,
    Null,
    Gl,
    Dx9,
    Dx8
};

// The renderer asked for by the arguments after the program path: each is split at blanks, tokens compare
// whole and with letter case, and a later switch wins.
RendererSwitch FindRendererSwitch(int argc, char** argv);

class OsData;
class Renderer;
namespace Platform {
class InputDevices;
}

// The back end a switch names, else the default chain; one that cannot be made here gives way to the next of
// the default chain (Direct3D 9, Direct3D 8, null). `made` tells which one it was.
std::shared_ptr<Renderer> CreateRendererFor(RendererSwitch choice, RendererSwitch& made);
const char* RendererSwitchName(RendererSwitch choice);

class WinSystem : public System
{
public:
    void CreateServices() override;

    // Initialises the renderer for the window. A back end that fails gives way to the next of the default
    // chain, down to the null renderer, so a renderer always exists afterwards.
    bool InitRenderer(OsData* data, int width, int height);
    RendererSwitch GetRendererKind() const { return m_rendererKind; }

    // How back ends are made; tests replace it to see the fallback without real back ends.
    using RendererMaker = std::function<std::shared_ptr<Renderer>(RendererSwitch)>;
    static void SetRendererMaker(RendererMaker maker);
    // How the input devices are made (SDL's by default); tests give devices without a mouse or without touch.
    using InputDevicesMaker = std::function<std::shared_ptr<Platform::InputDevices>()>;
    static void SetInputDevicesMaker(InputDevicesMaker maker);

private:
    RendererSwitch m_rendererAsked = RendererSwitch::None;
    RendererSwitch m_rendererKind = RendererSwitch::None;
};

} // namespace Nimbo
