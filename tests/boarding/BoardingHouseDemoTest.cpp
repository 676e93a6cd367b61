// The demo boarding house (data/properties/level/BoardingHouse.xml with the build's pictures) run by the headless
// level runner: opened through the menu manager, paged and bought to its end through its buttons.

#include "app/Application.h"
#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "boarding/BoardingHouse.h"
#include "boarding/BoardingHouseGame.h"
#include "boarding/BoardingHouseVisitor.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class BoardingHouseDemo : public NimboTest::HeadlessLevelTest
{
protected:
    void TearDown() override
    {
        house.reset();
        HeadlessLevelTest::TearDown();
    }
    // The demo house with the build's pictures, so that its item buttons are check boxes with their looks.
    bool StartHouse()
    {
        Murkwell::THeadlessOptions options;
        options.loadResources = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        options.screenId = ID_BOARDING_HOUSE_GAME;
        if (!StartDemo(options))
            return false;
        // The level is built when the screen first joins the widget manager, after its groups have loaded.
        run->RunUntil([&] { return run->GetGame() != nullptr; }, 60.0f);
        house = std::dynamic_pointer_cast<TBoardingHouseImpl>(run->GetGame());
        return house != nullptr && house->GetScreen() != nullptr;
    }
    std::shared_ptr<TGameProfile> Player() const
    {
        const auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
        return profile ? profile->AsGameProfile() : nullptr;
    }
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) const
    {
        return house->GetScreen()->FindButtonByName(name);
    }
    // What the button controller does on a click: check boxes toggle first and report a check.
    void Press(const std::string& name)
    {
        const auto button = Button(name);
        ASSERT_TRUE(button) << name;
        if (button->IsCheckBox()) {
            button->ToggleCheck();
            house->OnButtonCheck(button);
        } else {
            house->OnButtonClick(button);
        }
        run->Step();
    }

    std::shared_ptr<TBoardingHouseImpl> house;
};

TEST_F(BoardingHouseDemo, TheDemoHouseIsPagedAndBoughtToItsEndHeadless)
{
    ASSERT_TRUE(StartHouse());
    EXPECT_EQ(house->GetItems().size(), 9u);
    EXPECT_EQ(house->GetItemSlots().size(), 4u);
    EXPECT_EQ(house->GetBuySlots().size(), 3u);
    EXPECT_EQ(house->GetVisitors().size(), 6u);
    EXPECT_EQ(house->GetGroups().size(), 2u);
    const auto player = Player();
    ASSERT_TRUE(player);

    // Without points every item shows its "_DISABLED" look; the second page shows the lock.
    EXPECT_EQ(Button("ItemBedButton")->GetWidget()->m_normalImage, "IMAGE_BH_ICON_BED_1_DISABLED");
    // Without points an item only opens its panel, and its levels are refused.
    Press("ItemBedButton");
    ASSERT_EQ(house->GetState(), TBoardingHouseImpl::kBuyPanel);
    Press("ItemBedKind00Button");
    EXPECT_EQ(house->GetItems()[0].config->GetLevel(), -1);
    Press("BackButton");
    ASSERT_EQ(house->GetState(), TBoardingHouseImpl::kItemPanel);

    // Paging: to the second page, whose buttons are locked, and back.
    Press("ScrollRightButton");
    EXPECT_EQ(house->GetFirstVisibleItem(), 4);
    EXPECT_FALSE(Button("ItemSofaButton")->IsEnabled());
    EXPECT_EQ(Button("ItemSofaButton")->GetWidget()->m_normalImage, "IMAGE_BH_ICON_LOCK");
    Press("ScrollLeftButton");
    EXPECT_EQ(house->GetFirstVisibleItem(), 0);

    // Stars earned in the hotel arrive through the game interface; then every item is bought, page by page.
    house->AddStars(400);
    EXPECT_EQ(player->GetSpecialPointCount(), 400);
    const char* const order[] = {"Bed", "Lamp", "Rug", "Table", "Sofa", "Plant", "Clock", "Painting", "Piano"};
    for (const char* item : order) {
        SCOPED_TRACE(item);
        Press(std::string("Item") + item + "Button");
        ASSERT_EQ(house->GetState(), TBoardingHouseImpl::kBuyPanel);
        Press(std::string("Item") + item + "Kind00Button");
        ASSERT_EQ(house->GetState(), TBoardingHouseImpl::kItemPanel);
    }
    EXPECT_TRUE(house->IsFinished());
    EXPECT_EQ(house->GetFirstVisibleItem(), 8);
    // First levels: 10 + 8 + 5 + 12 + 20 + 6 + 18 + 15 + 100.
    EXPECT_EQ(player->GetSpecialPointCount(), 400 - 194);
    EXPECT_EQ(player->GetInt("Common.ItemPiano", -1), 0);
    // The piano opened its place to the visitors (group 2 of the variant mask).
    EXPECT_EQ(house->GetScreen()->GetScene()->GetVariantMask(), 3u);
    // The visitors walk meanwhile; after the fireworks the house goes on quietly.
    run->Run(5.0f);
    int inside = 0;
    for (const auto& visitor : house->GetVisitors())
        inside += visitor->IsOffscreen() ? 0 : 1;
    EXPECT_LE(inside, 5);
    EXPECT_EQ(house->GetCommandList()->GetCount(), 0u);

    // Play leads on (no play session: the main menu), behind the loading screen while the loader thread loads the
    // menu's groups, which takes a busy machine more frames.
    const auto onTop = [&] {
        const auto stack = run->GetMenuStack();
        return stack.empty() ? int(ID_NONE) : stack.back();
    };
    Press("PlayButton");
    StepUntil([&] { return onTop() == ID_MAIN; });
    EXPECT_EQ(onTop(), ID_MAIN);
}

} // namespace
