#pragma once
// The application as the platform object and the main loop see it. The engine's application base implements
// it; a game derives from that base.

#include <memory>
#include <string>

namespace Nimbo {

class IZoomManager;

// The window icon: a path to an ".ico" file when the path is set, else a resource number.
struct IconResource
{
    int number = 101;
    std::string path;
};

class IApplication
{
public:
    virtual ~IApplication() = default;

    virtual bool ParseArguments(int argc, char** argv) = 0;
    virtual void PrepareData() = 0;
    // May throw when the renderer cannot give it what it needs; the main loop reports that and ends the run.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // One frame of time; returns the frame time in seconds.
    virtual float Update() = 0;
    virtual void Draw() = 0;
    virtual void Quit() = 0;
    virtual void OnWindowClose() = 0;
    virtual void RequestClose() = 0;
    // Once a second from the window's timer.
    virtual void OnSecondTimer() = 0;
    virtual bool IsQuitting() = 0;
    virtual bool WantsFullScreen() = 0;
    virtual bool IsActive() = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetMinimized(bool minimised) = 0;
    virtual bool IsRunning() = 0;
    virtual bool AllowsScreenSaver() = 0;
    // Whether display power changes suspend the loop.
    virtual bool WantsPowerNotices() = 0;
    virtual bool IsMouseInputIgnored() = 0;
    virtual bool AllowsInstanceNotify() = 0;
    virtual std::wstring GetTitle() = 0;
    virtual std::wstring GetText(const std::string& key) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Display-mode hook: told whether the window is now full screen.
    virtual void CallUserHook(bool fullScreen) = 0;
    virtual void SetToggleEnabled(bool enabled) = 0;
    virtual void SetWindowedAllowed(bool allowed) = 0;
    virtual void SetFullScreenToggled(bool toggled) = 0;
    virtual bool ActivatesOnShow() = 0;
    virtual void SetAppFlag(bool flag) = 0;
    virtual bool GetAppFlag() = 0;
    virtual bool IsLoadingNow() = 0;
    virtual std::string GetCompanyName() = 0;
    virtual std::string GetProductName() = 0;
    virtual std::string GetCodeName() = 0;
    virtual std::string GetDistributorProductId() = 0;
    virtual void ReleaseHiddenScreenGroups() = 0;
    virtual bool IsReleasingGroups() = 0;
    virtual bool UsesBackBuffer() = 0;
    virtual bool StartsFullScreen() = 0;
    virtual IconResource GetIconResource() = 0;
    virtual std::shared_ptr<IZoomManager> CreateZoomManager() = 0;
};

} // namespace Nimbo
