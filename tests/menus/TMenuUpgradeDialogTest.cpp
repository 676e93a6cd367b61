// The upgrade shop over a game screen holding a level scene, with the demo data's layout, texts and pictures (every
// picture loads as 64 x 32): the list of upgrades, buying with the points, the reset, the previews in the level
// scene with their hint panels, touch mode with its tap panel, the first-visit tutorial and Escape.
#include "DemoDialogTestSupport.h"

#include "Common/Tutorial.h"
#include "app/GameProfile.h"
#include "app/HotelConfig.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/core/System.h"
#include "engine/ui/ButtonEx.h"
#include "engine/ui/InputManager.h"
#include "menus/MenuUpgradeDialog.h"
#include "tests/Common/FakeGame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using MenuTest::DemoDialogFixture;

namespace {

class TMenuUpgradeDialogTest : public DemoDialogFixture
{
protected:
    void SetUp() override
    {
        DemoDialogFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The string tables of the demo data, mounted after the application started.
        app->LoadLocalization();
        auto created = app->GetProfileManager()->CreateProfile(L"Ann");
        ASSERT_TRUE(created);
        profile = created->AsGameProfile();
        ASSERT_TRUE(profile);
        // Most tests look at the shop itself; the tutorial has its own test.
        profile->SetBool("UpgradeDialog.Tutorial.Enable", false);
    }
    void TearDown() override
    {
        dialog.reset();
        game->config.reset();
        screen.reset();
        DemoDialogFixture::TearDown();
    }

