// Names typed on a keyboard under Xvfb into the create-profile dialog of the demo data, and the profile files
// that result.
#include "ProfileScreensTestSupport.h"

#include "engine/ui/EditWidget.h"
#include "menus/MenuChooseProfile.h"
#include "menus/MenuCreateProfileDialog.h"

#include <gtest/gtest.h>

using MenuTest::ProfileTypingTest;

namespace {

class TMenuCreateProfileDialogTest : public ProfileTypingTest
{
protected:
    std::shared_ptr<TMenuCreateProfileDialog> Open(bool mandatory)
    {
        menus->ShowDialog(ID_CREATE_PROFILE);
        auto dialog = menus->GetTopScreenAs<TMenuCreateProfileDialog>();
        EXPECT_TRUE(dialog);
        if (dialog && mandatory)
            dialog->SetMandatory();
        Frame();
        return dialog;
    }
    std::wstring Typed(const std::shared_ptr<TMenuCreateProfileDialog>& dialog) const
    {
        return dialog->GetEditField()->GetText();
    }
    void Erase(int count)
    {
        for (int i = 0; i < count; ++i)
            Press(SDLK_BACKSPACE);
    }
};

} // namespace

// A first start: the player must name a profile. Cancel is disabled, characters other than letters and digits
// are refused, the length stops at the package's eight, Enter creates the profile, closes the dialog and asks for
// the difficulty.
TEST_F(TMenuCreateProfileDialogTest, FirstStartForcesANameAndAsksForTheDifficulty)
{
    ASSERT_EQ(appProfiles->GetProfileCount(), 0);
    auto dialog = Open(true);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsMandatory());
    EXPECT_FALSE(Enabled(dialog, "CancelButton"));
    EXPECT_FALSE(Enabled(dialog, "CreateButton"));
    ASSERT_TRUE(dialog->GetEditField()->HasFocus());

    Press(SDLK_RETURN);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREATE_PROFILE}));
    Type(L" ");
    EXPECT_EQ(Typed(dialog), L"");

    Type(L"Ann Lee-_.!\\/");
    EXPECT_EQ(Typed(dialog), L"AnnLee");
    EXPECT_TRUE(Enabled(dialog, "CreateButton"));
    Type(L"1234");
    EXPECT_EQ(Typed(dialog), L"AnnLee12");

    Press(SDLK_RETURN);
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"AnnLee12"}));
    EXPECT_EQ(CurrentName(), L"AnnLee12");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_DIFFICULTY_DIALOG}));
    EXPECT_EQ(NamesOnDisk(), ListedNames());
    EXPECT_TRUE(Exists("Profile_01.xml"));
}

TEST_F(TMenuCreateProfileDialogTest, TakenNamesAreRefusedWithTheWarningAndLettersOfOtherScriptsPass)
{
    MakeProfiles({L"Abc"});
    auto dialog = Open(false);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Enabled(dialog, "CancelButton"));

    Type(L"Abc");
    EXPECT_FALSE(Enabled(dialog, "CreateButton"));
    EXPECT_TRUE(Shown(dialog, "Dialog.Warning"));
    EXPECT_FALSE(Shown(dialog, "Dialog.Info"));
    // Enter on a taken name keeps the warning and creates nothing.
    Press(SDLK_RETURN);
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Abc"}));
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREATE_PROFILE}));

    Type(L"d");
    EXPECT_TRUE(Enabled(dialog, "CreateButton"));
    EXPECT_FALSE(Shown(dialog, "Dialog.Warning"));
    EXPECT_TRUE(Shown(dialog, "Dialog.Info"));

    Erase(4);
    EXPECT_EQ(Typed(dialog), L"");
    EXPECT_FALSE(Enabled(dialog, "CreateButton"));
    // The comparison is case-sensitive.
    Type(L"abc");
    EXPECT_TRUE(Enabled(dialog, "CreateButton"));
    Erase(3);

    // Letters beyond ASCII that the demo font draws: Polish ones from its Latin-2 set.
    Type(L"Łódź7");
    EXPECT_EQ(Typed(dialog), L"Łódź7");
    Click(dialog, "CreateButton");
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Abc", L"Łódź7"}));
    EXPECT_EQ(CurrentName(), L"Łódź7");
    Frame();
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(NamesOnDisk(), ListedNames());
}

