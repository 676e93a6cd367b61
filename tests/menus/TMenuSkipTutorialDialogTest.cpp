/*
 * Tests the dialog that asks whether to play or skip tutorials: what each answer stores in the
 * profile, which event it reports and whether the close callback runs. SetUp opens the dialog over
 * the main menu, and Open puts a counting callback on it and clears earlier counts and events. A
 * test then creates a profile if it needs one, names the tutorial in question and answers by click
 * or key. Yes stores play and runs the callback, No stores skip without running it, and Escape
 * closes without an answer.
 */
#include "MenuTestSupport.h"

#include "Common/Tutorial.h"
#include "app/GameProfile.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuSkipTutorialDialog.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

class TMenuSkipTutorialDialogTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        PutYesNoLayout("properties/menu/MenuSkipTutorialDialog.xml");
        // The main menu below asks nothing of a player who has chosen a difficulty.
        auto player = app->GetProfileManager()->CreateProfile(L"Bea");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // menu and dialog prepared here.
        ASSERT_TRUE(player && player->AsGameProfile());
        player->AsGameProfile()->SetDifficultySelected(true);
        menus->SwitchTo(ID_MAIN);
        Frame();
        Open();
    }
    // Can be called again within a test once the earlier dialog has closed. It replaces the dialog
    // pointer and sets the count back to zero, so closes refers to the latest dialog only.
    void Open()
    {
        menus->ShowDialog(ID_SKIP_TUTORIAL_DIALOG);
        Frame();
        dialog = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
        ASSERT_TRUE(dialog);
        dialog->SetOnClose([this] {
            // Runs after the dialog asked to be removed.
            closedOnTop = menus->GetTopScreenAs<TMenuSkipTutorialDialog>() != nullptr;
            ++closes;
        });
        TakeEvents();
        closes = 0;
    }
    void Click(const std::string& name)
    {
        auto button = dialog->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        // Goes through the button controller by the button's id, so the click takes the dialog's
        // own handling path.
        dialog->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    // Called while the dialog is already open. The answers end up in this profile, so the dialog
    // must look up the current profile when it is answered, not when it opens.
    std::shared_ptr<TGameProfile> NewProfile()
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }
    bool HasEvent(const std::string& text) const
    {
        for (const auto& event : events) {
            if (event == text)
                return true;
        }
        return false;
    }

    std::shared_ptr<TMenuSkipTutorialDialog> dialog;
    int closes = 0;
    // Starts as true so that a false value proves two things: the callback ran, and the dialog was
    // no longer the top screen at that time.
    bool closedOnTop = true;
};

} // namespace

TEST_F(TMenuSkipTutorialDialogTest, YesStoresPlayAndResumes)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    dialog->SetTutorial("Upgrade", nullptr);
    Click("YesButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(closedOnTop);
    // Play is stored as not skipped but asked, so the two flags have to be read together. Only
    // "Upgrade" is marked; the flag for all tutorials stays untouched.
    EXPECT_FALSE(profile->IsTutorialSkipped("Upgrade"));
    EXPECT_TRUE(profile->IsTutorialAsked("Upgrade"));
    EXPECT_FALSE(profile->IsTutorialAllAsked());
    EXPECT_TRUE(HasEvent("SKIP_TUTORIAL_DIALOG skip=0"));
}

TEST_F(TMenuSkipTutorialDialogTest, NoStoresSkipForAllAndDoesNotResume)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    dialog->SetAllTutorials(nullptr);
    Click("NoButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // The callback belongs to Yes. After No the dialog closes without it.
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(profile->IsTutorialAllSkipped());
    EXPECT_TRUE(profile->IsTutorialAllAsked());
    EXPECT_TRUE(HasEvent("SKIP_TUTORIAL_DIALOG skip=1"));
}

TEST_F(TMenuSkipTutorialDialogTest, WithoutProfileTheAnswerStillCloses)
{
    // With no current profile there is nowhere to store the answer, but closing, the event and the
    // callback must still work.
    app->GetProfileManager()->CloseCurrentProfile();
    Click("YesButton");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(HasEvent("SKIP_TUTORIAL_DIALOG skip=0"));
    Open();
    Click("NoButton");
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}

// A second click or key that the same pass hands the dialog after it closed (the screen stack removes it only at
// its next update) does nothing: it neither answers again nor closes the screen beneath.
TEST_F(TMenuSkipTutorialDialogTest, InputAfterTheAnswerBeforeTheNextFrameIsIgnored)
{
    menus->SetEscapeKeyEnabled(true);
    // The first pass answers the dialog that SetUp opened; the second opens its own, which also
    // resets the count. The expected counts are therefore 1 for two clicks on Yes and 0 for two
    // presses of Escape.
    for (const bool keys : {false, true}) {
        SCOPED_TRACE(keys ? "Escape twice" : "Yes twice");
        if (keys) {
            Open();
            dialog->OnKeyDown(27);
            dialog->OnKeyDown(27);
        } else {
            Click("YesButton");
            Click("YesButton");
        }
        Frame();
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
        EXPECT_EQ(closes, keys ? 0 : 1);
    }
}

TEST_F(TMenuSkipTutorialDialogTest, EscapeClosesOnlyWhenAllowedAndStoresNothing)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SKIP_TUTORIAL_DIALOG}));
    menus->SetEscapeKeyEnabled(true);
    // Enter is no shortcut for Yes here: the dialog stays open even though keys are allowed.
    dialog->OnKeyDown(13);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SKIP_TUTORIAL_DIALOG}));
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(profile->IsTutorialAllAsked());
    EXPECT_FALSE(HasEvent("SKIP_TUTORIAL_DIALOG skip=0"));
    EXPECT_FALSE(HasEvent("SKIP_TUTORIAL_DIALOG skip=1"));
}