    // A game screen on the screen stack with its level and the level's configuration, as the hotel stands under the
    // shop.
    void StartLevel(const std::string& levelName = "Level_00")
    {
        screen = NimboTest::SceneGameScreen::Make(app, levelName);
        ASSERT_TRUE(screen && screen->levelLoaded) << levelName;
        game->screen = screen;
        app->PushScreen(screen, false);
        Frame();
        NimboTest::LoadConfig<THotelConfig>(game);
        app->SetCurrentGame(game);
    }
    void Open(int points)
    {
        profile->SetPoints(points);
        menus->ShowDialog(ID_UPGRADE_DIALOG);
        Frame();
        dialog = menus->GetTopScreenAs<TMenuUpgradeDialog>();
        ASSERT_TRUE(dialog);
    }
    // What the button controller does on a click (check boxes toggle first, then report a check).
    void Press(const std::string& name)
    {
        auto button = dialog->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        dialog->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    std::set<std::string> Listed() const
    {
        std::set<std::string> names;
        for (const auto& button : dialog->GetUpgradeButtons())
            names.insert(button->GetName());
        return names;
    }
    std::wstring Label(const std::string& name) const
    {
        auto button = dialog->FindButtonByName(name);
        return button ? button->GetText() : L"<no button " + Nimbo::Utf8ToWide(name) + L">";
    }
    std::shared_ptr<TUpgradeConfig> Record(const std::string& name) const
    {
        return game->config->GetUpgradeMap().at(name);
    }
    std::shared_ptr<Nimbo::Clip> LevelClip(const std::string& path) const
    {
        return screen->GetScene()->GetRoot()->FindChild(path);
    }
    // The alpha of the picture under a level clip.
    int PictureAlpha(const std::string& path) const
    {
        auto image = Nimbo::ClipContentAsImage(LevelClip(path + ".Picture"));
        return image ? image->GetOwnColor().a : -1;
    }
    std::shared_ptr<Nimbo::Clip> Panel(const std::string& name) const
    {
        return dialog->GetScene()->GetRoot()->FindChild(name);
    }
    // The one hint panel on screen; empty when none is.
    std::string ShownPanel() const
    {
        std::string shown;
        for (const char* name : {"UpgradeEnabled", "UpgradeDisabled", "UpgradeTapEnabled", "UpgradeTapDisabled"})
            if (Panel(name)->IsVisible())
                shown += shown.empty() ? name : std::string("+") + name;
        return shown;
    }
    void Hover(const std::string& name, bool over)
    {
        auto button = dialog->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        button->GetWidget()->SetOver(over);
    }

    std::shared_ptr<TGameProfile> profile;
    std::shared_ptr<NimboTest::SceneGameScreen> screen;
    std::shared_ptr<NimboTest::FakeGame> game = std::make_shared<NimboTest::FakeGame>();
    std::shared_ptr<TMenuUpgradeDialog> dialog;
};

} // namespace

TEST_F(TMenuUpgradeDialogTest, ListsTheLevelsUpgradesWithTheirLevelsAndTheirPrices)
{
    StartLevel();
    Open(100);
    EXPECT_EQ(Listed(),
              (std::set<std::string>{"Cat", "ClientVampire", "Elevator00", "HotelRoom03", "Lamp", "Player", "Rug"}));
    // The owned level and the number of levels follow the button's own text.
    EXPECT_EQ(Label("Player"), L"Shoes (1/3)");
    EXPECT_EQ(Label("Lamp"), L"Lamp (0/2)");
    EXPECT_EQ(Label("Rug"), L"Rug (0/1)");
    EXPECT_EQ(TextOf(dialog, "_root.PointCount"), L"100");
    // Too dear for the points: a checked check box showing its disabled picture; affordable ones stay plain.
    auto lift = dialog->FindButtonByName("Elevator00");
    EXPECT_TRUE(lift->IsCheckBox() && lift->IsChecked());
    EXPECT_EQ(lift->GetWidget()->m_normalImage, "IMAGE_UPGRADE_BUTTON_DISABLED");
    EXPECT_FALSE(dialog->FindButtonByName("Lamp")->IsChecked());
    // Each upgrade's button lies under "Buttons", stacked by the layout from the start.
    auto lampHost = Panel("Buttons.Lamp");
    ASSERT_TRUE(lampHost);
    EXPECT_EQ(dialog->FindButtonByName("Lamp")->GetButtonClip()->GetParent(), lampHost);
    dialog->RefreshButtons();
    EXPECT_FLOAT_EQ(dialog->FindButtonByName("Player")->GetButtonClip()->GetWorldPosition().y, 150.0f);
    EXPECT_FLOAT_EQ(dialog->FindButtonByName("Lamp")->GetButtonClip()->GetWorldPosition().y, 400.0f);
}

TEST_F(TMenuUpgradeDialogTest, BuyingSpendsThePointsAndPutsTheLevelOnTheLevelScene)
{
    StartLevel();
    Open(200);
    Press("Lamp");
    EXPECT_EQ(profile->GetPoints(), 170);
    EXPECT_EQ(Record("Lamp")->GetLevel(), 0);
    EXPECT_TRUE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_EQ(PictureAlpha("Lamp.Level1"), 255);
    EXPECT_EQ(Label("Lamp"), L"Lamp (1/2)");
    EXPECT_EQ(TextOf(dialog, "_root.PointCount"), L"170");
    EXPECT_NE(ReadBytes("GameplayLog.txt").find(" \tUPGRADE: UPGRADE_LAMP_1"), std::string::npos);

    // 200 for the elevator is more than 170: nothing changes.
    Press("Elevator00");
    EXPECT_EQ(profile->GetPoints(), 170);
    EXPECT_EQ(Record("Elevator00")->GetLevel(), 0);

    // The last level of an upgrade whose button is no check box takes the button off the list.
    Press("Lamp");
    EXPECT_EQ(profile->GetPoints(), 110);
    EXPECT_EQ(Record("Lamp")->GetLevel(), 1);
    EXPECT_FALSE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_TRUE(LevelClip("Lamp.Level2")->IsVisible());
    EXPECT_EQ(Listed().count("Lamp"), 0u);
    EXPECT_FALSE(dialog->FindButtonByName("Lamp"));

    // A price equal to the points is paid, down to 0.
    profile->SetPoints(45);
    Press("Rug");
    EXPECT_EQ(profile->GetPoints(), 0);
    EXPECT_EQ(Record("Rug")->GetLevel(), 0);
}

TEST_F(TMenuUpgradeDialogTest, TheResetTakesEveryLevelBackWithoutRefund)
{
    StartLevel();
    Open(400);
    Press("Lamp");
    Press("Player");
    ASSERT_EQ(profile->GetPoints(), 220);
    ASSERT_TRUE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());

    Press("ResetButton");
    EXPECT_EQ(profile->GetPoints(), 220);
    EXPECT_EQ(Record("Lamp")->GetLevel(), -1);
    // A first level that was never for sale is owned again.
    EXPECT_EQ(Record("Player")->GetLevel(), 0);
    EXPECT_EQ(Label("Player"), L"Shoes (1/3)");
    EXPECT_EQ(Label("Lamp"), L"Lamp (0/2)");
    EXPECT_FALSE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level0")->IsVisible());
    EXPECT_FALSE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());
}

