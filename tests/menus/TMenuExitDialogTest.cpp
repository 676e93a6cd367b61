/*
 * Opens the exit question over the main menu from a small layout and checks that Yes quits through
 * the application's command list, while No and Escape just close the dialog. The tests step that
 * list by hand, which separates the click from the quit.
 */
#include "MenuTestSupport.h"

#include "engine/core/CommandManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuExitDialog.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

class TMenuExitDialogTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // No closes through its own dialog property, ID_BACK. Yes carries none, so what it does
        // comes from the class.
        PutFile("properties/menu/MenuExitDialog.xml", R"(<scene>
  <variables>
    <struct name="YesButton" clip="Yes" text="#Yes"/>
    <struct name="NoButton" clip="No" text="#No" dialog="ID_BACK"/>
  </variables>
  <root>
    <clip name="Yes" transx="400" transy="400"/>
    <clip name="No" transx="600" transy="400"/>
  </root>
</scene>
)");
        menus->SwitchTo(ID_MAIN);
        menus->ShowDialog(ID_EXIT_DIALOG);
        Frame();
        dialog = menus->GetTopScreenAs<TMenuExitDialog>();
        ASSERT_TRUE(dialog);
    }
    void Click(const std::string& name)
    {
        auto button = dialog->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        dialog->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }

    std::shared_ptr<TMenuExitDialog> dialog;
};

} // namespace

TEST_F(TMenuExitDialogTest, YesQuitsAtTheNextCommandStep)
{
    Click("YesButton");
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    // The click only queues the quit; the application starts quitting when the command list is
    // next updated.
    app->GetCommandList()->Update(0.016f);
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(TMenuExitDialogTest, NoAndEscapeClose)
{
    Click("NoButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));

    menus->ShowDialog(ID_EXIT_DIALOG);
    Frame();
    // The first dialog is closed, so the member has to be pointed at the new one.
    dialog = menus->GetTopScreenAs<TMenuExitDialog>();
    ASSERT_TRUE(dialog);
    dialog->OnKeyDown(13);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
    menus->SetEscapeKeyEnabled(true);
    dialog->OnKeyDown(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // Stepping the list shows that closing left no quit waiting in it.
    app->GetCommandList()->Update(0.016f);
    EXPECT_FALSE(app->IsQuitting());
}
