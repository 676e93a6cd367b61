/*
 * Handles the clicks and keys of the quit question. A confirmed quit is queued on the
 * application's command list instead of being run from the click handler, while Escape goes
 * through the menu manager.
 */
#include "menus/MenuExitDialog.h"

#include "app/Application.h"
#include "engine/core/CommandManager.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuExitDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                           const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuExitDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuExitDialog::ConfirmQuit()
{
    auto app = GetApplication();
    auto commands = app ? app->GetCommandList() : nullptr;
    // Without an application or a command list nothing is queued, so the click has no effect.
    if (!commands)
        return;
    // Not at once: the click is still being handled inside this dialog.
    std::weak_ptr<TApplication> weakApp = app;
    // The command holds a weak pointer, so a waiting quit neither keeps the application alive nor
    // touches it once it is gone.
    commands->Add(
        [weakApp] {
            if (auto locked = weakApp.lock())
                locked->Quit();
        },
        0.0f, 0.0f);
}

void TMenuExitDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    // The dialog stays open: the game ends at the next command step.
    if (button && button->GetName() == "YesButton")
        ConfirmQuit();
}

void TMenuExitDialog::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code == 27 && manager && manager->IsEscapeKeyEnabled())
        manager->ShowDialog(ID_BACK);
}
