/*
 * Keeps a stack of screens and changes it through queued closures, so a request made in the middle
 * of an event does not alter the stack under its caller. UpdateScreens runs the closures; the Do
 * methods change the list and then call ActivateTopScreen, which loads, shows and focuses the top
 * once the queue is empty. The loading screen uses the same stack when PushesLoadingScreen allows
 * it: OnLoadStart queues it, the loader's flag reports the end, and UpdateScreens takes it off,
 * which activates the screen below.
 */
#include "engine/ui/ScreenManager.h"

#include "engine/content/ResInstance.h"
#include "engine/core/Log.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"

#include <exception>

namespace Nimbo {

ScreenManager::ScreenManager() = default;

ScreenManager::~ScreenManager() = default;

bool ScreenManager::Init()
{
    m_releasing = false;
    m_loadDone = false;
    m_firstLoad = true;
    m_loaderFinished.exchange(0);
    return true;
}

void ScreenManager::Shutdown()
{
    // Requests still queued would bring screens back after the stack is gone.
    m_pending.clear();
    auto manager = GetWidgetManager();
    for (const auto& screen : m_screens) {
        if (manager && screen)
            manager->RemoveWidget(screen.get());
    }
    m_screens.clear();
    m_keptGroups.clear();
}

void ScreenManager::Queue(std::function<void()> call)
{
    m_pending.push_back(std::move(call));
}

void ScreenManager::PushScreen(const std::shared_ptr<Widget>& screen, bool removePrevious)
{
    if (!screen) {
        NIMBO_LOG(LogWarning, "an empty screen cannot be pushed");
        return;
    }
    // The closure holds a shared pointer, so the screen stays alive until the request runs even if
    // the caller drops its own.
    Queue([this, screen, removePrevious] { DoPushScreen(screen, removePrevious); });
}

void ScreenManager::RemoveScreen(Widget* screen)
{
    // Captures a raw pointer: the queue does not keep this screen alive, so its owner must until
    // the request has run.
    Queue([this, screen] { DoRemoveScreen(screen); });
}

void ScreenManager::PopScreen()
{
    Queue([this] { DoPopScreen(); });
}

void ScreenManager::PopToBottom()
{
    Queue([this] { DoPopToBottom(); });
}

void ScreenManager::ReplaceScreen(Widget* oldScreen, const std::shared_ptr<Widget>& newScreen)
{
    // The order matters: the old screen leaves the list before the new one lands on top. An empty
    // new screen is refused by PushScreen, which leaves just the removal queued.
    RemoveScreen(oldScreen);
    PushScreen(newScreen, true);
}

std::shared_ptr<Widget> ScreenManager::GetTopScreen() const
{
    return m_screens.empty() ? std::shared_ptr<Widget>() : m_screens.back();
}

bool ScreenManager::OnLoadStart(int /*total*/)
{
    // One loading screen serves overlapping starts: a second call finds it and returns true
    // without pushing again. False means that none could be created.
    if (!m_loadingScreen) {
        m_loadingScreen = BeginLoadingScreen(m_firstLoad);
        if (!m_loadingScreen)
            return false;
        if (PushesLoadingScreen())
            PushScreen(m_loadingScreen, false);
    }
    return true;
}

void ScreenManager::NotifyLoadFinished()
{
    m_loaderFinished.exchange(1);
}

void ScreenManager::OnLoadFinished()
{
    m_loaderFinished.exchange(0);
    if (m_firstLoad || !PushesLoadingScreen())
        EndLoadingScreen();
    m_loadDone = true;
}

void ScreenManager::RedrawLoadingScreen()
{
    if (m_loadingScreen)
        m_loadingScreen->MarkDirty();
}

void ScreenManager::UpdateScreens(float /*frameTime*/)
{
    // A request is taken off the list before it runs, because ActivateTopScreen tests whether the
    // list is empty. With three requests queued, the first sees two left and the second one, so
    // both skip activation; the third sees none and activates. Requests added by a running call
    // are handled in this same loop.
    while (!m_pending.empty()) {
        std::function<void()> call = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            if (call)
                call();
        } catch (const std::exception& error) {
            NIMBO_LOG(LogError, "screen change failed: %s", error.what());
        } catch (...) {
            NIMBO_LOG(LogError, "screen change failed");
        }
    }
    // Tested after the whole batch, so popping the last screen and pushing another in one frame
    // does not quit.
    if (m_screens.empty()) {
        if (!IsQuitting())
            NIMBO_LOG(LogInfo, "No screen is left open");
        Quit();
    }

    // Swapping 1 for 1 makes this a plain test of the flag; OnLoadFinished sets it back to 0.
    std::int32_t finished = 1;
    if (m_loaderFinished.compare_exchange_strong(finished, 1))
        OnLoadFinished();

