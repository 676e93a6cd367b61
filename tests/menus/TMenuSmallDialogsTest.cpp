/*
 * Tests four small question and notice dialogs: confirmation, choice of difficulty, offer of
 * expert mode and report of a damaged profile. SetUp writes a two-button layout for each and puts
 * the credits screen below them as a fixed base of the stack. The tests open a dialog, answer it
 * by click or key, and check the stack, the events, the profile and the notes left by callbacks. A
 * rule shared by the callback tests is that a dialog has left the stack before its callback runs.
 */
#include "MenuTestSupport.h"

#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuChooseDifficultyDialog.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuReportProfileCorruptionDialog.h"
#include "menus/MenuTryExpertModeDialog.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

// Builds the smallest scene the tests need: two clips, A and B, each bound to a name under which
// FindButtonByName can find the button.
std::string Layout(const std::string& first, const std::string& second)
{
    return "<scene><variables><struct name=\"" + first + "\" clip=\"A\"/><struct name=\"" + second +
           "\" clip=\"B\"/></variables><root><clip name=\"A\"/><clip name=\"B\"/></root></scene>";
}

class TMenuSmallDialogsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        for (const char* file : {"MenuConfirmDialog.xml", "MenuConfirmResetProfileDialog.xml",
                                 "MenuTryExpertModeDialog.xml"})
            PutFile(std::string("properties/menu/") + file, Layout("YesButton", "NoButton"));
        PutFile("properties/menu/MenuChooseDifficultyDialog.xml", Layout("NormalButton", "ExpertButton"));
        // OtherButton is a second button that the report must not react to, so the test can tell a
        // click on OK from a click on anything else.
        PutFile("properties/menu/MenuReportProfileCorruptionDialog.xml", Layout("OKButton", "OtherButton"));
        // A plain screen below the dialogs.
        menus->SwitchTo(ID_CREDITS);
        Frame();
    }
    // The cast gives null if a dialog of another type is on top. EXPECT then records the number,
    // as a fatal ASSERT cannot be used in a function that returns a value.
    template <class Dialog> std::shared_ptr<Dialog> Open(int number)
    {
        menus->ShowDialog(number);
        Frame();
        auto dialog = menus->GetTopScreenAs<Dialog>();
        EXPECT_TRUE(dialog) << number;
        TakeEvents();
        return dialog;
    }
    void Click(const std::shared_ptr<TMenuBase>& dialog, const std::string& name)
    {
        auto button = dialog->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        dialog->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    // What a callback sees when it runs: the top entry of the menu stack.
    std::function<void()> Note(const std::string& what)
    {
        // The stack is read when the callback runs, not when Note is called. "yes above 8" means
        // that ID_CREDITS, number 8, was on top, so the dialog had already gone; a callback run
        // too early would record the dialog's own number. The stack must not be empty here,
        // because back() needs an element.
        return [this, what] { notes.push_back(what + " above " + std::to_string(Numbers().back())); };
    }
    std::shared_ptr<TGameProfile> NewProfile()
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }

    std::vector<std::string> notes;
    const std::vector<int> kBase{ID_CREDITS};
};

} // namespace

TEST_F(TMenuSmallDialogsTest, ConfirmationClosesBeforeItsCallbackRuns)
{
    // Both confirmations use the same class and differ in number and layout file, so both must
    // pass the same checks. The casts give the loop plain int values, which Open takes.
    for (int number : {int(ID_CONFIRM_DIALOG), int(ID_CONFIRM_RESET_PROFILE_DIALOG)}) {
        notes.clear();
        auto dialog = Open<TMenuConfirmDialog>(number);
        ASSERT_TRUE(dialog);
        dialog->SetYesCallback(Note("yes"));
        dialog->SetNoCallback(Note("no"));
        Click(dialog, "YesButton");
        EXPECT_EQ(Numbers(), kBase);
        EXPECT_EQ(notes, (std::vector<std::string>{"yes above 8"})) << number;

        dialog = Open<TMenuConfirmDialog>(number);
        dialog->SetYesCallback(Note("yes"));
        dialog->SetNoCallback(Note("no"));
        Click(dialog, "NoButton");
        // The notes are not cleared between the two answers. One more entry shows that No ran its
        // own callback and did not run Yes again.
        EXPECT_EQ(notes, (std::vector<std::string>{"yes above 8", "no above 8"}));

        // Without callbacks an answer only closes.
        dialog = Open<TMenuConfirmDialog>(number);
        Click(dialog, "YesButton");
        EXPECT_EQ(Numbers(), kBase);
        Frame();
    }
}

