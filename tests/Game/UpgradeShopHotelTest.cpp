// The upgrade shop as the hotel level opens it over the demo level: headless, the shop state opens the dialog, the
// level behind it previews and shows what is bought, and leaving the shop puts the owned levels back; drawn by the
// OpenGL back end into a real window, the shop is kept as screenshots ("hotel_shop_*.ppm" and ".png" in the build
// folder) while the pointer moves over an upgrade and buys it. Without a display the drawn test is skipped.
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "app/Application.h"
#include "app/Config.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/content/Clip.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/ButtonEx.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuUpgradeDialog.h"

#include "tests/Common/HeadlessLevelSupport.h"
#include "tests/Game/HotelWindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The shop's steps over the level run of the fixture they are added to (headless, or drawn in a window).
template <class Fixture> class UpgradeShopSteps : public Fixture
{
protected:
    using Fixture::run;

    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    std::shared_ptr<TGameProfile> Player() const
    {
        const auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
        return profile ? profile->AsGameProfile() : nullptr;
    }
    std::shared_ptr<TMenuUpgradeDialog> Shop() const
    {
        return run->GetApplication()->GetMenuManager()->template GetTopScreenAs<TMenuUpgradeDialog>();
    }
    std::shared_ptr<Nimbo::Clip> LevelClip(const std::string& path) const
    {
        return Hotel()->GetGameScreen()->GetScene()->GetRoot()->FindChild(path);
    }
    // Plays the shift until it runs, then opens the shop as the level's shop button does, with the points scored.
    void OpenShop(int points)
    {
        Player()->SetTutorialAll(true, true);
        ASSERT_TRUE(run->RunUntil([&] { return Hotel() && Hotel()->GetState() == kHotelPlaying; }, 5.0f));
        // Points scored in the shift: the shop banks them with the level's points when it opens.
        Hotel()->AddPoints(points);
        Hotel()->SetState(kHotelShop);
        ASSERT_TRUE(run->RunUntil([&] { return Shop() != nullptr; }, 1.0f));
        run->Step();
    }
    void Press(const std::string& name)
    {
        const auto button = Shop()->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        Shop()->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
};

using UpgradeShopHotelTest = UpgradeShopSteps<NimboTest::HeadlessLevelTest>;

} // namespace

TEST_F(UpgradeShopHotelTest, TheShopStateOpensTheShopAndLeavingItKeepsOnlyWhatWasBought)
{
    // The ninth stage, where the shop of the first level offers all its upgrades.
    Murkwell::THeadlessOptions options;
    options.stage = 8;
    ASSERT_TRUE(StartDemo(options));
    OpenShop(100);
    ASSERT_EQ(run->GetMenuStack().back(), ID_UPGRADE_DIALOG);
    EXPECT_EQ(Hotel()->GetState(), kHotelShop);
    EXPECT_EQ(Shop()->GetUpgradeButtons().size(), 7u);
    // While the shop is open the upgrades the player does not own are shown in the level, translucent.
    EXPECT_TRUE(LevelClip("Rug.Level1")->IsVisible());
    EXPECT_TRUE(LevelClip("Upgrades.Lounge.Level1")->IsVisible());

    Press("Lamp");
    EXPECT_EQ(Player()->GetPoints(), 70);
    Press("BackButton");
    ASSERT_TRUE(run->RunUntil([&] { return Hotel()->GetState() == kHotelPlaying; }, 2.0f));
    EXPECT_EQ(run->GetMenuStack().back(), ID_HOTEL_GAME);
    EXPECT_TRUE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_FALSE(LevelClip("Rug.Level1")->IsVisible());
    EXPECT_FALSE(LevelClip("Upgrades.Lounge.Level1")->IsVisible());
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level0")->IsVisible());
    EXPECT_EQ(Hotel()->GetConfig()->GetUpgradeMap().at("Lamp")->GetLevel(), 0);
}

