/*
 * Creates the credits screen and the sequel dialog, returning an empty pointer when Create fails.
 * The one click handled in code is the dialog's RateButton, which sets a flag on the main loop and
 * then closes the dialog.
 */
#include "menus/MenuCredits.h"

#include "app/Application.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuCredits::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                        const std::string& layoutPath)
{
    // Create takes the screen's own shared pointer, so a shared_ptr must own the object before the
    // call.
    auto screen = std::make_shared<TMenuCredits>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

std::shared_ptr<TMenuBase> TMenuWantSequelDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                                 const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuWantSequelDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuWantSequelDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button || button->GetName() != "RateButton")
        return;
    // Flag and close are independent: without a main loop the dialog still closes.
    if (auto loop = Nimbo::System::GetMainLoop())
        loop->SetSequelFlag();
    auto app = GetApplication();
    if (auto manager = app ? app->GetMenuManager() : nullptr)
        manager->ShowDialog(ID_BACK);
}
