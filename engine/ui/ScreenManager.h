#pragma once
// The application's stack of screens. Every change asked for during a frame is queued and runs, in request
// order, at the start of the next screen update; only the final top of a batch is activated. The background
// loader's end arrives from its own thread through an atomic flag that the update polls.

#include "engine/core/IApplication.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Widget;
class WidgetManager;
class cResInstance;

class ScreenManager : public IApplication
{
public:
    using GroupHandles = std::vector<std::shared_ptr<cResInstance>>;

    ScreenManager();
    ~ScreenManager() override;

    void Shutdown() override;
    void ReleaseHiddenScreenGroups() override;
    bool IsReleasingGroups() override { return m_releasing; }

    virtual void PushScreen(const std::shared_ptr<Widget>& screen, bool removePrevious);
    virtual void RemoveScreen(Widget* screen);
    virtual void PopScreen();
    virtual void PopToBottom();
    virtual void ReplaceScreen(Widget* oldScreen, const std::shared_ptr<Widget>& newScreen);
    virtual std::shared_ptr<Widget> GetTopScreen() const;
    virtual bool OnLoadStart(int total);
    // The only operation that may run on another thread.
    virtual void NotifyLoadFinished();
    virtual void OnLoadFinished();
    virtual void RedrawLoadingScreen();
    virtual bool HasLoadingScreen() const { return m_loadingScreen != nullptr; }
    virtual std::shared_ptr<WidgetManager> GetWidgetManager() const = 0;
    virtual int GetScreenCount() const { return static_cast<int>(m_screens.size()); }
    // The frame time is for the application's own update; the stack does not read it.
    virtual void UpdateScreens(float frameTime);
    virtual void EndLoadingScreen() = 0;
    virtual std::shared_ptr<Widget> BeginLoadingScreen(bool firstLoad) = 0;
    virtual bool PushesLoadingScreen() const { return true; }
    virtual void GetStartupResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) = 0;
    virtual void GetGameResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) = 0;
    virtual const std::vector<std::shared_ptr<Widget>>& GetScreens() const { return m_screens; }

    bool Init() override;
    GroupHandles& GetKeptGroups() { return m_keptGroups; }
    GroupHandles& GetStartupGroups() { return m_startupGroups; }
    bool IsFirstLoad() const { return m_firstLoad; }
    size_t GetPendingCount() const { return m_pending.size(); }

protected:
    void ActivateTopScreen();
    void DoPushScreen(const std::shared_ptr<Widget>& screen, bool removePrevious);
    void DoPopScreen();
    void DoRemoveScreen(Widget* screen);
    void DoPopToBottom();

private:
    void Queue(std::function<void()> call);

    std::vector<std::shared_ptr<Widget>> m_screens;
    std::list<std::function<void()>> m_pending;
    // Read by the resource loader thread while it waits to allocate.
    std::atomic<bool> m_releasing{false};
    GroupHandles m_keptGroups;
    bool m_firstLoad = true;
    GroupHandles m_startupGroups;
    std::shared_ptr<Widget> m_loadingScreen;
    bool m_loadDone = false;
    std::atomic<std::int32_t> m_loaderFinished{0};
};

} // namespace Nimbo
