// The profile list of the demo data over the application's profile manager: what its slots show, what its
// buttons act on, and that the profile files on disk always match the list.
#include "ProfileScreensTestSupport.h"

#include "engine/content/RenderableString2.h"
#include "engine/core/CommandManager.h"
#include "menus/MenuChooseProfile.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuCreateProfileDialog.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using MenuTest::ProfileScreensTest;

namespace {

class TMenuChooseProfileTest : public ProfileScreensTest
{
protected:
    std::shared_ptr<TMenuChooseProfile> Open()
    {
        menus->ShowDialog(ID_CHOOSE_PROFILE);
        Frame();
        auto list = menus->GetTopScreenAs<TMenuChooseProfile>();
        EXPECT_TRUE(list);
        return list;
    }
    std::wstring Text(const std::shared_ptr<TMenuChooseProfile>& list, int slot, const char* part)
    {
        auto clip = list->GetSlots()[slot]->clip->FindChild(part);
        auto text = Nimbo::ClipContentAsText(clip);
        return text ? text->GetWideText() : L"<no text>";
    }
    std::wstring IdOf(const std::wstring& name)
    {
        for (int i = 0; i < appProfiles->GetProfileCount(); ++i) {
            auto info = appProfiles->GetProfileInfo(i);
            if (info->GetName() == name)
                return info->GetProfileId();
        }
        return std::wstring();
    }
    // Shown slots as the names they show; "-" for a hidden slot, "*" after the checked one.
    std::vector<std::wstring> Slots(const std::shared_ptr<TMenuChooseProfile>& list)
    {
        std::vector<std::wstring> shown;
        for (std::size_t i = 0; i < list->GetSlots().size(); ++i) {
            const auto& slot = list->GetSlots()[i];
            if (!slot->clip->IsVisible()) {
                shown.push_back(L"-");
                continue;
            }
            shown.push_back(Text(list, static_cast<int>(i), "ProfileName") + (slot->button->IsChecked() ? L"*" : L""));
        }
        return shown;
    }
    std::string Actions(const std::shared_ptr<TMenuChooseProfile>& list)
    {
        std::string states;
        for (const char* name : {"CreateButton", "DeleteButton", "SelectButton", "BackButton"})
            states += Enabled(list, name) ? '1' : '0';
        return states;
    }
    void Check(const std::shared_ptr<TMenuChooseProfile>& list, int slot)
    {
        auto button = list->GetSlots()[slot]->button;
        list->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
};

std::int64_t LocalNoon(int year, int month, int day)
{
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    date.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&date));
}

} // namespace

TEST_F(TMenuChooseProfileTest, SlotsShowTheProfilesWithTheCurrentOneChecked)
{
    now = LocalNoon(2026, 3, 5);
    MakeProfiles({L"Ann", L"Bob", L"Cid"});
    appProfiles->SelectProfile(IdOf(L"Bob"));
    auto list = Open();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetSlots().size(), 8u);
    EXPECT_EQ(Slots(list), (std::vector<std::wstring>{L"Ann", L"Bob*", L"Cid", L"-", L"-", L"-", L"-", L"-"}));
    EXPECT_EQ(Actions(list), "1111");
    EXPECT_EQ(Text(list, 1, "TimeStamp"), L"05/03/2026");
    // A new profile stands at the first stage of the first level, without points.
    EXPECT_EQ(Text(list, 1, "Level"), L"Level: 1");
    EXPECT_EQ(Text(list, 1, "Stage"), L"Stage: 1");
    EXPECT_EQ(Text(list, 1, "Points"), L"Points: 0");
    EXPECT_EQ(list->GetEntryProfileId(), IdOf(L"Bob"));

    // A tap on the checked slot keeps it; a tap on another moves the check without selecting the profile yet.
    Check(list, 1);
    EXPECT_EQ(Slots(list)[1], L"Bob*");
    Check(list, 2);
    EXPECT_EQ(Slots(list), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cid*", L"-", L"-", L"-", L"-", L"-"}));
    EXPECT_EQ(CurrentName(), L"Bob");
    TakeEvents();
    Click(list, "SelectButton");
    EXPECT_EQ(CurrentName(), L"Cid");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_CHOOSE_PROFILE;action=leave;kind=dialog",
                                                      "PROFILE action=select"}));
    Frame();
    EXPECT_TRUE(Numbers().empty());
}

