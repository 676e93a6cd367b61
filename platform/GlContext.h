#pragma once
// The OpenGL 1.x compatibility context on the game window, in place of WGL: create, make current, present,
// swap interval and extension entry points fetched by name. The real one sits on SDL2.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo::Platform {

// Readies OpenGL for windows made later: video up and the driver's library loaded, which is most of the cost of
// the first OpenGL window. False when the driver cannot load. Each success is undone by one UnloadGlDriver.
bool LoadGlDriver();
void UnloadGlDriver();

class IGlContext
{
public:
    virtual ~IGlContext() = default;

    // Creates the context on the window (the window service's id) and makes it current on this thread.
    virtual bool Create(std::uint32_t window) = 0;
    virtual void Destroy() = 0;
    virtual bool MakeCurrent() = 0;
    virtual void ReleaseCurrent() = 0;
    // True when any OpenGL context is current on the calling thread.
    virtual bool HasCurrentContext() const = 0;
    virtual void SwapBuffers() = 0;
    // Presents the back buffer and leaves it as it is, so that PresentAgain can show the same frame once more
    // without drawing. False when the context cannot promise that: it then presents by swapping, as SwapBuffers.
    virtual bool SwapBuffersKeeping()
    {
        SwapBuffers();
        return false;
    }
    // Shows the frame that SwapBuffersKeeping left in the back buffer once more; false when there is none (a
    // swap since, or the window changed size). Whoever draws into the back buffer in between must not ask.
    virtual bool PresentAgain() { return false; }
    virtual bool SetSwapInterval(int interval) = 0;
    virtual int GetSwapInterval() const = 0;
    // The entry point of a core or extension function; empty when the driver does not offer it.
    virtual void* GetProcAddress(const char* name) = 0;
    // Why the last failed call failed, for the log.
    virtual std::string LastError() const = 0;
};

class SdlGlContext : public IGlContext
{
public:
    SdlGlContext() = default;
    ~SdlGlContext() override;
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    bool Create(std::uint32_t window) override;
    void Destroy() override;
    bool MakeCurrent() override;
    void ReleaseCurrent() override;
    bool HasCurrentContext() const override;
    void SwapBuffers() override;
    bool SwapBuffersKeeping() override;
    bool PresentAgain() override;
    bool SetSwapInterval(int interval) override;
    int GetSwapInterval() const override;
    void* GetProcAddress(const char* name) override;
    std::string LastError() const override { return lastError_; }

private:
    // Copies the whole back buffer to the window and leaves it unchanged; false without the driver's copy.
    bool CopyBackBuffer();

    // The window, found again by its id at each use: a window destroyed before the context leaves no dangling
    // pointer behind (the game closes its window before the renderer shuts down).
    void* Window() const;

    std::uint32_t windowId_ = 0;
    void* context_ = nullptr;
    std::string lastError_;
    // The driver's copy of the back buffer to the window, looked up once per context.
    bool copyLookedUp_ = false;
    void* copySubBuffer_ = nullptr;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
    // The back buffer holds the last presented frame at this drawable size.
    bool kept_ = false;
    int keptWidth_ = 0;
    int keptHeight_ = 0;
};

// Records what the renderer asks of its context; no OpenGL call can be made through it.
class FakeGlContext : public IGlContext
{
public:
    bool Create(std::uint32_t window) override
    {
        calls.push_back("Create");
        this->window = window;
        current = createSucceeds;
        return createSucceeds;
    }
    void Destroy() override
    {
        calls.push_back("Destroy");
        current = false;
    }
    bool MakeCurrent() override
    {
        calls.push_back("MakeCurrent");
        current = true;
        return true;
    }
    void ReleaseCurrent() override
    {
        calls.push_back("ReleaseCurrent");
        current = false;
    }
    bool HasCurrentContext() const override { return current; }
    void SwapBuffers() override { calls.push_back("SwapBuffers"); }
    bool SetSwapInterval(int interval) override
    {
        calls.push_back("SetSwapInterval");
        if (!swapIntervalWorks)
            return false;
        swapInterval = interval;
        return true;
    }
    int GetSwapInterval() const override { return swapInterval; }
    void* GetProcAddress(const char* name) override
    {
        asked.push_back(name);
        auto it = procs.find(name);
        return it == procs.end() ? nullptr : it->second;
    }
    std::string LastError() const override { return "fake"; }

    std::uint32_t window = 0;
    bool createSucceeds = true;
    bool current = false;
    bool swapIntervalWorks = true;
    int swapInterval = 0;
    std::map<std::string, void*> procs;
    std::vector<std::string> asked;
    std::vector<std::string> calls;
};

} // namespace Nimbo::Platform
