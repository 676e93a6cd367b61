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

class WinSystem : public System
{
public:
    void CreateServices() override;
};

} // namespace Nimbo
