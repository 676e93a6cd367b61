/*
 * Builds real menu screens from the demo data and checks that each layout holds the named parts
 * its screen needs. The fixture starts the application and mounts the data folder; Make then
 * creates a screen through its registry row and loads it, without opening it on the menu stack.
 * The test queries the loaded scenes and buttons directly, so no frame has to run.
 */
#include "MenuTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/ui/Button.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuIntro.h"
#include "menus/MenuLoading.h"
#include "menus/MenuSkipTutorialDialog.h"
#include "tests/engine/content/ContentTestSupport.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

// The demo data's own layouts, read from the source tree: they must hold the parts their screens look for.
class MenuLayoutsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        system->m_renderer = std::make_shared<LoadingRenderer>();
        // Must follow the base SetUp, which initialises the pak layer this mount goes into.
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, false));
    }
    // The number must have a registry row. A screen of another type than T comes back as null and
    // unloaded, which the caller's ASSERT_TRUE reports.
    template <class T> std::shared_ptr<T> Make(int number)
    {
        const MenuInfo* row = TMenuRegistry::Instance().FindById(number);
        auto screen = std::dynamic_pointer_cast<T>(row->factory(app, row->layoutPath));
        if (screen)
            screen->Load();
        return screen;
    }
};

} // namespace

TEST_F(MenuLayoutsTest, DemoLayoutsHoldWhatTheirScreensUse)
{
    auto loading = Make<TMenuLoading>(ID_LOADING);
    ASSERT_TRUE(loading);
    auto root = loading->GetScene()->GetRoot();
    ASSERT_TRUE(root->FindChild("ProgressBar"));
    ASSERT_TRUE(root->FindChild("Bar.PIVOT_Bar.Bar"));
    auto bar = std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(root->FindChild("Bar")->GetContent());
    ASSERT_TRUE(bar);
    // Strictly less: equal times would leave the bar no span to run through.
    EXPECT_LT(bar->GetNamedFrameTime("Begin", 0), bar->GetNamedFrameTime("End", 0));
    EXPECT_GE(bar->GetNamedFrameTime("Begin", 0), 0);

    auto intro = Make<TMenuIntro>(ID_INTRO);
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->GetSlides().size(), 3u);
    EXPECT_TRUE(intro->FindButtonByName("SkipButton"));
    // The slide count above is only an EXPECT, so the test would carry on and call front() on an
    // empty list.
    ASSERT_FALSE(intro->GetSlides().empty());
    EXPECT_FALSE(intro->GetSlides().front()->skippable);
    for (const char* part : {"Slides", "Fader", "Background"})
        EXPECT_TRUE(intro->GetScene()->GetRoot()->FindChild(part)) << part;

    auto exit = Make<TMenuExitDialog>(ID_EXIT_DIALOG);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->FindButtonByName("YesButton"));
    auto no = exit->FindButtonByName("NoButton");
    ASSERT_TRUE(no);
    EXPECT_EQ(no->m_dialog, "ID_BACK");

    // The skip question closes itself: a "dialog" property would close it twice.
    auto skip = Make<TMenuSkipTutorialDialog>(ID_SKIP_TUTORIAL_DIALOG);
    ASSERT_TRUE(skip);
    for (const char* name : {"YesButton", "NoButton"}) {
        auto button = skip->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->m_dialog.empty()) << name;
    }
}
