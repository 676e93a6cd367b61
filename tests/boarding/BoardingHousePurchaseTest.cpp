// Buying in the boarding house, headless: the buy panel, the purchase rule and its sounds, pages that complete,
// the status text, the fireworks of the finished house, touch mode, and a whole house bought to its end.

#include "tests/boarding/BoardingHouseTestSupport.h"

#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/core/CommandManager.h"
#include "engine/content/ClipHelpers.h"
#include "engine/ui/WidgetServices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using HouseTest::HouseItem;

std::vector<HouseItem> Items(int count, std::vector<int> costs)
{
    std::vector<HouseItem> houseItems;
    for (int i = 0; i < count; ++i)
        houseItems.push_back({"It" + std::string(1, static_cast<char>('A' + i)), costs});
    return houseItems;
}

class BoardingHousePurchase : public HouseTest::HouseFixture
{
protected:
    void TearDown() override
    {
        Nimbo::GetWidgetServices().isTouchActive = nullptr;
        HouseFixture::TearDown();
    }
    int LevelOf(const std::string& item) const
    {
        return level->GetConfig()->GetUpgradeMap().at(item)->GetLevel();
    }
    int Count(const std::string& sound) const
    {
        return static_cast<int>(std::count(resources->sounds.begin(), resources->sounds.end(), sound));
    }
    // Steps the level for the given seconds in frames of 1/50 s.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            Frame(0.02f);
    }
};

TEST_F(BoardingHousePurchase, TheBuyPanelOffersEveryLevelOfTheItem)
{
    Player(15);
    const std::vector<HouseItem> houseItems = {{"Bed", {10, 20}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    ClickCheckBox(Button("ItemBedButton"));
    ASSERT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel);
    EXPECT_TRUE(SceneClip("BuyPanel")->IsVisible());
    EXPECT_FALSE(SceneClip("ItemPanel")->IsVisible());
    EXPECT_TRUE(Button("BackButton")->IsShown());
    const auto& slots = level->GetBuySlots();
    ASSERT_EQ(slots.size(), 3u);
    // Level 0 affordable, level 1 (20) not: its button shows the "_DISABLED" look; the third slot is hidden.
    EXPECT_EQ(slots[0].button->GetName(), "ItemBedKind00Button");
    EXPECT_EQ(slots[1].button->GetName(), "ItemBedKind01Button");
    EXPECT_FALSE(slots[0].button->IsChecked());
    EXPECT_TRUE(slots[1].button->IsChecked());
    EXPECT_EQ(Look(slots[1].button), "IMAGE_BH_ICON_BED_2_DISABLED");
    EXPECT_TRUE(slots[0].enabledClip->IsVisible());
    EXPECT_FALSE(slots[0].disabledClip->IsVisible());
    EXPECT_FALSE(slots[1].enabledClip->IsVisible());
    EXPECT_TRUE(slots[1].disabledClip->IsVisible());
    EXPECT_FALSE(slots[2].clip->IsVisible());
    EXPECT_FALSE(slots[2].button);
    EXPECT_FALSE(slots[0].iconCheckClip->IsVisible()) << "nothing is owned yet";

    // Back closes the panel; its level buttons are gone until it opens again.
    Click("BackButton");
    EXPECT_EQ(level->GetState(), TBoardingHouseImpl::kItemPanel);
    EXPECT_FALSE(Button("ItemBedKind00Button"));
    EXPECT_EQ(level->GetBuySlots()[0].levelIndex, -1);
}

TEST_F(BoardingHousePurchase, PricesAreChargedExactlyAndRefusalsCostNothing)
{
    const auto player = Player(300);
    const std::vector<HouseItem> houseItems = {{"Bed", {301, 300, 10}}, {"Rug", {-1, 50}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));

    // 301 is one too many.
    Buy("ItemBed", 0);
    EXPECT_EQ(Count("SOUND_BH_DENY_BUY"), 1);
    EXPECT_EQ(player->GetSpecialPointCount(), 300);
    EXPECT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel) << "a refusal leaves the panel open";
    Click("BackButton");

    // 300 is exactly enough.
    Buy("ItemBed", 1);
    EXPECT_EQ(Count("SOUND_BH_BUY"), 1);
    EXPECT_EQ(player->GetSpecialPointCount(), 0);
    EXPECT_EQ(LevelOf("ItemBed"), 1);
    EXPECT_TRUE(SceneClip("Bed.Level2")->IsVisible());
    EXPECT_EQ(level->GetState(), TBoardingHouseImpl::kItemPanel);

    // The level the item has is refused even when the player could pay it.
    player->SetSpecialPointCount(1000);
    Buy("ItemBed", 1);
    EXPECT_EQ(Count("SOUND_BH_DENY_BUY"), 2);
    EXPECT_EQ(player->GetSpecialPointCount(), 1000);
    Click("BackButton");

    // A cheaper level may be chosen again; it costs its own price and changes no progress.
    const float before = SceneClip("ProgressBar")->GetScale().x;
    Buy("ItemBed", 2);
    EXPECT_EQ(LevelOf("ItemBed"), 2);
    EXPECT_EQ(player->GetSpecialPointCount(), 990);
    EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().x, before);
    EXPECT_FALSE(SceneClip("Bed.Level2")->IsVisible());

    // A level that is not for sale is refused and never pays the player.
    Buy("ItemRug", 1);
    Click("BackButton");
    Buy("ItemRug", 0);
    EXPECT_EQ(LevelOf("ItemRug"), 1);
    EXPECT_EQ(player->GetSpecialPointCount(), 940);
    EXPECT_EQ(Count("SOUND_BH_DENY_BUY"), 3);
}

