// The small dialogs: the difficulty choice, the expert-mode offer and the report of profiles that could not be
// read. Each closes itself before its callbacks run and before it reports an event,
// and holds itself alive across the close (the manager lets go of it there).

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/core/OSFunctions.h"
#include "engine/ui/Button.h"
#include "menus/MenuChooseDifficultyDialog.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuReportProfileCorruptionDialog.h"
#include "menus/MenuTryExpertModeDialog.h"

namespace {

template <class Dialog>
std::shared_ptr<TMenuBase> MakeDialog(const std::shared_ptr<TApplication>& app, const std::string& layoutPath)
{
    auto screen = std::make_shared<Dialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

std::shared_ptr<TMenuManager> MenusOf(const TMenuBase& dialog)
{
    auto app = dialog.GetApplication();
    return app ? app->GetMenuManager() : nullptr;
}

// Closes the top dialog, which is the one asking.
void Close(const TMenuBase& dialog)
{
    if (auto menus = MenusOf(dialog))
        menus->ShowDialog(ID_BACK);
}

void CloseOnEscape(const TMenuBase& dialog, int code)
{
    auto menus = MenusOf(dialog);
    if (code == 27 && menus && menus->IsEscapeKeyEnabled())
        menus->ShowDialog(ID_BACK);
}

std::shared_ptr<TGameProfile> CurrentGameProfile(const TMenuBase& dialog)
{
    auto app = dialog.GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
    return current ? current->AsGameProfile() : nullptr;
}

// A copy runs: the callback may replace the stored one or close what holds it.
void Run(const std::function<void()>& callback)
{
    if (!callback)
        return;
    std::function<void()> copy = callback;
    copy();
}

} // namespace

// The difficulty choice.

std::shared_ptr<TMenuBase> TMenuChooseDifficultyDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                                       const std::string& layoutPath)
{
    return MakeDialog<TMenuChooseDifficultyDialog>(app, layoutPath);
}

void TMenuChooseDifficultyDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    auto profile = CurrentGameProfile(*this);
    if (!button)
        return;
    const bool expert = button->GetName() == "ExpertButton";
    if (!expert && button->GetName() != "NormalButton")
        return;
    auto keep = LockSelf();
    Close(*this);
    if (auto app = GetApplication())
        app->SetExpertMode(expert);
    if (profile)
        profile->SetDifficultySelected(true);
    Nimbo::ReportEvent("CHOOSE_DIFFICULTY", expert ? "expert=1" : "expert=0");
}

void TMenuChooseDifficultyDialog::OnKey(int /*code*/)
{
    // Answered through its buttons only.
}

// The expert-mode offer.

std::shared_ptr<TMenuBase> TMenuTryExpertModeDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                                    const std::string& layoutPath)
{
    return MakeDialog<TMenuTryExpertModeDialog>(app, layoutPath);
}

void TMenuTryExpertModeDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    auto profile = CurrentGameProfile(*this);
    if (!button)
        return;
    const bool raise = button->GetName() == "YesButton";
    if (!raise && button->GetName() != "NoButton")
        return;
    auto keep = LockSelf();
    Close(*this);
    if (raise) {
        if (auto app = GetApplication())
            app->SetExpertMode(true);
    }
    if (profile) {
        profile->SetDifficultySelected(true);
        profile->SetExpertInRowAsked(true);
    }
    Run(m_answer);
    Nimbo::ReportEvent("RAISE_DIFFICULTY", raise ? "raise=1" : "raise=0");
}

void TMenuTryExpertModeDialog::OnKey(int /*code*/)
{
    // Answered through its buttons only.
}

// The report of unreadable profiles.

std::shared_ptr<TMenuBase> TMenuReportProfileCorruptionDialog::CreateInstance(
    const std::shared_ptr<TApplication>& app, const std::string& layoutPath)
{
    return MakeDialog<TMenuReportProfileCorruptionDialog>(app, layoutPath);
}

void TMenuReportProfileCorruptionDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (button && button->GetName() == "OKButton")
        Close(*this);
}

void TMenuReportProfileCorruptionDialog::OnKey(int code)
{
    CloseOnEscape(*this, code);
}