// A slot shows the player's progress as the games keep it: the highest open level, its highest open stage, and
// the points banked in every level; a profile that is not the open one shows what it held when it was last open.
TEST_F(TMenuChooseProfileTest, LevelStageAndTimeStampTexts)
{
    MakeProfiles({L"Ann", L"Bob"});
    appProfiles->SelectProfile(IdOf(L"Ann"));
    auto ann = appProfiles->GetCurrentProfile()->AsGameProfile();
    ASSERT_TRUE(ann);
    ann->SetPointCount(720, 0);
    ann->SetPointCount(530, 1);
    ann->SetLevel(1);
    ann->SetStage(1, 4);
    appProfiles->SelectProfile(IdOf(L"Bob"));
    auto list = Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(Text(list, 0, "Level"), L"Level: 2");
    EXPECT_EQ(Text(list, 0, "Stage"), L"Stage: 5");
    EXPECT_EQ(Text(list, 0, "Points"), L"Points: 1250");
    EXPECT_EQ(Text(list, 1, "Points"), L"Points: 0");

    // A stored level and stage at the top of the int range (an edited profile) count on past it.
    auto bob = appProfiles->GetCurrentProfile();
    bob->SetInt("Level", std::numeric_limits<int>::max());
    bob->SetInt("Level2147483647Stage", std::numeric_limits<int>::max());
    menus->ShowDialog(ID_BACK);
    Frame();
    list = Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(Text(list, 1, "Level"), L"Level: 2147483648");
    EXPECT_EQ(Text(list, 1, "Stage"), L"Stage: 2147483648");

    EXPECT_EQ(TMenuChooseProfile::FormatTimeStamp(LocalNoon(1999, 12, 31)), "31/12/1999");
    // A time the C library cannot turn into a date gives no text rather than garbage.
    EXPECT_EQ(TMenuChooseProfile::FormatTimeStamp(std::numeric_limits<std::int64_t>::max()), "");
}

// Create counts the profiles the manager knows, not the slots the layout shows.
TEST_F(TMenuChooseProfileTest, CreateIsEnabledByTheRealNumberOfProfiles)
{
    PutFile("properties/menu/MenuChooseProfile.xml", R"(<scene>
  <variables>
    <struct name="SelectSlot0Button" clip="List.Slot0.Select" normal="IMAGE_CHECK_OFF" check="IMAGE_CHECK_ON"/>
    <struct name="SelectSlot1Button" clip="List.Slot1.Select" normal="IMAGE_CHECK_OFF" check="IMAGE_CHECK_ON"/>
    <struct name="CreateButton" clip="Create"/>
  </variables>
  <root>
    <clip name="List"><clip name="Slot0"><clip name="Select"/></clip><clip name="Slot1"><clip name="Select"/></clip></clip>
    <clip name="Create"/>
  </root>
</scene>
)");
    MakeProfiles({L"A1", L"A2", L"A3", L"A4", L"A5", L"A6", L"A7"});
    auto list = Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetSlots().size(), 2u);
    EXPECT_TRUE(Enabled(list, "CreateButton"));
    menus->ShowDialog(ID_BACK);
    Frame();

    MakeProfiles({L"A8"});
    list = Open();
    ASSERT_TRUE(list);
    EXPECT_FALSE(Enabled(list, "CreateButton"));
    // A click that reaches the handler anyway opens nothing.
    list->OnButtonClick(list->FindButtonByName("CreateButton"));
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE}));
}

TEST_F(TMenuChooseProfileTest, EightProfilesDisableCreateUntilOneIsDeleted)
{
    MakeProfiles({L"A1", L"A2", L"A3", L"A4", L"A5", L"A6", L"A7", L"A8"});
    auto list = Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(Actions(list), "0111");
    EXPECT_EQ(Slots(list).back(), L"A8*");
    list->OnDeleteConfirmed(IdOf(L"A8"));
    EXPECT_EQ(Actions(list), "1111");
    EXPECT_EQ(Slots(list), (std::vector<std::wstring>{L"A1*", L"A2", L"A3", L"A4", L"A5", L"A6", L"A7", L"-"}));
    EXPECT_EQ(CurrentName(), L"A1");
    EXPECT_EQ(NamesOnDisk(), ListedNames());
}

// Delete asks first: No (or Escape) keeps every profile, Yes deletes the one selected when Delete was pressed.
TEST_F(TMenuChooseProfileTest, DeleteAsksAndOnlyYesDeletesTheSelectedProfile)
{
    PutYesNoLayout("properties/menu/MenuConfirmDialog.xml");
    MakeProfiles({L"Ann", L"Bob", L"Cid"});
    auto list = Open();
    ASSERT_TRUE(list);
    for (const char* answer : {"NoButton", "Escape", "YesButton"}) {
        SCOPED_TRACE(answer);
        // Coming back on top the list checks the current profile again, so Bob is picked each time.
        Check(list, 1);
        TakeEvents();
        Click(list, "DeleteButton");
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_CONFIRM_DIALOG;action=enter;kind=dialog",
                                                          "PROFILE action=delete"}));
        Frame();
        auto confirm = menus->GetTopScreenAs<TMenuConfirmDialog>();
        ASSERT_TRUE(confirm);
        if (std::string(answer) == "Escape")
            confirm->OnKeyDown(27);
        else
            Click(confirm, answer);
        Frame();
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE}));
    }
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Cid"}));
    EXPECT_EQ(NamesOnDisk(), ListedNames());
    EXPECT_EQ(Slots(list), (std::vector<std::wstring>{L"Ann*", L"Cid", L"-", L"-", L"-", L"-", L"-", L"-"}));
    EXPECT_EQ(CurrentName(), L"Ann");
}

