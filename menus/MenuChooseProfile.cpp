/*
 * Lists the stored profiles in the slots of the layout and lets the player create, select or
 * delete one. Load pairs each slot's button with its clip; Refresh then fills the slots from the
 * profile manager and is called again after each change of selection or list. The button actions
 * work on m_selected, but check its id against the manager before using it. Dialog answers come
 * back through weak links, and steps that open or leave a screen from OnBecameTop are posted to
 * the command list.
 */
#include "menus/MenuChooseProfile.h"

#include "app/Application.h"
#include "app/Profile.h"
#include "app/ProfileInfo.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuCreateProfileDialog.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "platform/Clock.h"

std::shared_ptr<TMenuBase> TMenuChooseProfile::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                              const std::string& layoutPath)
{
    // The screen must already be owned by a shared pointer when Create binds the self link, so
    // this cannot happen in the constructor. A failed Create gives an empty pointer.
    auto screen = std::make_shared<TMenuChooseProfile>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

bool TMenuChooseProfile::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                                const std::string& layoutPath)
{
    return TMenuBase::Create(self, app, layoutPath);
}

void TMenuChooseProfile::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    TMenuBase::GetResourceGroups(groups, atlases);
    // The same two names are needed in both lists.
    for (auto* list : {&groups, &atlases}) {
        list->push_back("Menu");
        list->push_back("MainMenuBackground");
    }
}

void TMenuChooseProfile::Load()
{
    TMenuBase::Load();
    // A button the layout lacks stays null; Refresh tests for that, and no click can match it.
    m_createButton = FindButtonByName("CreateButton");
    m_deleteButton = FindButtonByName("DeleteButton");
    m_selectButton = FindButtonByName("SelectButton");
    m_backButton = FindButtonByName("BackButton");
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    m_created = false;
    // With no profile at all, the creation dialog is opened as soon as this screen is on top.
    m_openCreate = profiles && profiles->GetProfileCount() == 0;
    // Remembers who was playing on entry, so that Back can undo a mere change of selection.
    if (auto current = profiles ? profiles->GetCurrentProfile() : nullptr)
        m_entryProfileId = current->GetId();
    BuildSlots();
    Refresh();
}

void TMenuChooseProfile::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
    // Load runs only at the first attachment; this brings the slots up to date when the screen is
    // shown again.
    Refresh();
}

void TMenuChooseProfile::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnRemovedFromManager(manager);
}

void TMenuChooseProfile::SetInputDisabled(bool disabled)
{
    TMenuBase::SetInputDisabled(disabled);
    // Before the first load there are no slots or buttons to bring up to date.
    if (IsOnScreen())
        Refresh();
}

void TMenuChooseProfile::BuildSlots()
{
    m_slots.clear();
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    if (!root)
        return;
    // Slots are numbered from 0 without gaps, and each needs both its button and its clip. A
    // layout with slots 0, 1 and 3 gives two slots, since the search stops at 2.
    for (int n = 0;; ++n) {
        const std::string number = std::to_string(n);
        auto button = FindButtonByName("SelectSlot" + number + "Button");
        auto clip = root->FindChild("List.Slot" + number);
        if (!button || !clip)
            break;
        auto slot = std::make_shared<TProfileSlot>();
        slot->button = button;
        slot->clip = clip;
        m_slots.push_back(slot);
    }
}

// Day first, zero-padded, in local time: 5 March 2024 becomes "05/03/2024".
std::string TMenuChooseProfile::FormatTimeStamp(std::int64_t secondsSince1970)
{
    Nimbo::Platform::CalendarDate date;
    if (!Nimbo::Platform::LocalCalendarDate(secondsSince1970, date)) {
        NIMBO_LOG(Nimbo::LogWarning, "creation time %lld has no local date; the time stamp stays empty",
                  static_cast<long long>(secondsSince1970));
        return std::string();
    }
    return Nimbo::FormatText("%02d/%02d/%04d", date.day, date.month, date.year);
}

