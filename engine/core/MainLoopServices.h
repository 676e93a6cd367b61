#pragma once
// What the main loop asks of the platform object's other services: configuration, OS services, renderer, zoom,
// input, cursor and sound. The platform object answers through its services; tests answer with a fake.

#include "engine/core/IApplication.h"
#include "platform/WinDefs.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

class OsData;

class MainLoopServices
{
public:
    virtual ~MainLoopServices() = default;

    virtual std::shared_ptr<IApplication> GetApplication() = 0;

    // Configuration; all of it does nothing without a configuration service.
    virtual bool HasConfiguration() = 0;
    virtual bool GetConfigInt(const std::string& key, int& value) = 0;
    virtual void SetConfigInt(const std::string& key, int value) = 0;
    virtual void SaveConfig() = 0;

    // OS services.
    virtual std::uint32_t GetTickMs() = 0;
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
    virtual void SetOwnerWindow(std::uint32_t window) = 0;
    virtual void SleepMs(unsigned ms) = 0;
    // The OS message box captioned "2D Game Message".
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;

    // Renderer; all of it does nothing without a renderer.
    virtual bool HasRenderer() = 0;
    virtual bool RendererInit(OsData& data, int width, int height) = 0;
    // Before the window is first shown, after a successful RendererInit.
    virtual void RendererPrepareFirstFrame() {}
    virtual void RendererSetVSync(bool on) = 0;
    virtual void RendererSetViewport(int x, int y, int width, int height) = 0;
    virtual void RendererSetFullScreen(bool fullScreen, int width, int height) = 0;
    virtual bool RendererIsFullScreen() = 0;
    virtual void RendererResetDevice() = 0;
    // 0 for the Direct3D kind.
    virtual int RendererBackendKind() = 0;

    // Zoom manager.
    virtual void ZoomSetVirtualSize(int width, int height) = 0;
    virtual void ZoomGetVirtualSize(int& width, int& height) = 0;
    virtual void ZoomSetViewCenter(float x, float y) = 0;
    virtual void ZoomSetZoom(float zoom) = 0;
    virtual void ZoomSetWindowSize(int width, int height, bool fit) = 0;
    virtual void ZoomInit() = 0;
    virtual void ZoomRecompute() = 0;
    // A zoom input listener over the zoom manager, added to the input manager.
    virtual void AddZoomInputListener() = 0;

    // Input manager.
    virtual bool InputHandleWindowMessage(Win::UINT message, Win::LPARAM lParam, Win::WPARAM wParam,
                                          std::uint32_t window) = 0;
    virtual void InputPoll() = 0;
    virtual void InputResetState() = 0;
    virtual void InputEndSuspend() = 0;

    virtual void CursorTick(float seconds) = 0;
    virtual void SoundInit() = 0;
    // The top screen passes through the other activation state and back, so it redraws.
    virtual void RefreshTopScreen() = 0;
};

} // namespace Nimbo