    if (m_loadDone) {
        if (m_loadingScreen) {
            // Removed directly instead of queued, so the screen below can be activated in this
            // update. The member is reset afterwards, since it keeps the widget alive during the
            // removal.
            if (PushesLoadingScreen())
                DoRemoveScreen(m_loadingScreen.get());
            m_loadingScreen.reset();
        }
        // Cleared even without a loading screen, so that a later load's screen is not dropped at once.
        m_loadDone = false;
        if (m_firstLoad) {
            m_startupGroups.clear();
            m_firstLoad = false;
        }
    }
}

void ScreenManager::DoPushScreen(const std::shared_ptr<Widget>& screen, bool removePrevious)
{
    if (!m_screens.empty()) {
        const std::shared_ptr<Widget> top = m_screens.back();
        if (top) {
            if (screen != m_loadingScreen)
                top->OnCovered(screen.get());
            // Both branches leave the old top in the list, so a later pop can return to it.
            // Without removePrevious it also stays in the widget tree, hidden and disabled; with
            // it, the widget leaves the tree and ActivateTopScreen adds it back.
            if (!removePrevious) {
                top->SetShown(false);
                top->SetInputDisabled(true);
            } else if (auto manager = GetWidgetManager()) {
                manager->RemoveWidget(top.get());
            }
        }
    }
    m_screens.push_back(screen);
    screen->Resize(0.0f, 0.0f, GetWidth(), GetHeight());
    ActivateTopScreen();
}

void ScreenManager::DoPopScreen()
{
    if (m_screens.empty())
        return;
    const std::shared_ptr<Widget> top = m_screens.back();
    if (top) {
        if (auto manager = GetWidgetManager())
            manager->RemoveWidget(top.get());
        top->ReleaseAllGroups();
        // The handles are already gone by now; what this call adds is clearing the
        // first-activation flag, so the same screen pushed again does not ask for its first-time
        // groups.
        top->ReleaseResourceGroups();
    }
    m_screens.pop_back();
    ActivateTopScreen();
}

void ScreenManager::DoRemoveScreen(Widget* screen)
{
    if (auto manager = GetWidgetManager())
        manager->RemoveWidget(screen);
    // Walking from the end keeps the remaining indices valid after an erase, and a screen listed
    // twice loses both entries.
    for (size_t i = m_screens.size(); i-- > 0;) {
        if (m_screens[i].get() != screen)
            continue;
        const std::shared_ptr<Widget> removed = m_screens[i];
        removed->ReleaseAllGroups();
        m_screens.erase(m_screens.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ActivateTopScreen();
}

void ScreenManager::DoPopToBottom()
{
    auto manager = GetWidgetManager();
    while (m_screens.size() > 1) {
        const std::shared_ptr<Widget> top = m_screens.back();
        if (top) {
            // Another owner may keep the screen alive: it must not stay in the tree.
            if (manager)
                manager->RemoveWidget(top.get());
            top->ReleaseAllGroups();
        }
        m_screens.pop_back();
    }
    ActivateTopScreen();
}

void ScreenManager::ActivateTopScreen()
{
    // Within a batch of requests only the final top is activated.
    if (m_screens.empty() || !m_pending.empty())
        return;
    const std::shared_ptr<Widget> top = m_screens.back();
    if (!top)
        return;
    // Layout and resources come before showing, so a screen whose groups still have to load is not
    // shown until they are ready and the loading screen has gone.
    GetWidgetServices().ApplyScreenLayout(top->GetScreenLayout());
    if (top != m_loadingScreen)
        top->LoadResourceGroups();
    // Loading may have queued the loading screen; the top is activated again once that has come and gone.
    if (!m_pending.empty())
        return;
    top->SetInputDisabled(false);
    top->SetShown(true);
    if (auto manager = GetWidgetManager()) {
        manager->AddWidget(top.get());
        manager->FocusWidget(top.get());
    }
    top->OnBecameTop();
}

// Frees memory in small steps: going up from the bottom, it stops at the first hidden screen that
// gave up a loaded group. If none did, the visible screen gives up its first-time groups.
void ScreenManager::ReleaseHiddenScreenGroups()
{
    if (m_screens.empty())
        return;
    m_releasing = true;
    // Index of the screen the player is on, below a loading screen if there is one. With menu,
    // game and loading screen stacked, it goes from 2 to 1: the menu may lose its groups entirely,
    // the game just its first-time ones.
    size_t last = m_screens.size() - 1;
    if (m_loadingScreen && m_screens[last] == m_loadingScreen && last > 0)
        --last;
    bool stopped = false;
    for (size_t i = 0; i < last; ++i) {
        const auto& screen = m_screens[i];
        if (screen && !screen->IsShown() && screen->ReleaseAllGroups()) {
            stopped = true;
            break;
        }
    }
    if (!stopped && m_screens[last])
        m_screens[last]->ReleaseResourceGroups();
    m_releasing = false;
}

} // namespace Nimbo