// Rewrites every slot from the manager's present list, then sets the buttons to match. The
// selection is a slot, not a profile: if the list shifts, the same slot may stand for another
// profile, which is why callers that change the list choose the selection anew.
void TMenuChooseProfile::Refresh()
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    std::shared_ptr<TProfileSlot> old = m_selected;
    int k = 0;
    for (const auto& slot : m_slots) {
        // The index moves on only after a profile was found. With three slots and two profiles,
        // the slots ask for 0, 1 and 2; the third gets nothing and is hidden, and any slot after
        // it would ask for 2 again.
        slot->info = profiles ? profiles->GetProfileInfo(k) : nullptr;
        if (!slot->info) {
            if (slot->clip)
                slot->clip->SetShown(false);
            if (slot->button)
                slot->button->Uncheck();
            continue;
        }
        TProfileInfo& info = *slot->info;
        if (slot->clip) {
            slot->clip->SetShown(true);
            Nimbo::SetClipTextW(slot->clip->FindChild("ProfileName"), info.GetName());
            Nimbo::SetClipText(slot->clip->FindChild("TimeStamp"), FormatTimeStamp(info.GetCreationTime()));
            // Counted from 1 in a wide number: a stored level or stage at the top of the int range (a damaged or
            // edited profile) shows one more rather than wrapping.
            const long long level = info.GetCurrentLevel();
            // Levels are stored from 0, so 0 reads "Level: 1". A negative value leaves the text
            // empty, and the stage below follows the same rule.
            Nimbo::SetClipText(slot->clip->FindChild("Level"),
                               level >= 0 ? Nimbo::FormatText("Level: %lld", level + 1) : std::string());
            const long long stage = info.GetCurrentStage();
            Nimbo::SetClipText(slot->clip->FindChild("Stage"),
                               stage >= 0 ? Nimbo::FormatText("Stage: %lld", stage + 1) : std::string());
            Nimbo::SetClipText(slot->clip->FindChild("Points"), Nimbo::FormatText("Points: %d", info.GetPointCount()));
        }
        if (slot->button) {
            // Makes the slot buttons act as a group: one is checked at most, whatever the clicks
            // did to their own state.
            if (slot == old)
                slot->button->Check();
            else
                slot->button->Uncheck();
        }
        ++k;
    }
    // A selection whose slot no longer shows a profile would hand an empty profile to Select, Delete or Back.
    if (old && !old->info) {
        m_selected.reset();
        old.reset();
    }
    // The real number of profiles decides, not the slots the layout happens to show.
    const int count = profiles ? profiles->GetProfileCount() : 0;
    if (m_createButton)
        m_createButton->SetEnabled(count < kMaxListedProfiles);
    // Without a selection Back is disabled too, not only Delete and Select.
    for (const auto& button : {m_deleteButton, m_selectButton, m_backButton}) {
        if (button)
            button->SetEnabled(old != nullptr);
    }
}

bool TMenuChooseProfile::IsListed(const std::wstring& profileId) const
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    // Asks the manager afresh, so the answer holds for the list as it is now and not as it was at
    // the last Refresh. An empty id is never listed.
    return !profileId.empty() && profiles && profiles->FindProfileInfoByName(profileId);
}

// Empty covers both no selection and a selection that has since left the list, so callers need a
// single test before they act.
std::wstring TMenuChooseProfile::SelectedProfileId() const
{
    if (!m_selected || !m_selected->info)
        return std::wstring();
    const std::wstring id = m_selected->info->GetProfileId();
    return IsListed(id) ? id : std::wstring();
}

// Hands the action to the command list instead of running it inside the current call. Only a weak
// link travels with it: a screen closed in the meantime is neither kept alive nor called. Without
// an application or command list the action is dropped.
void TMenuChooseProfile::Post(std::function<void(TMenuChooseProfile&)> action)
{
    auto app = GetApplication();
    auto commands = app ? app->GetCommandList() : nullptr;
    if (!commands)
        return;
    std::weak_ptr<WidgetContainer> weak = LockSelf();
    commands->Add(
        [weak, action = std::move(action)] {
            auto self = std::dynamic_pointer_cast<TMenuChooseProfile>(weak.lock());
            if (self)
                action(*self);
        },
        0.0f, 0.0f);
}

void TMenuChooseProfile::OnBecameTop()
{
    TMenuBase::OnBecameTop();
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    // The selection follows the current profile, which a dialog above may have changed. If no slot
    // shows that profile, the earlier selection stays.
    if (auto current = profiles ? profiles->GetCurrentProfile() : nullptr) {
        for (const auto& slot : m_slots) {
            if (slot->info && slot->info->GetProfileId() == current->GetId()) {
                m_selected = slot;
                break;
            }
        }
    }
    Refresh();
    if (m_openCreate) {
        // Cleared before the dialog opens, or closing it without creating a profile would bring it
        // up again at the next return here.
        m_openCreate = false;
        Post([](TMenuChooseProfile& screen) {
            auto app = screen.GetApplication();
            auto manager = app ? app->GetMenuManager() : nullptr;
            if (!manager)
                return;
            std::weak_ptr<WidgetContainer> weak = screen.LockSelf();
            manager->ShowDialog(ID_CREATE_PROFILE, [weak](const std::shared_ptr<TMenuBase>&) {
                if (auto self = std::dynamic_pointer_cast<TMenuChooseProfile>(weak.lock()))
                    self->OnProfileCreated();
            });
        });
    } else if (m_created) {
        Post([](TMenuChooseProfile& screen) {
            auto app = screen.GetApplication();
            auto manager = app ? app->GetMenuManager() : nullptr;
            // Leaves only itself: a dialog opened above it meanwhile stays, and the next return here posts again.
            if (manager && manager->GetTopScreen().get() == &screen)
                manager->SwitchTo(ID_BACK);
        });
    }
}

