/*
 * Runs the pause menu and keeps the application's mute count balanced. Creation raises the count
 * and sets a flag; removal from the widget manager or destruction, whichever comes first, lowers
 * it again through that flag. Retry requests go to the application's current game, which is looked
 * up anew each time and may be absent.
 */
#include "menus/MenuInGame.h"

#include "Common/IGame.h"
#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

namespace {
constexpr int kEscapeKey = 27;
}

std::shared_ptr<TMenuBase> TMenuInGame::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                       const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuInGame>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuInGame::~TMenuInGame()
{
    ReleaseMute();
}

bool TMenuInGame::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                         const std::string& layoutPath)
{
    if (!TMenuBase::Create(self, app, layoutPath))
        return false;
    // Muting comes after the base creation has succeeded, so a menu that failed to create holds no
    // mute and its destructor has nothing to give back.
    if (app) {
        app->Mute(true);
        m_muted = true;
    }
    return true;
}

void TMenuInGame::ReleaseMute()
{
    if (!m_muted)
        return;
    // Cleared before the unmute, so the destructor's later call finds nothing left to release.
    m_muted = false;
    // A menu that outlives the application has nobody left to unmute.
    if (auto app = GetApplication())
        app->Unmute(true);
}

void TMenuInGame::Load()
{
    TMenuBase::Load();
    auto retry = FindButtonByName("RetryButton");
    if (!retry)
        return;
    auto app = GetApplication();
    auto game = app ? app->GetCurrentGame() : nullptr;
    // Decided once per load: a change in the game's answer while the menu is open does not reach
    // the button.
    retry->SetEnabled(game && game->CanRetry());
}

void TMenuInGame::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnRemovedFromManager(manager);
    if (manager)
        ReleaseMute();
}

void TMenuInGame::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button || button->GetName() != "RetryButton")
        return;
    auto app = GetApplication();
    if (auto game = app ? app->GetCurrentGame() : nullptr)
        game->Retry();
}

void TMenuInGame::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code == kEscapeKey && manager && manager->IsEscapeKeyEnabled())
        manager->ShowDialog(ID_BACK);
}
