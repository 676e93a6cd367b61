#pragma once
// The main loop's view of the platform object: each call goes to the service the platform object holds, and
// does nothing (or answers its default) while that service does not exist.

#include "engine/core/IMainLoop.h"
#include "engine/core/MainLoopServices.h"

#include <memory>

namespace Nimbo {

class InputListenerInterface;

class SystemMainLoopServices : public MainLoopServices
{
public:
    std::shared_ptr<IApplication> GetApplication() override;

    bool HasConfiguration() override;
    bool GetConfigInt(const std::string& key, int& value) override;
    void SetConfigInt(const std::string& key, int value) override;
    void SaveConfig() override;

    std::uint32_t GetTickMs() override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    void SetOwnerWindow(std::uint32_t window) override;
    void SleepMs(unsigned ms) override;
    void ShowMessage(const std::string& text) override;
    void LogWarning(const std::string& text) override;

    bool HasRenderer() override;
    bool RendererInit(OsData& data, int width, int height) override;
    void RendererSetVSync(bool on) override;
    void RendererSetViewport(int x, int y, int width, int height) override;
    void RendererSetFullScreen(bool fullScreen, int width, int height) override;
    bool RendererIsFullScreen() override;
    void RendererResetDevice() override;
    void RendererPrepareFirstFrame() override;
    int RendererBackendKind() override;

    void ZoomSetVirtualSize(int width, int height) override;
    void ZoomGetVirtualSize(int& width, int& height) override;
    void ZoomSetViewCenter(float x, float y) override;
    void ZoomSetZoom(float zoom) override;
    void ZoomSetWindowSize(int width, int height, bool expandToWindow) override;
    void ZoomInit() override;
    void ZoomRecompute() override;
    void AddZoomInputListener() override;

    bool InputHandleWindowMessage(Win::UINT message, Win::LPARAM lParam, Win::WPARAM wParam,
                                  std::uint32_t window) override;
    void InputPoll() override;
    void InputResetState() override;
    void InputEndSuspend() override;
    void CursorTick(float seconds) override;
    void SoundInit() override;
    void RefreshTopScreen() override {}

private:
    std::shared_ptr<InputListenerInterface> zoomListener_;
    int virtualWidth_ = 1024, virtualHeight_ = 768;
};

namespace Platform {
class IWindowService;
}

// The main loop the platform object runs: an SDL window (through `windows`, a new service when empty) and the
// per-user single-instance claim.
std::shared_ptr<IMainLoop> CreateSystemMainLoop(std::shared_ptr<Platform::IWindowService> windows = {});

} // namespace Nimbo