void TMenuChooseProfile::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    // The button's new check state is not read. Clicking the selected slot again, which toggles
    // its box off, selects it once more and Refresh checks it again; a check box outside the slots
    // leaves nothing selected.
    m_selected.reset();
    for (const auto& slot : m_slots) {
        if (button && slot->button == button) {
            m_selected = slot;
            break;
        }
    }
    Refresh();
}

void TMenuChooseProfile::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    auto profiles = app ? app->GetProfileManager() : nullptr;
    if (!manager || !profiles)
        return;
    // Kept across the calls below: closing this screen may release it.
    auto keep = LockSelf();
    // The dialog callbacks take this weak link and not the strong one, because they are stored in
    // the dialog and run after this call has ended.
    std::weak_ptr<WidgetContainer> weak = keep;

    if (button == m_createButton) {
        // Asked again here, since the button's enabled state dates from the last Refresh.
        if (profiles->GetProfileCount() >= kMaxListedProfiles)
            return;
        manager->ShowDialog(ID_CREATE_PROFILE);
        // The dialog just opened is expected on top. If the top screen is of another type, no
        // callback is set.
        if (auto dialog = manager->GetTopScreenAs<TMenuCreateProfileDialog>()) {
            dialog->SetOnCreated([weak] {
                if (auto self = std::dynamic_pointer_cast<TMenuChooseProfile>(weak.lock()))
                    self->OnProfileCreated();
            });
        }
        Nimbo::ReportEvent("PROFILE", "action=create");
    } else if (button == m_deleteButton) {
        const std::wstring id = SelectedProfileId();
        if (id.empty())
            return;
        manager->ShowDialog(ID_CONFIRM_DIALOG);
        if (auto dialog = manager->GetTopScreenAs<TMenuConfirmDialog>()) {
            // The id is copied at the click, so a yes applies to the profile chosen then, even if
            // the selection has moved since.
            dialog->SetYesCallback([weak, id] {
                if (auto self = std::dynamic_pointer_cast<TMenuChooseProfile>(weak.lock()))
                    self->OnDeleteConfirmed(id);
            });
        }
        Nimbo::ReportEvent("PROFILE", "action=delete");
    } else if (button == m_selectButton) {
        const std::wstring id = SelectedProfileId();
        if (id.empty())
            return;
        // The profile becomes current before the screen is left, so the screen beneath returns to
        // the new one.
        profiles->SelectProfile(id);
        manager->SwitchTo(ID_BACK);
        Nimbo::ReportEvent("PROFILE", "action=select");
    } else if (button == m_backButton) {
        // The layout's navigation leaves the screen; here only the profile of the entry comes back, or the
        // selected one when the entry profile was deleted here.
        std::wstring id = IsListed(m_entryProfileId) ? m_entryProfileId : std::wstring();
        if (id.empty())
            id = SelectedProfileId();
        if (!id.empty())
            profiles->SelectProfile(id);
    }
}

void TMenuChooseProfile::OnProfileCreated()
{
    // Only leaves a note: this screen is not on top while the dialog is open, so OnBecameTop does
    // the leaving.
    m_created = true;
}

void TMenuChooseProfile::OnDeleteConfirmed(const std::wstring& profileId)
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    if (!profiles)
        return;
    // Asked again: the answer may come after the list changed, and an empty or unknown id must never reach the
    // deletion of whatever profile is current.
    if (!IsListed(profileId)) {
        NIMBO_LOG(Nimbo::LogWarning, "profile %s is no longer listed; nothing is deleted",
                  Nimbo::WideToUtf8(profileId).c_str());
        return;
    }
    // The manager deletes only its current profile, so the one to delete has to be made current
    // first. The id is then compared, because a failed or different opening would send the
    // deletion to another profile.
    auto opened = profiles->SelectProfile(profileId);
    if (!opened || opened->GetId() != profileId) {
        NIMBO_LOG(Nimbo::LogError, "profile %s could not be opened; nothing is deleted",
                  Nimbo::WideToUtf8(profileId).c_str());
        Refresh();
        return;
    }
    // With the entry profile gone, Back falls back to the selected one.
    if (profileId == m_entryProfileId)
        m_entryProfileId.clear();
    profiles->DeleteCurrentProfile();
    // The slots still hold the deleted profile's details; they are read again before the loop
    // below picks the first filled slot.
    Refresh();

    m_selected.reset();
    for (const auto& slot : m_slots) {
        if (slot->info) {
            m_selected = slot;
            // The deletion removed the current profile, so the newly selected one takes its place
            // in the manager as well.
            profiles->SelectProfile(slot->info->GetProfileId());
            break;
        }
    }
    // A second pass shows the new selection. If the last profile was deleted, nothing is selected:
    // Delete, Select and Back are disabled and Create stays available.
    Refresh();
}
