#pragma once

#include <functional>
#include <memory>

namespace Nimbo {

class Renderer;

// The handle of the loaded 3-D library; on Linux whatever the back end's platform service hands out.
using RendererLibrary = void*;

// A back end the choice can try: how to load what it needs, how to free it again and how to make it.
struct RendererBackend
{
    // An empty handle when the back end cannot run here (on Linux: the platform layer cannot serve it).
    std::function<RendererLibrary()> load;
    std::function<int(RendererLibrary)> free;
    std::function<std::shared_ptr<Renderer>()> create;
};

enum class RendererApi
{
    Direct3D9,
    Direct3D8,
    OpenGl
};

// Back ends plug in here; registering again replaces the earlier entry, an empty entry removes it.
void RegisterRendererBackend(RendererApi api, RendererBackend backend);

RendererLibrary GetRendererLibrary();
// Frees the loaded library, if any; the free's result, 0 when nothing was loaded.
int FreeRendererLibrary();

// Each frees any loaded library, loads its own and makes the back end; empty when the library does not load.
std::shared_ptr<Renderer> CreateD3D9Renderer();
std::shared_ptr<Renderer> CreateD3D8Renderer();
// OpenGL is made directly, without a library of its own; empty when no OpenGL back end is registered.
std::shared_ptr<Renderer> CreateGlRenderer();
// Direct3D 9, else Direct3D 8, else the null renderer; never empty.
std::shared_ptr<Renderer> CreateDefaultRenderer();

} // namespace Nimbo