TEST_F(BoardingHousePurchase, WithoutAProfileEveryPricedLevelIsRefused)
{
    const std::vector<HouseItem> houseItems = {{"Bed", {1}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    Buy("ItemBed", 0);
    EXPECT_EQ(Count("SOUND_BH_DENY_BUY"), 1);
    EXPECT_EQ(LevelOf("ItemBed"), -1);
}

TEST_F(BoardingHousePurchase, PagesProgressAndFireworksOfAWholeHouse)
{
    const auto player = Player(0);
    // Four slots, ten items; the first seven bought before.
    auto houseItems = Items(10, {3, 5});
    for (int i = 0; i < 7; ++i)
        player->SetInt("Common.ItemIt" + std::string(1, static_cast<char>('A' + i)), 0);
    const std::string effects = "<clip name=\"LargeZoomPointEffects\"/>";
    const std::string library = "<library><clip name=\"LargeZoomPointEffect\"><clip name=\"Line00\">"
                                "<text name=\"Text\" sText=\"\"/></clip></clip></library>";
    ASSERT_TRUE(Open(library + House(houseItems, 4, effects), houseItems));
    EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_01");
    EXPECT_EQ(level->GetFirstVisibleItem(), 4);
    EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().x, 0.7f);

    player->SetSpecialPointCount(100);
    level->AddStars(0);
    // Buying item 8 (index 7) completes page two: one celebration, the next page is shown.
    Buy("ItemItH", 0);
    EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_02");
    EXPECT_EQ(level->GetFirstVisibleItem(), 8);
    EXPECT_EQ(level->GetUpdatables().size(), 1u);
    EXPECT_EQ(Count("SOUND_MW_FIREWORKS"), 1);
    Run(0.5f);
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);

    // Another level of an item on the complete page two: no celebration.
    Click("ScrollLeftButton");
    EXPECT_EQ(level->GetFirstVisibleItem(), 4);
    Buy("ItemItE", 1);
    EXPECT_EQ(level->GetFirstVisibleItem(), 4) << "a purchase on a complete page leaves the page where it is";
    EXPECT_EQ(Count("SOUND_MW_FIREWORKS"), 1);
    Run(2.0f);

    Click("ScrollRightButton");
    Buy("ItemItI", 0);
    EXPECT_FALSE(level->IsFinished());
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);
    Buy("ItemItJ", 0);
    EXPECT_TRUE(level->IsFinished());
    EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_FINAL");
    EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().x, 1.0f);
    // The last, shorter page is complete too: its celebration, then five fireworks from 1.4 s to 3.2 s, the first
    // with sound.
    EXPECT_EQ(level->GetCommandList()->GetCount(), 6u);
    const int before = Count("SOUND_MW_FIREWORKS");
    Run(1.3f);
    EXPECT_EQ(level->GetCommandList()->GetCount(), 5u);
    Run(0.2f);
    EXPECT_EQ(Count("SOUND_MW_FIREWORKS"), before + 1);
    Run(1.8f);
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);
    EXPECT_EQ(Count("SOUND_MW_FIREWORKS"), before + 1);

    // The purchases are in the profile file.
    EXPECT_EQ(player->GetInt("Common.ItemItJ", -5), 0);
}

