#include "menus/MenuSignInDialog.h"

#include "app/Application.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuSignInDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                             const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuSignInDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuSignInDialog::~TMenuSignInDialog()
{
    m_onSignedIn = nullptr;
    m_onFailed = nullptr;
}

bool TMenuSignInDialog::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                               const std::string& layoutPath)
{
    return TMenuBase::Create(self, app, layoutPath);
}

void TMenuSignInDialog::Load()
{
    TMenuBase::Load();
    RequestSignIn();
}

void TMenuSignInDialog::RequestSignIn()
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    std::weak_ptr<WidgetContainer> weak = LockSelf();
    std::weak_ptr<Nimbo::TCommandManager> commands = app ? app->GetCommandList() : nullptr;
    // The answer is taken at the application's next update, never inside the request: a service that answers at
    // once would otherwise start the next request from within this one, without end.
    auto answer = [weak, commands](bool success, const std::shared_ptr<TProfile>& profile) {
        auto list = commands.lock();
        if (!list)
            return;
        list->Add(
            [weak, success, profile] {
                if (auto self = std::dynamic_pointer_cast<TMenuSignInDialog>(weak.lock()))
                    self->OnSignInResult(success, profile);
            },
            0.0f, 0.0f);
    };
    if (profiles && !commands.expired() && profiles->SignIn(answer))
        return;
    ShowFailure();
}

void TMenuSignInDialog::OnSignInResult(bool success, const std::shared_ptr<TProfile>& /*profile*/)
{
    if (m_closed)
        return;
    auto keep = LockSelf();
    if (success) {
        Close();
        if (m_onSignedIn) {
            auto onSignedIn = std::move(m_onSignedIn);
            m_onSignedIn = nullptr;
            onSignedIn();
        }
        return;
    }
    if (++m_failedAnswers >= kMaxFailedAnswers) {
        NIMBO_LOG(Nimbo::LogWarning, "sign-in failed %d times in a row; the dialog stops asking", m_failedAnswers);
        ShowFailure();
        return;
    }
    RequestSignIn();
}

void TMenuSignInDialog::ShowFailure()
{
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto failed = root ? root->FindChild("FailedDialog") : nullptr;
    if (!failed) {
        GiveUp();
        return;
    }
    failed->SetShown(true);
    if (auto normal = root->FindChild("Dialog"))
        normal->SetShown(false);
}

bool TMenuSignInDialog::Close()
{
    if (m_closed)
        return false;
    m_closed = true;
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (manager)
        manager->ShowDialog(ID_BACK);
    return true;
}

void TMenuSignInDialog::GiveUp()
{
    auto keep = LockSelf();
    if (!Close())
        return;
    if (m_onFailed) {
        auto onFailed = std::move(m_onFailed);
        m_onFailed = nullptr;
        onFailed();
    }
}

void TMenuSignInDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (button && button->GetName() == "OkButton")
        GiveUp();
}

void TMenuSignInDialog::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code != 27 || !manager || !manager->IsEscapeKeyEnabled())
        return;
    auto ok = FindButtonByName("OkButton");
    if (ok && ok->IsShown())
        GiveUp();
}
