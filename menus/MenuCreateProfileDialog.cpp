/*
 * Runs the dialog that turns a typed name into the current profile. Load builds the edit field
 * with this dialog as its listener, and the field joins and leaves the widget manager together
 * with the dialog. While the player types, AcceptText checks the name and switches the Create
 * button and the warning. The button and the Enter key then both end in CreateNamedProfile, which
 * stores and selects the profile before it closes the dialog.
 */
#include "menus/MenuCreateProfileDialog.h"

#include "app/Application.h"
#include "app/Profile.h"
#include "app/ProfileInfo.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditWidget.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "platform/TextCase.h"

namespace {

const wchar_t kBlanks[] = L" \t\r\n";

} // namespace

std::shared_ptr<TMenuBase> TMenuCreateProfileDialog::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                                    const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuCreateProfileDialog>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuCreateProfileDialog::~TMenuCreateProfileDialog()
{
    // The field names this dialog as its listener: it must not outlive the dialog in the manager's list.
    if (m_editField && m_editField->GetParent())
        m_editField->GetParent()->RemoveWidget(m_editField.get());
}

bool TMenuCreateProfileDialog::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                                      const std::string& layoutPath)
{
    const bool created = TMenuBase::Create(self, app, layoutPath);
    // The flag is cleared after the base class has run, so SetMandatory has to be called after
    // Create or its effect is lost.
    m_mandatory = false;
    return created;
}

// Works on either side of Load: before it the button pointer is still empty and Load applies the
// flag, after it the button is disabled here.
void TMenuCreateProfileDialog::SetMandatory()
{
    m_mandatory = true;
    if (m_cancelButton)
        m_cancelButton->SetEnabled(false);
}

void TMenuCreateProfileDialog::Load()
{
    TMenuBase::Load();
    m_createButton = FindButtonByName("CreateButton");
    // Create starts disabled because the field is empty; AcceptText enables it once the name is
    // usable.
    if (m_createButton)
        m_createButton->SetEnabled(false);
    m_cancelButton = FindButtonByName("CancelButton");
    if (m_cancelButton && m_mandatory)
        m_cancelButton->SetEnabled(false);

    m_editField = std::make_shared<Nimbo::EditWidget>(0, this);
    m_editField->BindSelf(m_editField);
    if (auto app = GetApplication()) {
        const int maxLength = app->GetProfileNameMaxLength();
        if (maxLength > 0)
            m_editField->SetMaxLength(maxLength);
    }
    auto place = FindButtonByName("EditButton");
    if (place && place->GetWidget()) {
        const auto& widget = place->GetWidget();
        m_editField->SetFont(widget->GetFont(), nullptr);
        // The position is cut to whole units, 12.7 becoming 12, while width and height are passed
        // on unchanged.
        m_editField->Resize(static_cast<float>(static_cast<int>(widget->GetX())),
                            static_cast<float>(static_cast<int>(widget->GetY())), widget->GetWidth(),
                            widget->GetHeight());
    } else {
        NIMBO_LOG(Nimbo::LogWarning, "%s has no EditButton: the name field has no font and takes no text",
                  GetLayoutPath().c_str());
    }
    // Only the text and the caret are drawn, over the EditButton's pictures.
    m_editField->m_drawBackground = 0;
    m_editField->m_drawOutline = 0;
}

void TMenuCreateProfileDialog::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
    // The manager receives a raw pointer, so m_editField must stay alive until RemoveWidget has
    // been called for it.
    if (manager && m_editField)
        manager->AddWidget(m_editField.get());
}

void TMenuCreateProfileDialog::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    if (manager && m_editField)
        manager->RemoveWidget(m_editField.get());
    TMenuBase::OnRemovedFromManager(manager);
}

void TMenuCreateProfileDialog::OnFocusGained()
{
    Widget::OnFocusGained();
    // Focus given to the dialog is handed straight on to the field, so the player need not click
    // it first.
    if (m_editField && GetManager())
        GetManager()->FocusWidget(m_editField.get());
}

std::wstring TMenuCreateProfileDialog::GetTypedName() const
{
    return m_editField ? Nimbo::TrimWideText(m_editField->GetText(), kBlanks) : std::wstring();
}

