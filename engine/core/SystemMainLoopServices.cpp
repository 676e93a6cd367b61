#include "engine/core/SystemMainLoopServices.h"

#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/IConfiguration.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/OSServices.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"

namespace Nimbo {

namespace {

// The application base as the main loop sees it. The frame update, the draw and the data preparation of the
// base are not there yet; until they are, a pass only keeps the window alive.
class AppBaseBridge : public IApplication
{
public:
    explicit AppBaseBridge(std::shared_ptr<NimboAppBase> app) : app_(std::move(app)) {}

    bool ParseArguments(int argc, char** argv) override { return app_->ParseArguments(argc, argv); }
    void PrepareData() override {}
    bool Init() override { return app_->Init(); }
    void Shutdown() override { app_->Shutdown(); }
    float Update() override { return 0; }
    void Draw() override {}
    void Quit() override { app_->Quit(); }
    void OnWindowClose() override
    {
        app_->RequestExit();
        // Without screens there is nobody to ask the player, so the close takes effect at once.
        if (!app_->GetWidgetManager())
            app_->Quit();
    }
    void RequestClose() override { app_->RequestClose(); }
    void OnSecondTimer() override {}
    bool IsQuitting() override { return app_->IsQuitting(); }
    bool WantsFullScreen() override { return app_->WantsFullScreen(); }
    bool IsActive() override { return app_->IsActive(); }
    void SetActive(bool active) override { app_->SetActive(active); }
    void SetMinimized(bool minimised) override { app_->SetMinimized(minimised); }
    bool IsRunning() override { return app_->IsRunning(); }
    bool AllowsScreenSaver() override { return app_->AllowsScreenSaver(); }
    bool WantsPowerNotices() override { return false; }
    bool IsMouseInputIgnored() override { return app_->IsMouseInputIgnored(); }
    bool AllowsInstanceNotify() override { return app_->AllowsInstanceNotify(); }
    std::wstring GetTitle() override
    {
        std::wstring title;
        app_->GetWindowTitle(title);
        return title.empty() ? app_->GetTitle() : title;
    }
    std::wstring GetText(const std::string& key) override { return Utf8ToWide(key); }
    int GetWidth() override { return app_->GetWidth(); }
    int GetHeight() override { return app_->GetHeight(); }
    void CallUserHook(bool fullScreen) override { app_->CallUserHook(fullScreen); }
    void SetToggleEnabled(bool enabled) override { app_->SetToggleEnabled(enabled); }
    void SetWindowedAllowed(bool allowed) override { app_->SetWindowedAllowed(allowed); }
    void SetFullScreenToggled(bool toggled) override { app_->SetFullScreenToggled(toggled); }
    bool ActivatesOnShow() override { return app_->ActivatesOnShow(); }
    void SetAppFlag(bool flag) override { app_->SetAppFlag(flag); }
    bool GetAppFlag() override { return app_->GetAppFlag(); }
    bool IsLoadingNow() override { return app_->IsLoadingNow(); }
    std::string GetCompanyName() override { return app_->GetCompanyName(); }
    std::string GetProductName() override { return app_->GetProductName(); }
    std::string GetCodeName() override { return app_->GetCodeName(); }
    std::string GetDistributorProductId() override { return app_->GetDistributorProductId(); }
    void ReleaseHiddenScreenGroups() override {}
    bool IsReleasingGroups() override { return false; }
    bool UsesBackBuffer() override { return false; }
    bool StartsFullScreen() override { return app_->StartsFullScreen(); }
    IconResource GetIconResource() override
    {
        IconResource icon;
        icon.number = app_->GetIconResource();
        const GameDescriptor* descriptor = GameRegistry::Current();
        if (descriptor && descriptor->iconPath)
            icon.path = descriptor->iconPath;
        return icon;
    }
    std::shared_ptr<IZoomManager> CreateZoomManager() override { return nullptr; }

private:
    std::shared_ptr<NimboAppBase> app_;
};

} // namespace

std::shared_ptr<IApplication> SystemMainLoopServices::GetApplication()
{
    auto app = System::GetApplication();
    if (!app) {
        bridge_.reset();
        return nullptr;
    }
    if (!bridge_ || bridged_.lock() != app) {
        bridge_ = std::make_shared<AppBaseBridge>(app);
        bridged_ = app;
    }
    return bridge_;
}

bool SystemMainLoopServices::HasConfiguration() { return System::GetConfiguration() != nullptr; }

bool SystemMainLoopServices::GetConfigInt(const std::string& key, int& value)
{
    auto config = System::GetConfiguration();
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
    if (config && !config->Save())
        NIMBO_LOG(Nimbo::LogWarning, "the window settings could not be saved");
}

std::uint32_t SystemMainLoopServices::GetTickMs()
{
    auto os = System::GetOSServices();
    return os ? os->GetTickMs() : 0;
}

int SystemMainLoopServices::GetScreenWidth()
{
    auto os = System::GetOSServices();
    return os ? os->GetScreenWidth() : 0;
}

int SystemMainLoopServices::GetScreenHeight()
{
    auto os = System::GetOSServices();
    return os ? os->GetScreenHeight() : 0;
}

void SystemMainLoopServices::SetOwnerWindow(std::uint32_t /*window*/)
{
    // Message boxes and the clipboard find their owner through SDL themselves.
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

void SystemMainLoopServices::LogWarning(const std::string& text) { NIMBO_LOG(Nimbo::LogWarning, "%s", text.c_str()); }

void SystemMainLoopServices::ZoomSetVirtualSize(int width, int height)
{
    virtualWidth_ = width;
    virtualHeight_ = height;
}

void SystemMainLoopServices::ZoomGetVirtualSize(int& width, int& height)
{
    width = virtualWidth_;
    height = virtualHeight_;
}

} // namespace Nimbo
