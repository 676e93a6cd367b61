/*
 * Keeps a table of renderer back ends by API and makes renderers from it. A create call that needs
 * a library frees the old one, copies the back end out of the mutex-guarded state, loads its
 * library, records the handle and only then makes the renderer. Back ends have to be registered
 * before that, or there is nothing to try. Their own functions run with the mutex released, so
 * they may call back into this code.
 */
#include "Renderer/RendererChoice.h"

#include "Renderer/NullRenderer.h"
#include "engine/core/Log.h"

#include <map>
#include <mutex>

namespace Nimbo {
namespace {

struct ChoiceState
{
    std::mutex mutex;
    std::map<RendererApi, RendererBackend> backends;
    RendererLibrary library = nullptr;
    std::function<int(RendererLibrary)> freeLibrary;
};

ChoiceState& State()
{
    // Built on first use, so back ends registered from static initialisers find it ready.
    static ChoiceState state;
    return state;
}

RendererBackend FindBackend(RendererApi api)
{
    ChoiceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.backends.find(api);
    return it == state.backends.end() ? RendererBackend() : it->second;
}

std::shared_ptr<Renderer> CreateWithLibrary(RendererApi api, const char* name)
{
    // Has to come first: storing the new handle below would otherwise overwrite the old one before
    // it was freed.
    FreeRendererLibrary();
    RendererBackend backend = FindBackend(api);
    if (!backend.load || !backend.create) {
        NIMBO_LOG(LogInfo, "renderer: %s is not available", name);
        return nullptr;
    }
    RendererLibrary library = backend.load();
    if (!library) {
        NIMBO_LOG(LogInfo, "renderer: %s does not load", name);
        return nullptr;
    }
    {
        // Recorded before create runs, so that create can fetch the handle with GetRendererLibrary
        // and the failure path below can free it.
        ChoiceState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.library = library;
        state.freeLibrary = backend.free;
    }
    std::shared_ptr<Renderer> renderer = backend.create();
    if (!renderer)
        FreeRendererLibrary();
    return renderer;
}

} // namespace

void RegisterRendererBackend(RendererApi api, RendererBackend backend)
{
    ChoiceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!backend.create)
        state.backends.erase(api);
    else
        state.backends[api] = std::move(backend);
}

RendererLibrary GetRendererLibrary()
{
    ChoiceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.library;
}

int FreeRendererLibrary()
{
    // Both are taken out under the lock and used after it, so a second call finds no handle and
    // returns 0.
    RendererLibrary library;
    std::function<int(RendererLibrary)> freeLibrary;
    {
        ChoiceState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        library = state.library;
        freeLibrary = std::move(state.freeLibrary);
        state.library = nullptr;
        state.freeLibrary = nullptr;
    }
    if (!library)
        return 0;
    return freeLibrary ? freeLibrary(library) : 0;
}

std::shared_ptr<Renderer> CreateD3D9Renderer()
{
    return CreateWithLibrary(RendererApi::Direct3D9, "Direct3D 9");
}
std::shared_ptr<Renderer> CreateD3D8Renderer()
{
    return CreateWithLibrary(RendererApi::Direct3D8, "Direct3D 8");
}

std::shared_ptr<Renderer> CreateGlRenderer()
{
    RendererBackend backend = FindBackend(RendererApi::OpenGl);
    if (!backend.create) {
        NIMBO_LOG(LogWarning, "renderer: no OpenGL back end");
        return nullptr;
    }
    if (backend.load)
        return CreateWithLibrary(RendererApi::OpenGl, "OpenGL");
    return backend.create();
}

std::shared_ptr<Renderer> CreateDefaultRenderer()
{
    // A Direct3D attempt that fails leaves no library recorded, so the null renderer starts
    // without one.
    if (std::shared_ptr<Renderer> renderer = CreateD3D9Renderer())
        return renderer;
    if (std::shared_ptr<Renderer> renderer = CreateD3D8Renderer())
        return renderer;
    NIMBO_LOG(LogInfo, "renderer: using the null renderer");
    return std::make_shared<NullRenderer>();
}

} // namespace Nimbo