TEST_F(TMenuSmallDialogsTest, ConfirmationEscapeAnswersNoWhenAllowed)
{
    auto dialog = Open<TMenuConfirmDialog>(ID_CONFIRM_DIALOG);
    ASSERT_TRUE(dialog);
    // Only the Yes callback is set, so any note left after Escape would mean that the wrong answer
    // was given.
    dialog->SetYesCallback(Note("yes"));
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_CONFIRM_DIALOG}));
    menus->SetEscapeKeyEnabled(true);
    // Key 32, the space bar, is ignored even while keys are allowed.
    dialog->OnKeyDown(32);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_CONFIRM_DIALOG}));
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), kBase);
    EXPECT_TRUE(notes.empty()) << "Escape never runs the Yes callback";

    dialog = Open<TMenuConfirmDialog>(ID_CONFIRM_DIALOG);
    dialog->SetNoCallback(Note("no"));
    dialog->OnKeyDown(27);
    EXPECT_EQ(notes, (std::vector<std::string>{"no above 8"}));
}

TEST_F(TMenuSmallDialogsTest, DifficultyChoiceStoresAndReports)
{
    const struct
    {
        bool withProfile;
        const char* button;
        bool expert;
    } cases[] = {{true, "ExpertButton", true}, {true, "NormalButton", false}, {false, "NormalButton", false},
                 {false, "ExpertButton", true}};
    for (const auto& c : cases) {
        // Profiles from earlier rows would otherwise still be current: the third row needs no
        // profile, but the second has just created one.
        app->GetProfileManager()->CloseCurrentProfile();
        auto profile = c.withProfile ? NewProfile() : nullptr;
        auto dialog = Open<TMenuChooseDifficultyDialog>(ID_CHOOSE_DIFFICULTY_DIALOG);
        ASSERT_TRUE(dialog);
        // Escape never leaves the question.
        dialog->OnKeyDown(27);
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_CHOOSE_DIFFICULTY_DIALOG}));
        Click(dialog, c.button);
        EXPECT_EQ(Numbers(), kBase) << c.button;
        // The whole list is compared, so the order counts: the dialog leaves first and then
        // reports the choice. The event is the same with or without a profile.
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_CHOOSE_DIFFICULTY_DIALOG;action=leave;kind=dialog",
                                                          std::string("CHOOSE_DIFFICULTY expert=") +
                                                              (c.expert ? "1" : "0")}));
        if (profile) {
            // Choosing Normal also marks the difficulty as selected, which sets it apart from a
            // profile that was never asked.
            EXPECT_TRUE(profile->IsDifficultySelected());
            EXPECT_EQ(profile->GetExpertMode(), c.expert);
        }
        Frame();
    }
}

TEST_F(TMenuSmallDialogsTest, ExpertOfferIsRememberedEitherWay)
{
    // No comes before Yes, each with a new profile, so the expert mode accepted in one pass cannot
    // reach the other.
    for (const bool yes : {false, true}) {
        app->GetProfileManager()->CloseCurrentProfile();
        auto profile = NewProfile();
        ASSERT_TRUE(profile);
        // No screen opens it by number; it opens by name like any registered dialog.
        menus->OpenDialogNamed("ID_TRY_EXPERT_MODE_DIALOG");
        Frame();
        auto dialog = menus->GetTopScreenAs<TMenuTryExpertModeDialog>();
        ASSERT_TRUE(dialog);
        TakeEvents();
        notes.clear();
        dialog->SetAnswerCallback(Note("answer"));
        // Escape is no answer here; the offer stays until a button is clicked.
        dialog->OnKeyDown(27);
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_TRY_EXPERT_MODE_DIALOG}));
        Click(dialog, yes ? "YesButton" : "NoButton");
        EXPECT_EQ(Numbers(), kBase);
        EXPECT_EQ(notes, (std::vector<std::string>{"answer above 8"}));
        // Only the last event is checked, as the event for leaving the dialog may come before it.
        EXPECT_EQ(TakeEvents().back(), std::string("RAISE_DIFFICULTY raise=") + (yes ? "1" : "0"));
        EXPECT_TRUE(profile->IsDifficultySelected());
        // The flag is set after No as well, which records that the offer has been made; only the
        // expert mode itself depends on the answer.
        EXPECT_TRUE(profile->GetBool("ExpertInRowAsked", false));
        EXPECT_EQ(profile->GetExpertMode(), yes);
        Frame();
    }
}

TEST_F(TMenuSmallDialogsTest, CorruptionReportClosesOnOkOrAllowedEscape)
{
    auto dialog = Open<TMenuReportProfileCorruptionDialog>(ID_REPORT_PROFILE_CORRUPTION_DIALOG);
    ASSERT_TRUE(dialog);
    // A click on the other button must leave the report open, so the close that follows is due to
    // OK alone.
    Click(dialog, "OtherButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_REPORT_PROFILE_CORRUPTION_DIALOG}));
    Click(dialog, "OKButton");
    EXPECT_EQ(Numbers(), kBase);
    Frame();

    dialog = Open<TMenuReportProfileCorruptionDialog>(ID_REPORT_PROFILE_CORRUPTION_DIALOG);
    // The refused key press comes first, while the dialog is still open, so that one dialog serves
    // to check both states of the switch.
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_CREDITS, ID_REPORT_PROFILE_CORRUPTION_DIALOG}));
    menus->SetEscapeKeyEnabled(true);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), kBase);
}