TEST_F(TMenuUpgradeDialogTest, PointingAtAnUpgradePreviewsItsNextLevelWithItsHintPanel)
{
    StartLevel();
    Open(90);
    // Not pointed at: an upgrade without a level shows its first level translucent, one with a level shows that.
    dialog->Update(0.016f);
    EXPECT_EQ(ShownPanel(), "");
    EXPECT_TRUE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_EQ(PictureAlpha("Lamp.Level1"), 160);
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level0")->IsVisible());
    EXPECT_FALSE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());

    Hover("Lamp", true);
    dialog->Update(0.016f);
    EXPECT_EQ(PictureAlpha("Lamp.Level1"), 255);
    EXPECT_EQ(ShownPanel(), "UpgradeEnabled");
    EXPECT_EQ(TextOf(dialog, "_root.UpgradeEnabled.Title"), L"Lamp");
    EXPECT_EQ(TextOf(dialog, "_root.UpgradeEnabled.Cost.Value"), L"30");
    EXPECT_EQ(TextOf(dialog, "_root.UpgradeEnabled.Hint"), L"A lamp lights the corridor.");
    EXPECT_EQ(dialog->GetHintedButton(), dialog->FindButtonByName("Lamp"));

    // The next level of an owned upgrade replaces the owned one while pointed at; the price decides the panel.
    Hover("Lamp", false);
    Hover("Player", true);
    dialog->Update(0.016f);
    EXPECT_FALSE(LevelClip("Upgrades.Shoes.Level0")->IsVisible());
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());
    EXPECT_EQ(ShownPanel(), "UpgradeDisabled");
    EXPECT_EQ(TextOf(dialog, "_root.UpgradeDisabled.Cost.Value"), L"150");
    Hover("Player", false);
    dialog->Update(0.016f);
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level0")->IsVisible());
    EXPECT_FALSE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());
    EXPECT_EQ(ShownPanel(), "");

    // A price equal to the points is affordable.
    Hover("ClientVampire", true);
    dialog->Update(0.016f);
    EXPECT_EQ(ShownPanel(), "UpgradeEnabled");

    // Every rebuild of the list makes the previews opaque and puts the owned levels back.
    Press("ResetButton");
    EXPECT_EQ(PictureAlpha("Lamp.Level1"), 255);
    EXPECT_FALSE(LevelClip("Lamp.Level1")->IsVisible());
}

