#include "menus/MenuSkipTutorialDialog.h"

#include "Common/Tutorial.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/core/OSFunctions.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuSkipTutorialDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                                   const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuSkipTutorialDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuSkipTutorialDialog::SetTutorial(const std::string& id, const std::shared_ptr<TTutorial>& tutorial)
{
    m_tutorialId = id;
    m_tutorial = tutorial;
}

void TMenuSkipTutorialDialog::SetAllTutorials(const std::shared_ptr<TTutorial>& tutorial)
{
    m_tutorialId.clear();
    m_tutorial = tutorial;
}

void TMenuSkipTutorialDialog::Close()
{
    auto app = GetApplication();
    if (auto manager = app ? app->GetMenuManager() : nullptr)
        manager->ShowDialog(ID_BACK);
}

void TMenuSkipTutorialDialog::Answer(bool skip)
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
    auto profile = current ? current->AsGameProfile() : nullptr;
    // Kept across the close: the manager may release this dialog while it is removed.
    auto keep = LockSelf();
    Close();
    if (profile) {
        if (m_tutorialId.empty())
            profile->SetTutorialAll(skip, true);
        else
            profile->SetTutorialState(m_tutorialId, skip, true);
    }
    if (skip) {
        if (m_tutorial && m_tutorial->IsRunning())
            m_tutorial->Skip();
    } else if (m_onClose) {
        std::function<void()> onClose = m_onClose;
        onClose();
    }
    Nimbo::ReportEvent("SKIP_TUTORIAL_DIALOG", skip ? "skip=1" : "skip=0");
}

void TMenuSkipTutorialDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    if (button->GetName() == "YesButton")
        Answer(false);
    else if (button->GetName() == "NoButton")
        Answer(true);
}

void TMenuSkipTutorialDialog::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code == 27 && manager && manager->IsEscapeKeyEnabled())
        manager->ShowDialog(ID_BACK);
}
