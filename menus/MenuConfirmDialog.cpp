/*
 * Turns a button click or the Escape key into a yes or a no and runs the callback stored for it.
 * Both inputs meet in Answer, which copies the callback, asks the manager to close the dialog and
 * then calls the copy.
 */
#include "menus/MenuConfirmDialog.h"

#include "app/Application.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuConfirmDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                              const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuConfirmDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuConfirmDialog::Answer(const std::function<void()>& callback)
{
    // A copy: the callback may open another dialog or switch screens, which releases this one.
    std::function<void()> run = callback;
    auto app = GetApplication();
    // ID_BACK goes out before the callback runs, so a dialog opened by the callback is not the one
    // that gets closed.
    if (auto manager = app ? app->GetMenuManager() : nullptr)
        manager->ShowDialog(ID_BACK);
    if (run)
        run();
}

void TMenuConfirmDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    if (button->GetName() == "YesButton")
        Answer(m_onYes);
    else if (button->GetName() == "NoButton")
        Answer(m_onNo);
}

void TMenuConfirmDialog::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code == 27 && manager && manager->IsEscapeKeyEnabled())
        Answer(m_onNo);
}