TEST_F(BoardingHousePurchase, AHouseBoughtFromEmptyToFinishedByItsButtons)
{
    const auto player = Player(1000);
    auto houseItems = Items(7, {10, 20, 40});
    ASSERT_TRUE(Open(House(houseItems, 3), houseItems));
    int bought = 0;
    while (!level->IsFinished() && bought < 20) {
        // The page shown is always the first with something to buy; buy its first unbought item.
        const auto& items = level->GetItems();
        const int first = level->GetFirstVisibleItem();
        int pick = -1;
        for (int k = first; k < first + 3 && k < static_cast<int>(items.size()); ++k)
            if (items[k].config->GetLevel() < 0) {
                pick = k;
                break;
            }
        ASSERT_GE(pick, 0) << "the page shown has nothing left to buy";
        Buy(items[pick].config->GetName(), bought % 3);
        Frame();
        ++bought;
    }
    EXPECT_TRUE(level->IsFinished());
    EXPECT_EQ(bought, 7);
    EXPECT_EQ(player->GetSpecialPointCount(), 1000 - (10 + 20 + 40 + 10 + 20 + 40 + 10));
    // Three pages were completed, each celebrated once at once with a sound; then the sounded first firework of
    // the end.
    Run(4.0f);
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);
    EXPECT_EQ(Count("SOUND_MW_FIREWORKS"), 4);
    EXPECT_EQ(Count("SOUND_BH_BUY"), 7);
    // The cheapest next level among all items (all pages are complete): a level 0 item's second level.
    EXPECT_EQ(player->GetSpecialStageMinimumPoints(), 20);

    // A new visit to the finished house starts finished and launches nothing.
    Close();
    menus->SwitchTo(ID_MAIN);
    Frame();
    ASSERT_TRUE(Open(House(houseItems, 3), houseItems));
    EXPECT_TRUE(level->IsFinished());
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);
}

TEST_F(BoardingHousePurchase, TouchPreviewsATappedLevelAndBuyButtonBuysIt)
{
    Nimbo::GetWidgetServices().isTouchActive = [] { return true; };
    const auto player = Player(100);
    const std::vector<HouseItem> houseItems = {{"Bed", {10, 20}}};
    ASSERT_TRUE(Open(House(houseItems, 2, "<clip name=\"ItemHintPanel\"/><clip name=\"ItemTapHintPanel\"/>"), houseItems));
    ClickCheckBox(Button("ItemBedButton"));
    ASSERT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel);
    const auto& slots = level->GetBuySlots();
    // Opening previews the first level.
    EXPECT_EQ(level->GetSelectedBuyButton(), slots[0].button);
    EXPECT_TRUE(SceneClip("Bed.Level1")->IsVisible());
    EXPECT_TRUE(SceneClip("ItemTapHintPanel")->IsVisible());

    // A tap on level 1 previews it and buys nothing.
    ClickCheckBox(slots[1].button);
    EXPECT_EQ(level->GetSelectedBuyButton(), slots[1].button);
    EXPECT_EQ(LevelOf("ItemBed"), -1);
    EXPECT_FALSE(SceneClip("Bed.Level1")->IsVisible());
    EXPECT_TRUE(SceneClip("Bed.Level2")->IsVisible());
    EXPECT_FLOAT_EQ(slots[1].clip->GetScale().x, 1.07f);
    EXPECT_FLOAT_EQ(slots[0].clip->GetScale().x, 1.0f);

    // "BuyButton" buys the level previewed.
    Click("BuyButton");
    EXPECT_EQ(LevelOf("ItemBed"), 1);
    EXPECT_EQ(player->GetSpecialPointCount(), 80);
}