// Without an application or a profile manager no name counts as taken; CreateNamedProfile then
// refuses for the same reason.
bool TMenuCreateProfileDialog::IsNameTaken(const std::wstring& name) const
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    if (!profiles)
        return false;
    for (int i = 0; i < profiles->GetProfileCount(); ++i) {
        auto info = profiles->GetProfileInfo(i);
        if (info && info->GetName() == name)
            return true;
    }
    return false;
}

// The two clips share one flag and swap places: the hint shows while the name is free, the warning
// while it is taken. A layout that lacks one of them still gets the other switched.
void TMenuCreateProfileDialog::ShowNameWarning(bool taken)
{
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    if (!root)
        return;
    if (auto info = root->FindChild("Dialog.Info"))
        info->SetShown(!taken);
    if (auto warning = root->FindChild("Dialog.Warning"))
        warning->SetShown(taken);
}

bool TMenuCreateProfileDialog::CreateNamedProfile(const std::wstring& name)
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (!profiles || !manager)
        return false;
    // Text clips show a pair of backslashes as one, so the stored name shows as typed.
    std::wstring stored;
    // Each backslash is written twice, so the three characters a\b are stored as the four
    // characters a\\b.
    for (wchar_t c : name) {
        stored += c;
        if (c == L'\\')
            stored += c;
    }
    auto profile = profiles->CreateProfile(stored);
    if (!profile) {
        // The store is full (or the disk refused the file): nothing was created and the player keeps the name.
        NIMBO_LOG(Nimbo::LogError, "No profile could be created for \"%s\"; the dialog stays open",
                  Nimbo::WideToUtf8(name).c_str());
        return false;
    }
    // The new profile becomes current before the dialog closes, so whatever the close brings back
    // already finds it selected.
    profiles->SelectProfile(profile->GetId());
    // Kept across the close: the manager may release this dialog while it is removed.
    auto keep = LockSelf();
    manager->SwitchTo(ID_BACK);
    // The difficulty question is opened after ID_BACK has been sent; in the other order the close
    // would be aimed at the question instead of this dialog.
    if (m_mandatory)
        manager->ShowDialog(ID_CHOOSE_DIFFICULTY_DIALOG);
    return true;
}

void TMenuCreateProfileDialog::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button || button != m_createButton)
        return;
    const std::wstring name = GetTypedName();
    // The button is enabled only for a usable name; a click that reaches here anyway creates nothing blank.
    if (name.empty() || IsNameTaken(name))
        return;
    // CreateNamedProfile closes the dialog, and m_onCreated is still read afterwards, so this
    // reference keeps the object alive until the handler ends.
    auto keep = LockSelf();
    if (!CreateNamedProfile(name))
        return;
    if (m_onCreated) {
        // The callback is moved out and the member cleared before the call, so it runs at most
        // once even if it leads back here. The explicit null is needed because a moved-from
        // std::function has no guaranteed state.
        std::function<void()> onCreated = std::move(m_onCreated);
        m_onCreated = nullptr;
        onCreated();
    }
}

void TMenuCreateProfileDialog::OnEditEnter(int /*fieldId*/, const std::wstring& /*text*/)
{
    // Enter obeys the same switch as the button. If the layout has no Create button, the checks
    // below decide alone.
    if (m_createButton && !m_createButton->IsEnabled())
        return;
    const std::wstring name = GetTypedName();
    if (IsNameTaken(name)) {
        ShowNameWarning(true);
        return;
    }
    if (!name.empty()) {
        auto keep = LockSelf();
        CreateNamedProfile(name);
    }
}

bool TMenuCreateProfileDialog::AcceptChar(int /*fieldId*/, char16_t character)
{
    return Nimbo::Platform::IsAlphanumericChar(static_cast<wchar_t>(character));
}

// The check uses newText, the text handed in, and not GetTypedName, which reads what the field
// holds. A name of blanks trims to nothing and leaves Create disabled, but no warning appears,
// since an empty name is not a duplicate unless a listed profile has one.
bool TMenuCreateProfileDialog::AcceptText(int /*fieldId*/, const std::wstring& newText, bool& /*flag*/)
{
    const std::wstring name = Nimbo::TrimWideText(newText, kBlanks);
    const bool taken = IsNameTaken(name);
    if (m_createButton)
        m_createButton->SetEnabled(!name.empty() && !taken);
    ShowNameWarning(taken);
    return true;
}
