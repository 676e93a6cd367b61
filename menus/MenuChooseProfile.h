#pragma once
// The screen on which the player picks, creates and deletes local profiles. The layout's slots ("List.Slot" + N
// with the check box "SelectSlot" + N + "Button") show the profiles in the profile manager's order with their
// name, creation date, level, stage and points; the current profile's slot is checked. A profile becomes current
// the moment it is created, selected or, for Back, restored. Entered with no profile at all, the screen opens the
// create-profile dialog by itself and leaves once it is back on top.

#include "menus/MenuBase.h"

#include <memory>
#include <string>
#include <vector>

class TProfileInfo;
namespace Nimbo {
class Clip;
}

class TMenuChooseProfile : public TMenuBase
{
public:
    struct TProfileSlot
    {
        // Empty while the slot shows no profile.
        std::shared_ptr<TProfileInfo> info;
        std::shared_ptr<Nimbo::TButton> button;
        std::shared_ptr<Nimbo::Clip> clip;
    };

    // Fewer profiles than this may be created from the list.
    static constexpr int kMaxListedProfiles = 8;

    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void Load() override;
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    void OnBecameTop() override;
    // The list is redrawn whenever a dialog above it goes away.
    void SetInputDisabled(bool disabled) override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button) override;

    void BuildSlots();
    void Refresh();
    void OnProfileCreated();
    // Deletes the profile the player confirmed, when it is still listed.
    void OnDeleteConfirmed(const std::wstring& profileId);

    const std::vector<std::shared_ptr<TProfileSlot>>& GetSlots() const { return m_slots; }
    const std::shared_ptr<TProfileSlot>& GetSelectedSlot() const { return m_selected; }
    const std::wstring& GetEntryProfileId() const { return m_entryProfileId; }
    bool IsCreated() const { return m_created; }

    // "%02d/%02d/%04d" of day, month and year in local time; empty when the time cannot be converted.
    static std::string FormatTimeStamp(std::int64_t secondsSince1970);

private:
    // The selected slot's profile id when it names a listed profile, else empty.
    std::wstring SelectedProfileId() const;
    bool IsListed(const std::wstring& profileId) const;
    // Runs the action at the application's next update, while this screen lives.
    void Post(std::function<void(TMenuChooseProfile&)> action);

    std::vector<std::shared_ptr<TProfileSlot>> m_slots;
    std::shared_ptr<TProfileSlot> m_selected;
    std::wstring m_entryProfileId;
    std::shared_ptr<Nimbo::TButton> m_createButton;
    std::shared_ptr<Nimbo::TButton> m_deleteButton;
    std::shared_ptr<Nimbo::TButton> m_selectButton;
    std::shared_ptr<Nimbo::TButton> m_backButton;
    bool m_created = false;
    bool m_openCreate = false;
};
