/*
 * Drives menu screens through a real menu manager and widget manager and checks what a layout file
 * gives them: buttons, click routing, one-time loading and visibility. A recording screen,
 * registered once under its own id, logs the events that reach it, and its layout is written to
 * disk before each test. Tests that open it through the manager put the main menu beneath it and
 * run a frame, since a switched screen enters the widget tree only at the next update. Others
 * create a screen directly and hand it to the widget manager themselves.
 */
#include "MenuTestSupport.h"

#include "Renderer/Graphics.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/ButtonEx.h"
#include "menus/MenuGame.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

// Must differ from every id already registered: AddRecordingRow takes a row found under it for its
// own and adds nothing.
constexpr int kRecording = 0x40001;
const char* const kLayout = "properties/menu/TestRecording.xml";

// Keeps the order in which its events arrived.
class RecordingMenu : public TMenuBase
{
public:
    // The base handler is not called, yet the layout's next and dialog targets are still followed,
    // so navigation does not depend on an override passing the click on.
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override
    {
        log.push_back("click " + button->GetName());
    }
    void OnKey(int code) override { log.push_back("key " + std::to_string(code)); }
    void OnKeyUp(int code) override { log.push_back("up " + std::to_string(code)); }
    void Load() override
    {
        // Counted before the base loads, so a callback fired during the base call already sees
        // this load.
        ++loads;
        TMenuBase::Load();
    }

    std::vector<std::string> log;
    int loads = 0;
};

// Counts what reaches it of texts, rectangles and pictures.
class CountingGraphics : public Nimbo::Graphics
{
public:
    void DrawString(const std::wstring&, float, float, int, const Nimbo::Matrix3*) override { ++submissions; }
    void SubmitRect(float, float, float, float, uint32_t) override { ++submissions; }
    void SubmitImageAt(const std::shared_ptr<Nimbo::Image>&, float, float, const ImageDrawParams&) override
    {
        ++submissions;
    }
    void SubmitImageTransformed(const std::shared_ptr<Nimbo::Image>&, const Nimbo::Matrix3x3&,
                                const ImageDrawParams&) override
    {
        ++submissions;
    }
    int submissions = 0;
};

// The registry is a singleton that outlives a single test, so the row is added only if an earlier
// test has not done so.
void AddRecordingRow()
{
    TMenuRegistry& registry = TMenuRegistry::Instance();
    if (registry.FindById(kRecording))
        return;
    TMenuRegistry::Add(registry, kRecording, "ID_TEST_RECORDING", kLayout, 0,
                       [](const std::shared_ptr<TApplication>& app, const std::string& layout) {
                           // Create is handed the screen's own shared pointer, so the screen has
                           // to be owned by one first.
                           auto screen = std::make_shared<RecordingMenu>();
                           screen->Create(screen, app, layout);
                           return screen;
                       });
}

class TMenuBaseTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        AddRecordingRow();
        // The three buttons cover the three outcomes of a click: next leaves the screen, dialog
        // opens one above it, and neither changes nothing on the stack.
        PutFile(kLayout, R"(<scene>
  <variables>
    <struct name="BackButton" clip="Back" text="#Back" next="ID_BACK"/>
    <struct name="SettingsButton" clip="Settings" text="#Settings" dialog="ID_SETTINGS_DIALOG"/>
    <struct name="PlainButton" clip="Plain" text="#Plain"/>
  </variables>
  <root>
    <FilledRect name="Panel" width="400" height="300" color="0xFF203040"/>
    <clip name="Back" transx="100" transy="100"/>
    <clip name="Settings" transx="100" transy="200"/>
    <clip name="Plain" transx="100" transy="300"/>
  </root>
</scene>
)");
    }

    // The main menu goes first so that ID_BACK has a screen to return to. The result is null if
    // another screen ended up on top, so callers assert it.
    std::shared_ptr<RecordingMenu> Open()
    {
        menus->SwitchTo(ID_MAIN);
        menus->SwitchTo(kRecording);
        Frame();
        return std::dynamic_pointer_cast<RecordingMenu>(menus->GetTopScreen());
    }
    // Goes straight to the controller by button id, without a mouse position. A failed assertion
    // here ends only this helper, not the calling test.
    void Click(const std::shared_ptr<TMenuBase>& menu, const std::string& name)
    {
        auto button = menu->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        menu->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
};

} // namespace

TEST_F(TMenuBaseTest, LayoutButtonsLeadThroughTheManagerAfterTheScreensOwnHandler)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->GetScene()->GetRoot()->FindChild("Panel"));
    EXPECT_EQ(menu->GetButtons().size(), 3u);
    EXPECT_EQ(menu->GetButton("PlainButton"), menu->FindButtonByName("PlainButton"));
    EXPECT_EQ(menu->FindButtonById(menu->GetButtonId("PlainButton")), menu->GetButton("PlainButton"));

    // No next and no dialog: the click is logged but the stack stays as it was.
    Click(menu, "PlainButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, kRecording}));

    // The screen's own handler runs first; then the dialog opens.
    Click(menu, "SettingsButton");
    EXPECT_EQ(menu->log, (std::vector<std::string>{"click PlainButton", "click SettingsButton"}));
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, kRecording, ID_SETTINGS_DIALOG}));
    // ID_BACK opens nothing; it closes the settings dialog and leaves the recording screen on top
    // again.
    menus->ShowDialog(ID_BACK);
    Frame();

    Click(menu, "BackButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // The closed screen is still alive for the rest of its handler, and leaves the widget tree at the next update.
    EXPECT_EQ(menu->log.back(), "click BackButton");
    Frame();
    EXPECT_FALSE(OnScreenStack(menu));
    EXPECT_FALSE(menu->GetManager());
}

