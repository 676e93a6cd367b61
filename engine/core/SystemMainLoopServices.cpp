/*
 * Forwards the main loop's requests to whatever service the System instance holds at that moment.
 * The methods look their service up afresh through System's getters and hold it just for the
 * length of the call; a missing service turns the call into a no-op, or into an answer of 0,
 * false, null or -1. The state kept here between calls is the virtual size last set and the zoom
 * listener once it is added. CreateSystemMainLoop joins this object with a window service and the
 * single-instance claim into a WinMainLoop.
 */
#include "engine/core/SystemMainLoopServices.h"

#include "Renderer/Renderer.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/IConfiguration.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/OSServices.h"
#include "engine/core/System.h"
#include "engine/core/WinMainLoop.h"
#include "engine/core/WinSystem.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/Win32InputManager.h"
#include "engine/ui/ZoomManager.h"
#include "platform/SdlWindowService.h"
#include "platform/UnixSingleInstance.h"

namespace Nimbo {

std::shared_ptr<IApplication> SystemMainLoopServices::GetApplication()
{
    return System::GetApplication();
}

// System::Run creates the configuration only after it found an application-data folder, so false
// is an ordinary state in which the program runs on its defaults.
bool SystemMainLoopServices::HasConfiguration()
{
    return System::GetConfiguration() != nullptr;
}

bool SystemMainLoopServices::GetConfigInt(const std::string& key, int& value)
{
    auto config = System::GetConfiguration();
    // The caller's value goes in as the third argument too, so it must be set before the call;
    // with no configuration it stays as it was and the answer is false.
    return config && config->GetInt(key, value, value);
}

void SystemMainLoopServices::SetConfigInt(const std::string& key, int value)
{
    if (auto config = System::GetConfiguration())
        config->SetInt(key, value);
}

void SystemMainLoopServices::SaveConfig()
{
    auto config = System::GetConfiguration();
    // A failed save ends in the log and is not reported to the caller. The level is written
    // Nimbo::LogWarning because plain LogWarning would name this class's own method here.
    if (config && !config->Save())
        NIMBO_LOG(Nimbo::LogWarning, "the window settings could not be saved");
}

std::uint32_t SystemMainLoopServices::GetTickMs()
{
    auto os = System::GetOSServices();
    // Without OS services each reading is 0, so the time between two readings is 0 as well.
    return os ? os->GetTickMs() : 0;
}

int SystemMainLoopServices::GetScreenWidth()
{
    auto os = System::GetOSServices();
    // 0 means that no size is known, for the height below too; check for it before dividing.
    return os ? os->GetScreenWidth() : 0;
}

int SystemMainLoopServices::GetScreenHeight()
{
    auto os = System::GetOSServices();
    return os ? os->GetScreenHeight() : 0;
}

void SystemMainLoopServices::SetOwnerWindow(std::uint32_t window)
{
    // Message boxes and the clipboard find their owner through SDL themselves; the input manager needs the
    // window to tell the game's messages from others.
    if (auto input = std::dynamic_pointer_cast<Win32InputManager>(System::GetInputManager()))
        input->SetGameWindow(window);
}

// zoomListener_ doubles as the mark that the listener was added: a second call adds nothing, while
// a call made before both managers exist leaves it empty and can be repeated.
void SystemMainLoopServices::AddZoomInputListener()
{
    auto input = System::GetInputManager();
    auto zoom = System::GetZoomManager();
    if (!input || !zoom || zoomListener_)
        return;
    // The listener gets a bare pointer, so it relies on the zoom manager outliving its use;
    // System::ReleaseServices drops the main loop and the input manager before the zoom manager.
    zoomListener_ = std::make_shared<WinZoomInputListener>(zoom.get());
    input->AddListener(zoomListener_);
}

bool SystemMainLoopServices::InputHandleWindowMessage(Win::UINT message, Win::LPARAM lParam, Win::WPARAM wParam,
                                                      std::uint32_t window)
{
    // Raw messages need a Win32InputManager; for another kind the cast gives null and the message
    // counts as not handled. Note that lParam comes before wParam, the reverse of the usual Win32
    // order.
    auto input = std::dynamic_pointer_cast<Win32InputManager>(System::GetInputManager());
    return input && input->HandleWindowMessage(message, lParam, wParam, window);
}

void SystemMainLoopServices::InputPoll()
{
    if (auto input = System::GetInputManager())
        input->Poll();
}

void SystemMainLoopServices::InputResetState()
{
    if (auto input = System::GetInputManager())
        input->ResetState();
}

void SystemMainLoopServices::InputEndSuspend()
{
    if (auto input = System::GetInputManager())
        input->EndSuspend();
}

void SystemMainLoopServices::CursorTick(float seconds)
{
    if (auto cursors = System::GetCursorManager())
        cursors->Tick(seconds);
}

void SystemMainLoopServices::SoundInit()
{
    // The result only says whether the output opened; the game runs silent without it.
    if (auto sound = System::GetSoundManager())
        sound->Initialize();
}

void SystemMainLoopServices::SleepMs(unsigned ms)
{
    if (auto os = System::GetOSServices())
        os->SleepMs(ms);
}

void SystemMainLoopServices::ShowMessage(const std::string& text)
{
    if (auto os = System::GetOSServices())
        os->ShowMessage(text);
}

void SystemMainLoopServices::LogWarning(const std::string& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    NIMBO_LOG(Nimbo::LogWarning, "%s", text.c_str());
}

bool SystemMainLoopServices::HasRenderer()
{
    return System::GetRenderer() != nullptr;
}

bool SystemMainLoopServices::RendererInit(OsData& data, int width, int height)
{
    // The platform object falls back along the renderer chain when a back end cannot start.
    if (auto* system = dynamic_cast<WinSystem*>(System::Instance()))
        return system->InitRenderer(&data, width, height);
    // Reached when the instance is not a WinSystem or does not exist (casting a null pointer gives
    // null): the current renderer gets one try, with no fallback.
    auto renderer = System::GetRenderer();
    return renderer && renderer->Init(&data, width, height);
}

void SystemMainLoopServices::RendererPrepareFirstFrame()
{
    if (auto renderer = System::GetRenderer())
        renderer->PrepareFirstFrame();
}

void SystemMainLoopServices::RendererSetVSync(bool on)
{
    if (auto renderer = System::GetRenderer())
        renderer->SetVSync(on);
}

void SystemMainLoopServices::RendererSetViewport(int x, int y, int width, int height)
{
    if (auto renderer = System::GetRenderer())
        renderer->SetViewport(x, y, width, height);
}

void SystemMainLoopServices::RendererSetFullScreen(bool fullScreen, int width, int height)
{
    if (auto renderer = System::GetRenderer())
        renderer->SetFullScreen(fullScreen, width, height);
}

bool SystemMainLoopServices::RendererIsFullScreen()
{
    auto renderer = System::GetRenderer();
    return renderer && renderer->IsFullScreen();
}

void SystemMainLoopServices::RendererResetDevice()
{
    if (auto renderer = System::GetRenderer())
        renderer->ResetDevice();
}

int SystemMainLoopServices::RendererBackendKind()
{
    auto renderer = System::GetRenderer();
    return renderer ? renderer->GetBackendKind() : -1;
}

void SystemMainLoopServices::ZoomSetVirtualSize(int width, int height)
{
    // Remembered before the manager is looked up, so the size is kept even while no zoom manager
    // exists.
    virtualWidth_ = width;
    virtualHeight_ = height;
    if (auto zoom = System::GetZoomManager())
        zoom->SetVirtualSize(width, height);
}

void SystemMainLoopServices::ZoomSetViewCenter(float x, float y)
{
    if (auto zoom = System::GetZoomManager())
        zoom->SetViewCenter(x, y);
}

void SystemMainLoopServices::ZoomSetZoom(float value)
{
    if (auto zoom = System::GetZoomManager())
        zoom->SetZoom(value);
}

void SystemMainLoopServices::ZoomSetWindowSize(int width, int height, bool expandToWindow)
{
    if (auto zoom = System::GetZoomManager())
        zoom->SetWindowSize(width, height, expandToWindow);
}

void SystemMainLoopServices::ZoomInit()
{
    if (auto zoom = System::GetZoomManager())
        zoom->Init();
}

void SystemMainLoopServices::ZoomRecompute()
{
    if (auto zoom = System::GetZoomManager())
        zoom->Recompute();
}

void SystemMainLoopServices::ZoomGetVirtualSize(int& width, int& height)
{
    // Answers from the copy ZoomSetVirtualSize made, 1024 by 768 before its first call; a size
    // given to the zoom manager directly does not show here.
    width = virtualWidth_;
    height = virtualHeight_;
}

std::shared_ptr<IMainLoop> CreateSystemMainLoop(std::shared_ptr<Platform::IWindowService> windows)
{
    if (!windows)
        windows = std::make_shared<Platform::SdlWindowService>();
    // Each loop gets a services object of its own, and with it its own virtual size and zoom
    // listener.
    return std::make_shared<WinMainLoop>(std::make_shared<SystemMainLoopServices>(), std::move(windows),
                                         std::make_shared<Platform::UnixSingleInstance>());
}

} // namespace Nimbo