TEST_F(UpgradeShopHotelTest, TheSecondLevelOffersItsChestAndEscapeGoesToThePauseMenu)
{
    // The third stage of the second level, where the chest comes into the shop beside the shoes and the lift.
    Murkwell::THeadlessOptions options;
    options.level = 1;
    options.stage = 2;
    ASSERT_TRUE(StartDemo(options));
    OpenShop(300);
    const auto names = [&] {
        std::vector<std::string> listed;
        for (const auto& button : Shop()->GetUpgradeButtons())
            listed.push_back(button->GetName());
        return listed;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Chest", "Elevator00", "Player"}));
    Press("Chest");
    EXPECT_EQ(Player()->GetPoints(), 50);
    EXPECT_TRUE(LevelClip("Upgrades.Chest.Level1")->IsVisible());
    // Complete now: its button is gone.
    EXPECT_EQ(names(), (std::vector<std::string>{"Elevator00", "Player"}));

    run->Key(27);
    run->Step();
    EXPECT_EQ(run->GetMenuStack().back(), ID_IN_GAME);
}

namespace {

class UpgradeShopPixelTest : public UpgradeShopSteps<NimboTest::HotelWindowTest>
{
protected:
    // The demo level with the build's generated pictures.
    bool StartDrawn()
    {
        Murkwell::THeadlessOptions options;
        options.renderer = renderer_;
        options.loadResources = true;
        options.draw = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        // The ninth stage, where the shop of the first level offers all its upgrades.
        options.stage = 8;
        if (!StartDemo(options))
            return false;
        // The texts as a player reads them.
        run->GetApplication()->LoadLocalization();
        return StepUntilBuilt();
    }
    // The centre of an upgrade's button on the screen.
    Nimbo::WidgetPoint Centre(const std::string& name) const
    {
        const auto button = Shop()->FindButtonByName(name);
        if (!button)
            return {};
        const auto& widget = button->GetWidget();
        Nimbo::WidgetPoint at = widget->GetAbsolutePosition();
        at.x += widget->GetWidth() / 2;
        at.y += widget->GetHeight() / 2;
        return at;
    }
};

} // namespace

TEST_F(UpgradeShopPixelTest, TheShopPreviewsTheUpgradeUnderThePointerAndBuysItOnAClick)
{
    ASSERT_TRUE(StartDrawn());
    OpenShop(100);
    run->Step();
    Screenshot("shop_open");
    // The lamp is previewed translucent over the backdrop, the shop's column on the left.
    const uint32_t translucent = Pixel(300, 158);
    EXPECT_FALSE(Near(translucent, 0xC8AA50, 8)) << std::hex << translucent;

    const Nimbo::WidgetPoint lamp = Centre("Lamp");
    ASSERT_GT(lamp.x, 0);
    run->Move(lamp.x, lamp.y);
    run->Step();
    Screenshot("shop_hover");
    EXPECT_TRUE(Near(Pixel(300, 158), 0xC8AA50)) << std::hex << Pixel(300, 158);
    const auto panel = Shop()->GetScene()->GetRoot()->FindChild("UpgradeEnabled");
    ASSERT_TRUE(panel->IsVisible());
    const auto corner = panel->GetWorldPosition();
    // The panel's green frame lies to the right of and below the button.
    EXPECT_GT(corner.x, lamp.x);
    EXPECT_TRUE(Near(Pixel(int(corner.x) + 1, int(corner.y) + 60), 0x78E68C, 40))
        << std::hex << Pixel(int(corner.x) + 1, int(corner.y) + 60);
    // Below the hint (its texts end above y 104 of the panel) the panel is plain: no caption of its own.
    for (int y = int(corner.y) + 106; y < int(corner.y) + 114; ++y)
        for (int x = int(corner.x) + 6; x < int(corner.x) + 274; ++x)
            ASSERT_TRUE(Near(Pixel(x, y), 0x183424, 30)) << x << "," << y << ": " << std::hex << Pixel(x, y);

    // The purchase sparkles over the shop's button; the sparkle is the shop's, so nothing of it stays in the level
    // once the shop has closed.
    const auto levelParticles = std::dynamic_pointer_cast<TGameBase>(Hotel()->GetGameScreen())->GetParticleManager();
    ASSERT_TRUE(levelParticles);
    const int inTheLevel = levelParticles->GetCount();
    run->Click(lamp.x, lamp.y);
    run->Step();
    run->Step();
    Screenshot("shop_bought");
    EXPECT_EQ(Player()->GetPoints(), 70);
    EXPECT_EQ(Hotel()->GetConfig()->GetUpgradeMap().at("Lamp")->GetLevel(), 0);
    EXPECT_EQ(Shop()->GetParticleManager()->GetCount(), 1);
    EXPECT_EQ(levelParticles->GetCount(), inTheLevel);
    Press("BackButton");
    ASSERT_TRUE(run->RunUntil([&] { return Hotel()->GetState() == kHotelPlaying; }, 2.0f));
    EXPECT_EQ(levelParticles->GetCount(), inTheLevel);
}
