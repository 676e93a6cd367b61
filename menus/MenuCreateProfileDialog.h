#pragma once
// Asks for the name of a new player profile, creates it and makes it current. The name is typed into an edit
// field laid over the layout's "EditButton": letters and digits of any script, at most the package's name length,
// never the name of another profile. Opened from the profile list with a creation callback, or on a first start
// in mandatory mode, where Cancel is disabled and the difficulty question follows the creation.

#include "engine/ui/EditListener.h"
#include "menus/MenuBase.h"

#include <functional>
#include <memory>
#include <string>

namespace Nimbo {
class EditWidget;
}

class TMenuCreateProfileDialog : public TMenuBase, public Nimbo::EditListener
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuCreateProfileDialog() override;

    void Load() override;
    // The edit field is a top-level widget of the manager while the dialog is attached.
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    // Typing always reaches the name.
    void OnFocusGained() override;
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;

    // Cancel is disabled: the player must name a profile.
    virtual void SetMandatory();
    // Run once, after a profile was created with the Create button.
    void SetOnCreated(std::function<void()> callback) { m_onCreated = std::move(callback); }
    // Exactly, case-sensitively the display name of a listed profile.
    bool IsNameTaken(const std::wstring& name) const;
    void ShowNameWarning(bool taken);
    // Creates the profile, makes it current and closes the dialog (then asks for the difficulty in mandatory
    // mode). False, with the dialog left open, when the profile store takes no further profile.
    bool CreateNamedProfile(const std::wstring& name);

    void OnEditEnter(int fieldId, const std::wstring& text) override;
    // Letters and digits of every script.
    bool AcceptChar(int fieldId, char16_t character) override;
    // Enables Create and shows the warning to match the typed name; every edit stands.
    bool AcceptText(int fieldId, const std::wstring& newText, bool& flag) override;

    bool IsMandatory() const { return m_mandatory; }
    const std::shared_ptr<Nimbo::EditWidget>& GetEditField() const { return m_editField; }
    // The field's text without surrounding blanks: the name a creation would use.
    std::wstring GetTypedName() const;

private:
    std::shared_ptr<Nimbo::EditWidget> m_editField;
    std::shared_ptr<Nimbo::TButton> m_createButton;
    std::shared_ptr<Nimbo::TButton> m_cancelButton;
    bool m_mandatory = false;
    std::function<void()> m_onCreated;
};