// Opened from the profile list: the dialog's Create button runs the list's callback, so the list leaves right
// after the dialog; Enter runs none, so the list stays with the new profile selected.
TEST_F(TMenuCreateProfileDialogTest, FromTheListCreateLeavesTheListAndEnterKeepsIt)
{
    MakeProfiles({L"Ann"});
    for (bool withButton : {true, false}) {
        SCOPED_TRACE(withButton ? "Create button" : "Enter");
        menus->ShowDialog(ID_CHOOSE_PROFILE);
        Frame();
        auto list = menus->GetTopScreenAs<TMenuChooseProfile>();
        ASSERT_TRUE(list);
        TakeEvents();
        Click(list, "CreateButton");
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_CREATE_PROFILE;action=enter;kind=dialog",
                                                          "PROFILE action=create"}));
        Frame();
        auto dialog = menus->GetTopScreenAs<TMenuCreateProfileDialog>();
        ASSERT_TRUE(dialog);
        const std::wstring name = withButton ? L"Bob" : L"Cid";
        Type(name);
        if (withButton)
            Click(dialog, "CreateButton");
        else
            Press(SDLK_RETURN);
        Frame();
        AppFrame();
        Frame();
        EXPECT_EQ(CurrentName(), name);
        if (withButton) {
            EXPECT_TRUE(Numbers().empty());
            continue;
        }
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE}));
        ASSERT_TRUE(list->GetSelectedSlot());
        EXPECT_EQ(list->GetSelectedSlot()->info->GetName(), name);
        EXPECT_TRUE(list->GetSelectedSlot()->button->IsChecked());
        menus->ShowDialog(ID_BACK);
        Frame();
    }
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cid"}));
    EXPECT_EQ(NamesOnDisk(), ListedNames());
}

// Ten profile files are all the store takes: with files it cannot list filling the rest, Create stays enabled in
// the list (three profiles shown), but the creation fails and the dialog stays open with the name; nothing is
// written and the files that were there stay as they were.
TEST_F(TMenuCreateProfileDialogTest, AFullStoreKeepsTheDialogOpenAndCreatesNothing)
{
    MakeProfiles({L"Ann", L"Bob", L"Cid"});
    for (int slot = 3; slot < Nimbo::ProfileManager::kSlotCount; ++slot)
        WriteBytes(Nimbo::ProfileManager::MakeProfileFileName(slot), "not a profile " + std::to_string(slot));
    menus->ShowDialog(ID_CHOOSE_PROFILE);
    Frame();
    auto list = menus->GetTopScreenAs<TMenuChooseProfile>();
    ASSERT_TRUE(list);
    Click(list, "CreateButton");
    Frame();
    auto dialog = menus->GetTopScreenAs<TMenuCreateProfileDialog>();
    ASSERT_TRUE(dialog);
    Type(L"Dan");
    Click(dialog, "CreateButton");
    Press(SDLK_RETURN);
    Frame();
    AppFrame();
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CHOOSE_PROFILE, ID_CREATE_PROFILE}));
    EXPECT_EQ(Typed(dialog), L"Dan");
    EXPECT_FALSE(list->IsCreated());
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cid"}));
    EXPECT_EQ(CurrentName(), L"Cid");
    EXPECT_EQ(NamesOnDisk(), ListedNames());
    for (int slot = 3; slot < Nimbo::ProfileManager::kSlotCount; ++slot)
        EXPECT_EQ(ReadBytes(Nimbo::ProfileManager::MakeProfileFileName(slot)), "not a profile " + std::to_string(slot));
}

// The character rule on its own, for scripts the demo font does not draw.
TEST(CreateProfileNameRule, LettersAndDigitsOfEveryScriptPass)
{
    TMenuCreateProfileDialog dialog;
    for (wchar_t c : std::wstring(L"aZ09ÄßłЖя中ひ١"))
        EXPECT_TRUE(dialog.AcceptChar(0, static_cast<char16_t>(c))) << static_cast<int>(c);
    for (wchar_t c : std::wstring(L" \t-_.,!?@/\\\"'€·"))
        EXPECT_FALSE(dialog.AcceptChar(0, static_cast<char16_t>(c))) << static_cast<int>(c);
    // A lone half of a surrogate pair is no character.
    EXPECT_FALSE(dialog.AcceptChar(0, static_cast<char16_t>(0xD83D)));
}