// The entry profile is deleted: Back then reopens the profile selected after the deletion, and the files on
// disk follow each step.
TEST_F(TMenuChooseProfileTest, DeletingTheEntryProfileAndBackKeepTheNewSelection)
{
    MakeProfiles({L"Ann", L"Bob", L"Cid"});
    appProfiles->SelectProfile(IdOf(L"Bob"));
    auto list = Open();
    ASSERT_TRUE(list);
    list->OnDeleteConfirmed(IdOf(L"Bob"));
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Cid"}));
    EXPECT_EQ(NamesOnDisk(), ListedNames());
    EXPECT_TRUE(list->GetEntryProfileId().empty());
    EXPECT_EQ(CurrentName(), L"Ann");
    Check(list, 1);
    Click(list, "BackButton");
    EXPECT_EQ(CurrentName(), L"Cid");
    Frame();
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(TMenuChooseProfileTest, DeletingTheOnlyProfileLeavesNothingSelected)
{
    MakeProfiles({L"Ann"});
    auto list = Open();
    ASSERT_TRUE(list);
    list->OnDeleteConfirmed(IdOf(L"Ann"));
    EXPECT_FALSE(list->GetSelectedSlot());
    EXPECT_EQ(Actions(list), "1000");
    EXPECT_EQ(CurrentName(), L"<none>");
    EXPECT_TRUE(ListedNames().empty());
    EXPECT_TRUE(NamesOnDisk().empty());
    EXPECT_FALSE(Exists("Profile_01.xml"));
}

// The answer to the confirmation is checked again: an empty or unknown id deletes nothing, least of all the
// current profile.
TEST_F(TMenuChooseProfileTest, AConfirmationForAProfileNoLongerListedDeletesNothing)
{
    MakeProfiles({L"Ann", L"Bob"});
    auto list = Open();
    ASSERT_TRUE(list);
    for (const std::wstring& id : {std::wstring(), std::wstring(L"no-such-profile")}) {
        list->OnDeleteConfirmed(id);
        EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
        EXPECT_EQ(CurrentName(), L"Bob");
    }
    EXPECT_EQ(NamesOnDisk(), ListedNames());
}

// A selected slot whose profile went away is dropped: Select, Delete and Back are disabled, and a click that
// reaches the handler anyway changes nothing (no empty id reaches the profile manager, which would close the
// current profile).
TEST_F(TMenuChooseProfileTest, ASelectionWhoseSlotShowsNoProfileIsDropped)
{
    MakeProfiles({L"Ann", L"Bob", L"Cid"});
    appProfiles->SelectProfile(IdOf(L"Ann"));
    auto list = Open();
    ASSERT_TRUE(list);
    Check(list, 2);
    appProfiles->SelectProfile(IdOf(L"Cid"));
    appProfiles->DeleteCurrentProfile();
    appProfiles->SelectProfile(IdOf(L"Ann"));
    list->Refresh();
    EXPECT_FALSE(list->GetSelectedSlot());
    EXPECT_EQ(Actions(list), "1000");
    for (const char* name : {"SelectButton", "DeleteButton", "BackButton"}) {
        list->OnButtonClick(list->FindButtonByName(name));
        EXPECT_EQ(CurrentName(), L"Ann") << name;
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE})) << name;
    }
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
    EXPECT_EQ(NamesOnDisk(), ListedNames());
}

// With no profile at all the list opens the create-profile dialog by itself at the next update and leaves the
// next time it is on top, whether a profile was created or the dialog was cancelled.
TEST_F(TMenuChooseProfileTest, WithoutProfilesTheListAsksForOneAndLeavesAfterwards)
{
    menus->ShowDialog(ID_CHOOSE_PROFILE);
    Frame();
    ASSERT_FALSE(menus->GetStack().empty());
    auto list = std::dynamic_pointer_cast<TMenuChooseProfile>(menus->GetStack().front().screen);
    ASSERT_TRUE(list);
    EXPECT_EQ(Actions(list), "1000");
    // The command the list posted on becoming the top screen ran in the same application update.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE, ID_CREATE_PROFILE}));
    EXPECT_TRUE(list->IsCreated());
    Frame();
    auto dialog = menus->GetTopScreenAs<TMenuCreateProfileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Enabled(dialog, "CancelButton"));
    Click(dialog, "CancelButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE}));
    Frame();
    EXPECT_TRUE(Numbers().empty());
    EXPECT_TRUE(ListedNames().empty());
}

TEST_F(TMenuChooseProfileTest, ResourceGroupsAndLayoutParts)
{
    MakeProfiles({L"Ann"});
    auto list = Open();
    ASSERT_TRUE(list);
    std::vector<std::string> groups, atlases;
    list->GetResourceGroups(groups, atlases);
    EXPECT_EQ(groups, (std::vector<std::string>{"Menu", "MainMenuBackground"}));
    EXPECT_EQ(atlases, groups);
    for (const auto& slot : list->GetSlots())
        EXPECT_TRUE(slot->button->IsCheckBox());
    auto back = list->FindButtonByName("BackButton");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_next, "ID_BACK");
}
