#include "menus/MenuSummaryDialog.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/Application.h"

std::shared_ptr<TMenuBase> TMenuSummaryDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                              const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuSummaryDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuSummaryDialog::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    auto app = GetApplication();
    auto game = app ? app->GetCurrentGame() : nullptr;
    auto screen = game ? game->GetGameScreen() : nullptr;
    // A game screen that takes input is updated by the widget tree itself: it must not advance twice.
    if (screen && screen->IsInputDisabled())
        screen->Update(frameTime);
}