TEST_F(BoardingHousePurchase, HintPanelsByPriceKindWithTheArrowTipOnTheLevel)
{
    Nimbo::GetWidgetServices().isTouchActive = [] { return true; };
    Player(15);
    // One hint panel layout for both: titles, three price labels with a star, three arrows with their tips.
    std::string panel;
    for (const char* name : {"Title", "TitleHigh", "Hint"})
        panel += std::string("<clip name=\"") + name + "\"><text name=\"Text\" sText=\"\"/></clip>";
    for (const char* name : {"Price", "PriceMedium", "PriceHigh"})
        panel += std::string("<clip name=\"") + name + "\" transx=\"50\"><text name=\"Text\" sText=\"\"/>"
                 "<clip name=\"Star\"/></clip>";
    panel += "<clip name=\"BottomArrow\" transx=\"70\" transy=\"90\"><clip name=\"Pivot\" transy=\"10\"/></clip>"
             "<clip name=\"LeftArrow\" transx=\"140\" transy=\"45\"><clip name=\"Pivot\" transx=\"10\"/></clip>"
             "<clip name=\"RightArrow\" transy=\"45\"><clip name=\"Pivot\" transx=\"-10\"/></clip>";
    const std::string panels = "<clip name=\"ItemHintPanel\">" + panel + "</clip><clip name=\"ItemTapHintPanel\">" +
                               panel + "</clip>";
    const std::vector<HouseItem> houseItems = {{"Bed", {10, 20}}};
    std::string body = House(houseItems, 2, panels);
    body.replace(body.find("X=\"100\""), 9, "HintAlign=\"Right\" X=\"100\"");
    ASSERT_TRUE(Open(body, houseItems));
    ClickCheckBox(Button("ItemBedButton"));

    // An affordable level on touch: the tap panel, its right arrow's tip on the right of the first level button.
    const auto tap = SceneClip("ItemTapHintPanel");
    EXPECT_TRUE(tap->IsVisible());
    EXPECT_FALSE(SceneClip("ItemHintPanel")->IsVisible());
    EXPECT_TRUE(tap->FindChild("Title")->IsVisible());
    EXPECT_FALSE(tap->FindChild("TitleHigh")->IsVisible());
    EXPECT_TRUE(tap->FindChild("Price")->IsVisible());
    EXPECT_FALSE(tap->FindChild("BottomArrow")->IsVisible());
    EXPECT_FALSE(tap->FindChild("LeftArrow")->IsVisible());
    EXPECT_TRUE(tap->FindChild("RightArrow")->IsVisible());
    const auto first = level->GetBuySlots()[0].button;
    const auto corner = first->GetButtonClip()->GetWorldPosition();
    const auto tip = tap->FindChild("RightArrow.Pivot")->GetWorldPosition();
    EXPECT_FLOAT_EQ(tip.x, corner.x + static_cast<float>(first->GetWidget()->GetWidth()));
    EXPECT_FLOAT_EQ(tip.y, corner.y + static_cast<float>(first->GetWidget()->GetHeight()) / 2.0f);
    // The star stands left of the price, by half the text's width.
    const auto price = tap->FindChild("Price.Text");
    EXPECT_FLOAT_EQ(tap->FindChild("Price.Star")->GetPosition().x,
                    price->GetPosition().x - Nimbo::GetClipTextWidth(price) / 2.0f);

    // A level the player cannot pay: the pointer's panel with the high title and price, whatever the input.
    ClickCheckBox(level->GetBuySlots()[1].button);
    const auto hover = SceneClip("ItemHintPanel");
    EXPECT_TRUE(hover->IsVisible());
    EXPECT_FALSE(tap->IsVisible());
    EXPECT_FALSE(hover->FindChild("Title")->IsVisible());
    EXPECT_TRUE(hover->FindChild("TitleHigh")->IsVisible());
    EXPECT_TRUE(hover->FindChild("PriceHigh")->IsVisible());
    EXPECT_FALSE(hover->FindChild("Price")->IsVisible());

    // "BuyButton" on that level is refused; on the first level it buys.
    Click("BuyButton");
    EXPECT_EQ(Count("SOUND_BH_DENY_BUY"), 1);
    ClickCheckBox(level->GetBuySlots()[0].button);
    Click("BuyButton");
    EXPECT_EQ(LevelOf("ItemBed"), 0);

    // The level the item owns shows in the pointer's panel, though the player could pay it again.
    level->AddStars(100);
    ClickCheckBox(Button("ItemBedButton"));
    ASSERT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel);
    EXPECT_TRUE(SceneClip("ItemHintPanel")->IsVisible());
    EXPECT_TRUE(SceneClip("ItemHintPanel.Price")->IsVisible());
    EXPECT_FALSE(tap->IsVisible());
}

} // namespace
