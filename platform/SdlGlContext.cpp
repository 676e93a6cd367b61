#include "platform/GlContext.h"

#include <SDL.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Nimbo::Platform {
namespace {

// The swap-interval entry points as the renderer knows them by name; SDL serves them for the current context.
int SwapIntervalEntry(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0 ? 1 : 0;
}
int GetSwapIntervalEntry()
{
    return SDL_GL_GetSwapInterval();
}

// The software driver takes the buffers of each frame (its binned commands, its vertices) from the heap of the
// thread that draws and gives them back when the frame is done. glibc would hand the top of the heap back to the
// system at that point, and the next frame would fault every page of it in again: thousands of faults a frame for
// a busy scene. The top is kept up to a size no frame reaches; allocations from a quarter megabyte up keep their own
// mappings, so that large blocks (decoded pictures) still go back to the system when freed.
void KeepHeapForFrames()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

void* NoWork(void*)
{
    return nullptr;
}

// The software driver starts its rasteriser threads as it sets up and, where the system refuses them (a process or
// thread limit already reached), waits for good on threads that never came: the game hung before its first frame
// and no longer answered a termination request. Before the driver is loaded, one thread made and joined tells
// whether any can be had; if none can, the driver is told to draw on the calling thread. A thread count set by the
// player is left alone.
void KeepDriverOffRefusedThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("LP_NUM_THREADS"))
            return;
        pthread_t thread;
        const int error = pthread_create(&thread, nullptr, NoWork, nullptr);
        if (error == 0) {
            pthread_join(thread, nullptr);
            return;
        }
        setenv("LP_NUM_THREADS", "0", 0);
        std::fprintf(stderr, "no thread can be started (%s): the OpenGL driver draws on the calling thread\n",
                     std::strerror(error));
    });
}

} // namespace

bool LoadGlDriver()
{
    KeepDriverOffRefusedThreads();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    return SDL_GL_LoadLibrary(nullptr) == 0;
}

void UnloadGlDriver()
{
    SDL_GL_UnloadLibrary();
}

SdlGlContext::~SdlGlContext()
{
    Destroy();
}

bool SdlGlContext::Create(std::uint32_t window)
{
    Destroy();
    SDL_Window* w = SDL_GetWindowFromID(window);
    if (!w) {
        lastError_ = "no such window";
        return false;
    }
    if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) {
        lastError_ = "the window was made without OpenGL";
        return false;
    }
    // Fixed-function drawing needs the compatibility profile; the driver picks the newest version that has it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    KeepHeapForFrames();
    SDL_GLContext context = SDL_GL_CreateContext(w);
    if (!context) {
        lastError_ = std::string("no OpenGL context: ") + SDL_GetError();
        return false;
    }
    windowId_ = window;
    context_ = context;
    return true;
}

void* SdlGlContext::Window() const
{
    return windowId_ != 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetWindowFromID(windowId_) : nullptr;
}

void SdlGlContext::Destroy()
{
    kept_ = false;
    copyLookedUp_ = false;
    copySubBuffer_ = nullptr;
    if (!context_)
        return;
    if (SDL_GL_GetCurrentContext() == context_)
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(Window()), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    windowId_ = 0;
}

bool SdlGlContext::MakeCurrent()
{
    if (!context_)
        return false;
    SDL_Window* window = static_cast<SDL_Window*>(Window());
    if (!window) {
        lastError_ = "the window is gone";
        return false;
    }
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context_)) != 0) {
        lastError_ = SDL_GetError();
        return false;
    }
    return true;
}

void SdlGlContext::ReleaseCurrent()
{
    if (context_ && SDL_GL_GetCurrentContext() == context_)
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(Window()), nullptr);
}

bool SdlGlContext::HasCurrentContext() const
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

void SdlGlContext::SwapBuffers()
{
    kept_ = false;
    if (SDL_Window* window = static_cast<SDL_Window*>(Window()))
        SDL_GL_SwapWindow(window);
}

bool SdlGlContext::CopyBackBuffer()
{
    SDL_Window* window = static_cast<SDL_Window*>(Window());
    if (!window || !context_ || SDL_GL_GetCurrentContext() != context_)
        return false;
    if (!copyLookedUp_) {
        // GLX_MESA_copy_sub_buffer copies a part of the back buffer to the window and leaves the back buffer
        // as it was; a plain swap leaves it undefined. Only a GLX context on X has it: on SDL's other video
        // drivers (offscreen, Wayland) the GLX entry points may still resolve but answer with garbage.
        copyLookedUp_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0)
            return false;
        using CurrentDisplay = void* (*)();
        using CurrentDrawable = unsigned long (*)();
        using QueryExtensions = const char* (*)(void*, int);
        auto display = reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        auto drawable = reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        auto extensions = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        display_ = display ? display() : nullptr;
        drawable_ = drawable ? drawable() : 0;
        const char* list = display_ && extensions ? extensions(display_, 0) : nullptr;
        if (drawable_ != 0 && list && std::strstr(list, "GLX_MESA_copy_sub_buffer"))
            copySubBuffer_ = SDL_GL_GetProcAddress("glXCopySubBufferMESA");
    }
    if (!copySubBuffer_)
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
    reinterpret_cast<CopySubBuffer>(copySubBuffer_)(display_, drawable_, 0, 0, width, height);
    keptWidth_ = width;
    keptHeight_ = height;
    return true;
}

bool SdlGlContext::SwapBuffersKeeping()
{
    // A copy does not wait for the display: with a swap interval the frame is swapped as usual.
    kept_ = GetSwapInterval() == 0 && CopyBackBuffer();
    if (!kept_)
        SwapBuffers();
    return kept_;
}

bool SdlGlContext::PresentAgain()
{
    SDL_Window* window = static_cast<SDL_Window*>(Window());
    if (!kept_ || !window)
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width != keptWidth_ || height != keptHeight_ || GetSwapInterval() != 0) {
        kept_ = false;
        return false;
    }
    kept_ = CopyBackBuffer();
    return kept_;
}

bool SdlGlContext::SetSwapInterval(int interval)
{
    if (!context_ || SDL_GL_SetSwapInterval(interval) != 0) {
        lastError_ = context_ ? SDL_GetError() : "no context";
        return false;
    }
    return true;
}

int SdlGlContext::GetSwapInterval() const
{
    return context_ ? SDL_GL_GetSwapInterval() : 0;
}

void* SdlGlContext::GetProcAddress(const char* name)
{
    if (!context_ || !name)
        return nullptr;
    const std::string wanted = name;
    if (wanted == "wglSwapIntervalEXT")
        return reinterpret_cast<void*>(&SwapIntervalEntry);
    if (wanted == "wglGetSwapIntervalEXT")
        return reinterpret_cast<void*>(&GetSwapIntervalEntry);
    return SDL_GL_GetProcAddress(name);
}

} // namespace Nimbo::Platform