TEST_F(TMenuUpgradeDialogTest, TheHintPanelSitsBesideItsButtonInsideTheScreen)
{
    StartLevel();
    Open(100);
    auto button = dialog->FindButtonByName("Lamp");
    auto level = Record("Lamp")->GetNextUpgrade();
    auto panel = Panel("UpgradeEnabled");
    // Every picture is 64 x 32, the background too; the screen is 1024 x 768 with a margin of 5.
    const struct
    {
        int x, y, width, height;
        float panelX, panelY;
    } cases[] = {
        {100, 100, 64, 32, 169, 137},  // below and to the right
        {885, 100, 64, 32, 954, 137},  // 885 + 69 + 64 = 1018 stays right of the button
        {886, 100, 64, 32, 822, 137},  // 1019 flips to its left
        {900, 100, 100, 32, 836, 137}, // near the right edge
        {20, 697, 64, 32, 89, 665},    // near the bottom: above it
        {10, 10, 1000, 750, 0, 0},     // flipped past the left and top edges: held at 0
    };
    for (const auto& c : cases) {
        button->GetWidget()->Resize(static_cast<float>(c.x), static_cast<float>(c.y), c.width, c.height);
        dialog->ShowHint(true, button, level);
        ASSERT_TRUE(panel->IsVisible()) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(panel->GetWorldPosition().x, c.panelX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(panel->GetWorldPosition().y, c.panelY) << c.x << "," << c.y;
        // Drawn above the other clips of the root.
        EXPECT_EQ(panel->GetParent()->GetChildren().back(), panel);
    }
    dialog->ShowHint(false, nullptr, nullptr);
    EXPECT_EQ(ShownPanel(), "");
    EXPECT_FALSE(dialog->GetHintedButton());
}

// Faults of the shop's arithmetic: the price is checked at the purchase whatever the button looks like, so buttons
// without pictures (no checked look) and levels that are not for sale (negative prices) cannot be bought.
TEST_F(TMenuUpgradeDialogTest, APurchaseNeedsAPriceOfZeroOrMoreWithinThePoints)
{
    PutFile("properties/level/ShopPlain.xml", R"xml(<scene><variables>
        <struct name="ItemBellCfg" Upgrades="100,(clip=Bell.On)" text="#Bell"/>
        <struct name="ItemSafeCfg" Upgrades="10,(clip=Safe.One),-5,(clip=Safe.Two)" text="#Safe"/>
        </variables><library/><root>
        <clip name="Bell"><clip name="On"/></clip>
        <clip name="Safe"><clip name="One"/><clip name="Two"/></clip>
        </root></scene>)xml");
    // A layout of the shop without hint panels: pointing at an upgrade previews it and shows no panel.
    PutFile("properties/menu/MenuUpgradeDialog.xml", R"xml(<scene><variables>
        <struct name="ResetButton" clip="Reset" text="#Reset"/>
        </variables><library/><root><clip name="Buttons"/><clip name="Reset"/><text name="PointCount" sText=""/>
        </root></scene>)xml");
    StartLevel("ShopPlain");
    Open(60);
    ASSERT_EQ(Listed(), (std::set<std::string>{"Bell", "Safe"}));
    ASSERT_FALSE(dialog->FindButtonByName("Bell")->IsChecked()) << "no pictures, no checked look";

    Press("Bell");
    EXPECT_EQ(profile->GetPoints(), 60);
    EXPECT_EQ(Record("Bell")->GetLevel(), -1);

    Press("Safe");
    ASSERT_EQ(profile->GetPoints(), 50);
    // The next level's price is -5: it is not for sale and gives no points.
    Press("Safe");
    EXPECT_EQ(profile->GetPoints(), 50);
    EXPECT_EQ(Record("Safe")->GetLevel(), 0);

    Hover("Bell", true);
    dialog->Update(0.016f);
    EXPECT_TRUE(LevelClip("Bell.On")->IsVisible());
    EXPECT_EQ(dialog->GetHintedButton(), dialog->FindButtonByName("Bell"));
}

TEST_F(TMenuUpgradeDialogTest, ACompleteUpgradeWithACheckBoxStaysListedDisabled)
{
    PutFile("properties/level/ShopFlag.xml", R"xml(<scene><variables>
        <struct name="ItemFlagCfg" Upgrades="5,(clip=Flag.Up)" normal="IMAGE_UPGRADE_BUTTON"
                check="IMAGE_UPGRADE_BUTTON_DISABLED" text="#Flag"/>
        </variables><library/><root><clip name="Flag"><clip name="Up"/></clip></root></scene>)xml");
    StartLevel("ShopFlag");
    Open(10);
    auto flag = dialog->FindButtonByName("Flag");
    ASSERT_TRUE(flag && flag->IsCheckBox());
    EXPECT_FALSE(flag->IsChecked()) << "affordable";
    Press("Flag");
    ASSERT_EQ(Record("Flag")->GetLevel(), 0);
    flag = dialog->FindButtonByName("Flag");
    ASSERT_TRUE(flag);
    EXPECT_EQ(Listed().count("Flag"), 1u);
    EXPECT_FALSE(flag->IsEnabled());
    Press("Flag");
    EXPECT_EQ(profile->GetPoints(), 5);
    EXPECT_EQ(Record("Flag")->GetLevel(), 0);
}

TEST_F(TMenuUpgradeDialogTest, OnATouchMachineAFirstTapPreviewsAndBuyButtonBuysIt)
{
    auto input = std::make_shared<Nimbo::InputManager>();
    ASSERT_TRUE(input->Init(input, false, false, false, true));
    input->SetTouchMode(1);
    system->m_inputManager = input;
    StartLevel();
    Open(200);
    ASSERT_TRUE(dialog->IsTouchMode());
    dialog->Update(0.016f);
    EXPECT_FALSE(LevelClip("Lamp.Level1")->IsVisible()) << "no previews without a tap";

    Press("Player");
    EXPECT_TRUE(dialog->IsTapPanelOpen());
    EXPECT_EQ(ShownPanel(), "UpgradeTapEnabled");
    EXPECT_TRUE(LevelClip("Upgrades.Shoes.Level1")->IsVisible());
    EXPECT_EQ(Record("Player")->GetLevel(), 0);
    // While the panel is open other upgrades do nothing.
    Press("Lamp");
    EXPECT_EQ(Record("Lamp")->GetLevel(), -1);
    EXPECT_EQ(dialog->GetHintedButton(), dialog->FindButtonByName("Player"));

    Press("BuyButton");
    EXPECT_FALSE(dialog->IsTapPanelOpen());
    EXPECT_EQ(ShownPanel(), "");
    EXPECT_EQ(Record("Player")->GetLevel(), 1);
    EXPECT_EQ(profile->GetPoints(), 50);

    // Cancel closes the panel and takes the preview back.
    Press("Lamp");
    ASSERT_TRUE(dialog->IsTapPanelOpen());
    ASSERT_TRUE(LevelClip("Lamp.Level1")->IsVisible());
    Press("Cancel00Button");
    EXPECT_FALSE(dialog->IsTapPanelOpen());
    EXPECT_FALSE(LevelClip("Lamp.Level1")->IsVisible());
    EXPECT_EQ(Record("Lamp")->GetLevel(), -1);
    EXPECT_EQ(profile->GetPoints(), 50);

    // Too dear: the panel without a Buy button; its cancel button closes it.
    Press("Elevator00");
    EXPECT_EQ(ShownPanel(), "UpgradeTapDisabled");
    Press("Cancel01Button");
    EXPECT_FALSE(dialog->IsTapPanelOpen());
    EXPECT_EQ(Record("Elevator00")->GetLevel(), 0);
}

TEST_F(TMenuUpgradeDialogTest, TheTutorialRunsOnTheFirstVisitOutsideEndlessMode)
{
    StartLevel();
    profile->SetTutorialAll(false, true);
    profile->SetBool("UpgradeDialog.Tutorial.Enable", true);
    Open(200);
    auto tutorial = dialog->GetTutorial();
    ASSERT_TRUE(tutorial);
    EXPECT_TRUE(tutorial->IsRunning());
    EXPECT_FALSE(profile->GetBool("UpgradeDialog.Tutorial.Enable", true));
    EXPECT_FALSE(dialog->FindButtonByName("BackButton")->IsShown());
    // Clicks on the shop's buttons wait for the tutorial; pointing shows no panel.
    Press("Lamp");
    EXPECT_EQ(Record("Lamp")->GetLevel(), -1);
    Hover("Lamp", true);
    dialog->Update(0.016f);
    EXPECT_EQ(ShownPanel(), "");
    EXPECT_EQ(PictureAlpha("Lamp.Level1"), 160);

    while (tutorial->IsRunning())
        tutorial->OnNextButton();
    dialog->Update(0.016f);
    EXPECT_TRUE(dialog->FindButtonByName("BackButton")->IsShown());
    Press("Lamp");
    EXPECT_EQ(Record("Lamp")->GetLevel(), 0);
    menus->ShowDialog(ID_BACK);
    Frame();

    // The second visit, and any visit in endless mode, goes without it; endless mode leaves the profile alone.
    Open(200);
    EXPECT_FALSE(dialog->GetTutorial() && dialog->GetTutorial()->IsRunning());
    menus->ShowDialog(ID_BACK);
    Frame();
    profile->SetBool("UpgradeDialog.Tutorial.Enable", true);
    app->SetEndlessMode(true);
    Open(200);
    EXPECT_FALSE(dialog->GetTutorial() && dialog->GetTutorial()->IsRunning());
    EXPECT_TRUE(profile->GetBool("UpgradeDialog.Tutorial.Enable", false));
}

TEST_F(TMenuUpgradeDialogTest, EscapeOpensThePauseMenuAndTheListIsRebuiltWhenTheShopComesBack)
{
    StartLevel();
    Open(20);
    dialog->OnKey(27);
    Frame();
    ASSERT_EQ(Numbers().back(), ID_IN_GAME);
    EXPECT_TRUE(dialog->IsInputDisabled());

    // Points that came in meanwhile are shown, and the lamp has become affordable.
    profile->SetPoints(80);
    menus->ShowDialog(ID_BACK);
    Frame();
    ASSERT_EQ(menus->GetTopScreen(), dialog);
    EXPECT_EQ(TextOf(dialog, "_root.PointCount"), L"80");
    EXPECT_FALSE(dialog->FindButtonByName("Lamp")->IsChecked());

    menus->SetEscapeKeyEnabled(false);
    dialog->OnKey(27);
    Frame();
    EXPECT_EQ(menus->GetTopScreen(), dialog);
}

TEST_F(TMenuUpgradeDialogTest, ClosingTheShopTakesItsButtonsAndGeneratedClipsAway)
{
    StartLevel();
    Open(100);
    ASSERT_FALSE(dialog->GetUpgradeButtons().empty());
    Press("BackButton");
    Frame();
    EXPECT_NE(Numbers().empty() ? ID_NONE : Numbers().back(), ID_UPGRADE_DIALOG);
    EXPECT_TRUE(dialog->GetUpgradeButtons().empty());
    EXPECT_FALSE(dialog->FindButtonByName("Lamp"));
    EXPECT_EQ(Panel("Buttons")->GetChildCount(), 0);
}