TEST_F(TMenuBaseTest, LibraryButtonsAreMadeThroughTheScreenAndTheTextHookDrawsNothing)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    // Read before the removal, after which the name no longer finds a button.
    const int oldId = menu->GetButtonId("PlainButton");
    menu->RemoveButtonById("PlainButton");
    EXPECT_FALSE(menu->GetButton("PlainButton"));

    // The layout's struct of that name outlives the removed button, so the button can be made
    // again; MissingButton has no struct and gives null.
    auto plain = menu->CreateLibraryButton("PlainButton");
    ASSERT_TRUE(plain);
    EXPECT_EQ(menu->GetButton("PlainButton"), plain);
    EXPECT_NE(plain->GetId(), oldId);
    EXPECT_FALSE(menu->CreateLibraryButton("PlainButton")) << "a name is made once";
    EXPECT_FALSE(menu->CreateLibraryButton("MissingButton"));
    Click(menu, "PlainButton");
    EXPECT_EQ(menu->log, (std::vector<std::string>{"click PlainButton"}));

    CountingGraphics graphics;
    menu->DrawOutlinedText(graphics);
    EXPECT_EQ(graphics.submissions, 0);
}

TEST_F(TMenuBaseTest, KeysReachTheScreensKeyOperations)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    menu->OnKeyDown(27);
    menu->OnKeyUp(32);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"key 27", "up 32"}));
}

TEST_F(TMenuBaseTest, LayoutLoadsOnceAndTheFirstShowCallbackRunsOnce)
{
    int shown = 0;
    // Tells a callback that never ran (-1) from one that ran before the layout was loaded (0).
    int loadsWhenShown = -1;
    std::shared_ptr<RecordingMenu> menu;
    // This callback runs before the screen is shown, which leaves time to set the first-show
    // callback.
    menus->SwitchTo(kRecording, [&](const std::shared_ptr<TMenuBase>& screen) {
        menu = std::dynamic_pointer_cast<RecordingMenu>(screen);
        screen->SetOnFirstShow([&] {
            ++shown;
            loadsWhenShown = menu->loads;
        });
    });
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->IsOnScreen());
    Frame();
    EXPECT_TRUE(menu->IsOnScreen());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(loadsWhenShown, 1);

    auto widgets = app->GetWidgetManager();
    // A second showing, now with a path this test never writes: another load would raise the count
    // to 2 and lose the panel and buttons.
    widgets->RemoveWidget(menu.get());
    menu->SetLayoutPath("properties/menu/Elsewhere.xml");
    widgets->AddWidget(menu.get());
    EXPECT_EQ(menu->loads, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(menu->GetScene()->GetRoot()->FindChild("Panel"));
    EXPECT_EQ(menu->GetButtons().size(), 3u);
}

TEST_F(TMenuBaseTest, MissingOrBrokenLayoutLeavesAnEmptyScreen)
{
    // A broken file keeps what was read before the fault: here, nothing that makes a button.
    PutFile("properties/menu/Broken.xml", "<scene><variables><struct name=\"AButton\" text=");
    for (const char* layout : {"properties/menu/Missing.xml", "properties/menu/Broken.xml"}) {
        auto menu = std::make_shared<RecordingMenu>();
        ASSERT_TRUE(menu->Create(menu, app, layout));
        bool shown = false;
        menu->SetOnFirstShow([&] { shown = true; });
        // Only the missing file has a fixed return value; for the broken one just the absence of
        // buttons is checked.
        if (std::string(layout).find("Missing") != std::string::npos)
            EXPECT_FALSE(menu->LoadLayout());
        else
            menu->LoadLayout();
        EXPECT_TRUE(menu->GetButtons().empty()) << layout;
        app->GetWidgetManager()->AddWidget(menu.get());
        EXPECT_TRUE(shown) << layout;
        // The widget manager was given a raw pointer, so the screen is taken out before its last
        // shared pointer goes at the end of the pass.
        app->GetWidgetManager()->RemoveWidget(menu.get());
    }
}

TEST_F(TMenuBaseTest, GameScreensLoadNoLayoutWhateverTheyAreGiven)
{
    auto screen = std::make_shared<TMenuGame>();
    // The layout exists and holds three buttons, so an empty screen shows that the path was
    // ignored, not that the file was missing.
    ASSERT_TRUE(screen->Create(screen, app, kLayout));
    EXPECT_EQ(screen->GetLayoutPath(), "");
    // Having no layout to load counts as success, unlike a missing file.
    EXPECT_TRUE(screen->LoadLayout());
    EXPECT_FALSE(screen->GetScene()->GetRoot() && screen->GetScene()->GetRoot()->GetChildCount() > 0);
    EXPECT_TRUE(screen->GetButtons().empty());
}

TEST_F(TMenuBaseTest, DeactivationHidesTheScreenWithItsButtons)
{
    auto menu = Open();
    ASSERT_TRUE(menu);
    auto button = menu->FindButtonByName("PlainButton");
    ASSERT_TRUE(button && button->GetWidget());
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(button->GetWidget()->IsShown());

    // The loading screen is modal: everything beneath it goes dark.
    menus->ShowDialog(ID_LOADING);
    Frame();
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(button->GetWidget()->IsShown());

    menus->ShowDialog(ID_BACK);
    Frame();
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(button->GetWidget()->IsShown());

    // A hidden clip keeps its button hidden when the screen comes back.
    button->SetShown(false);
    // Called on the screen directly, without the manager: reactivation must restore each button's
    // own state, not show them all.
    menu->SetActive(false);
    menu->SetActive(true);
    EXPECT_FALSE(button->GetWidget()->IsShown());
}
