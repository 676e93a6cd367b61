// The boarding house built headless from small scenes: what the build finds and makes, the pages of its item
// panel with their looks, the hover hint, the displays, Play, Escape and the reset.

#include "tests/boarding/BoardingHouseTestSupport.h"

#include "Common/PointEffect.h"
#include "Common/Tutorial.h"
#include "app/Application.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/RenderableString2.h"
#include "engine/core/CommandManager.h"

#include <gtest/gtest.h>

namespace {

using HouseTest::HouseItem;

std::vector<HouseItem> Items(int count, std::vector<int> costs = {10, 20})
{
    std::vector<HouseItem> houseItems;
    for (int i = 0; i < count; ++i)
        houseItems.push_back({"It" + std::string(1, static_cast<char>('A' + i)), costs});
    return houseItems;
}

class BoardingHouseBuild : public HouseTest::HouseFixture
{
protected:
    std::vector<std::string> ItemNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : level->GetItems())
            names.push_back(item.config->GetName());
        return names;
    }
    std::wstring TextOf(const std::string& path) const
    {
        const auto clip = SceneClip(path);
        const auto text = clip ? std::dynamic_pointer_cast<Nimbo::TRenderableString2>(clip->GetContent()) : nullptr;
        return text ? text->GetWideText() : L"<none>";
    }
};

TEST_F(BoardingHouseBuild, FindsSlotsByNameInSceneOrderAndItemsInRecordOrder)
{
    // Slots stand Item01, Item00, Item02; "Item1" and "ItemAB" are no slots. The records stand Zeta before Alpha.
    const std::vector<HouseItem> houseItems = {{"Zeta", {5}}, {"Alpha", {5}}};
    const std::string panel = "<clip name=\"ItemPanel\">"
                              "<clip name=\"Item01\"><clip name=\"Button\"/></clip>"
                              "<clip name=\"Item00\"><clip name=\"Button\"/></clip>"
                              "<clip name=\"Item1\"><clip name=\"Button\"/></clip>"
                              "<clip name=\"ItemAB\"><clip name=\"Button\"/></clip>"
                              "<clip name=\"Item02\"><clip name=\"Button\"/></clip></clip>";
    ASSERT_TRUE(Open("<variables>" + ItemVariables(houseItems) + Buttons() + "</variables><root>" + ItemClips(houseItems) +
                         panel + ButtonHosts() + "</root>",
                     houseItems));
    ASSERT_EQ(level->GetItemSlots().size(), 3u);
    EXPECT_EQ(level->GetItemSlots()[0].clip->GetName(), "Item01");
    EXPECT_EQ(level->GetItemSlots()[1].clip->GetName(), "Item00");
    EXPECT_EQ(level->GetItemSlots()[2].clip->GetName(), "Item02");
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"ItemZeta", "ItemAlpha"}));
    EXPECT_EQ(SlotButtonNames(), (std::vector<std::string>{"ItemZetaButton", "ItemAlphaButton", "-"}));

    EXPECT_EQ(level->GetState(), TBoardingHouseImpl::kItemPanel);
    EXPECT_TRUE(SceneClip("ItemPanel")->IsVisible());
    EXPECT_TRUE(Button("PlayButton")->IsShown());
    EXPECT_TRUE(Button("ResetButton")->IsShown());
    EXPECT_FALSE(Button("BackButton")->IsShown());
    // The level is the application's game and answers as the boarding house does.
    EXPECT_EQ(app->GetCurrentGame().get(), static_cast<IGame*>(level.get()));
    EXPECT_FALSE(level->CanRetry());
    EXPECT_FALSE(level->GetPlayer());
    EXPECT_TRUE(level->GetCommandList());
}

TEST_F(BoardingHouseBuild, PagesThroughTheItemsAndStaysInsideThem)
{
    // The arithmetic does not ask whether a page is locked: nothing is bought here.
    struct Case
    {
        int items;
        const char* clicks;
        std::vector<int> starts;
    } cases[] = {
        {10, "RRRR", {4, 8, 8, 8}},
        {10, "RRLLL", {4, 8, 4, 0, 0}},
        {8, "RR", {4, 4}},
        {4, "RL", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        const auto houseItems = Items(c.items, {5});
        ASSERT_TRUE(Open(House(houseItems, 4), houseItems));
        std::vector<int> starts;
        for (const char* click = c.clicks; *click; ++click) {
            Click(*click == 'R' ? "ScrollRightButton" : "ScrollLeftButton");
            starts.push_back(level->GetFirstVisibleItem());
        }
        EXPECT_EQ(starts, c.starts);
        Close();
        menus->SwitchTo(ID_MAIN);
        Frame();
    }
}

TEST_F(BoardingHouseBuild, ButtonsLookAffordableUnaffordableOrLocked)
{
    const auto player = Player(10);
    // Page one: ItA costs 12 at least, ItB 5. Page two: ItC, ItD.
    const std::vector<HouseItem> houseItems = {{"ItA", {12, 30}}, {"ItB", {5}}, {"ItC", {1}}, {"ItD", {1}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    EXPECT_EQ(Look(Button("ItemItAButton")), "IMAGE_BH_ICON_ITA_1_DISABLED");
    EXPECT_EQ(Look(Button("ItemItBButton")), "IMAGE_BH_ICON_ITB_1");
    EXPECT_FALSE(Button("ScrollLeftButton")->IsEnabled());
    EXPECT_TRUE(Button("ScrollRightButton")->IsEnabled());

    // Two more points, and the refresh that adding them runs, make ItA affordable.
    level->AddStars(2);
    EXPECT_EQ(player->GetSpecialPointCount(), 12);
    EXPECT_EQ(Look(Button("ItemItAButton")), "IMAGE_BH_ICON_ITA_1");
    EXPECT_EQ(TextOf("Stars.Value.Text"), L"12");
    // Points in the boarding house are stars only.
    level->AddPoints(500);
    EXPECT_EQ(player->GetSpecialPointCount(), 12);

    // Page two while page one holds unbought items: every button shows the lock and only "back" leads anywhere.
    Click("ScrollRightButton");
    EXPECT_EQ(level->GetFirstVisibleItem(), 2);
    for (const char* name : {"ItemItCButton", "ItemItDButton"}) {
        EXPECT_FALSE(Button(name)->IsEnabled()) << name;
        EXPECT_EQ(Look(Button(name)), "IMAGE_BH_ICON_LOCK") << name;
    }
    EXPECT_FALSE(Button("ScrollRightButton")->IsEnabled());
    EXPECT_TRUE(Button("ScrollLeftButton")->IsEnabled());
    // The page shown changed its buttons: those of page one are gone from the screen.
    EXPECT_FALSE(Button("ItemItAButton"));
}

TEST_F(BoardingHouseBuild, ItemsNotAvailableInTheSceneShowTheLock)
{
    Player(100);
    // ItB's level shows a clip the scene does not have.
    const std::vector<HouseItem> houseItems = {{"ItA", {5}}};
    const std::string missing = "<struct name=\"ItemItBCfg\" GlobalUpgrades=\"5,(clip=Nowhere.Level1,"
                                "icon=IMAGE_BH_ICON_ITA_1)\"/>\n";
    ASSERT_TRUE(Open(House(houseItems, 2, "", missing), houseItems));
    EXPECT_TRUE(Button("ItemItAButton")->IsEnabled());
    EXPECT_FALSE(Button("ItemItBButton")->IsEnabled());
    EXPECT_EQ(Look(Button("ItemItBButton")), "IMAGE_BH_ICON_LOCK");
}

TEST_F(BoardingHouseBuild, HoverShowsPriceRangeAndPreviewsTheFirstLevel)
{
    const auto player = Player(7);
    const std::vector<HouseItem> houseItems = {{"Lamp", {5, 10, 20}}, {"Rug", {8}}, {"Bed", {1}}};
    const std::string hint = "<clip name=\"ItemHintPanel\"><clip name=\"Title\"><text name=\"Text\" sText=\"\"/>"
                             "</clip><clip name=\"Price\"><text name=\"Text\" sText=\"\"/></clip>"
                             "<clip name=\"PriceMedium\"><text name=\"Text\" sText=\"\"/></clip>"
                             "<clip name=\"PriceHigh\"><text name=\"Text\" sText=\"\"/></clip></clip>";
    ASSERT_TRUE(Open(House(houseItems, 3, hint), houseItems));
    const auto lampLevel1 = SceneClip("Lamp.Level1");
    EXPECT_FALSE(lampLevel1->IsVisible());

    // 7 points: some of the lamp's levels are affordable (medium price).
    Button("ItemLampButton")->GetWidget()->SetOver(true);
    Frame();
    EXPECT_TRUE(SceneClip("ItemHintPanel")->IsVisible());
    EXPECT_TRUE(SceneClip("ItemHintPanel.PriceMedium")->IsVisible());
    EXPECT_FALSE(SceneClip("ItemHintPanel.Price")->IsVisible());
    EXPECT_EQ(TextOf("ItemHintPanel.PriceMedium.Text"), L"5 - 20");
    EXPECT_TRUE(lampLevel1->IsVisible());
    ASSERT_EQ(level->GetHighlightClips().size(), 1u);
    const auto copy = level->GetHighlightClips().front();
    EXPECT_EQ(copy->GetName(), "__Level1Highlighted");
    const auto& siblings = SceneClip("Lamp")->GetChildren();
    ASSERT_GE(siblings.size(), 2u);
    EXPECT_EQ(siblings[1], copy) << "the copy stands right after its source";
    EXPECT_FLOAT_EQ(level->GetItemSlots()[0].clip->GetScale().x, 1.07f);

    // Kind by points: 4 too few for any level, 20 enough for all.
    for (auto [points, clip] : {std::pair<int, const char*>{4, "ItemHintPanel.PriceHigh"},
                                std::pair<int, const char*>{20, "ItemHintPanel.Price"}}) {
        player->SetSpecialPointCount(points);
        Frame();
        EXPECT_TRUE(SceneClip(clip)->IsVisible()) << points;
    }

    // Off the slots: the scene shows the purchases only and the copies are gone.
    Button("ItemLampButton")->GetWidget()->SetOver(false);
    Frame();
    EXPECT_FALSE(SceneClip("ItemHintPanel")->IsVisible());
    EXPECT_FALSE(lampLevel1->IsVisible());
    EXPECT_TRUE(level->GetHighlightClips().empty());
    EXPECT_EQ(SceneClip("Lamp")->GetChildCount(), 3);
    EXPECT_FLOAT_EQ(level->GetItemSlots()[0].clip->GetScale().x, 1.0f);
}

TEST_F(BoardingHouseBuild, HoveringABoughtItemAfterAnUnboughtOneClearsTheHighlights)
{
    Player(50);
    const std::vector<HouseItem> houseItems = {{"Lamp", {5}}, {"Rug", {-1, 8}}};
    ASSERT_TRUE(Open(House(houseItems, 2, "<clip name=\"ItemHintPanel\"/>"), houseItems));
    Button("ItemLampButton")->GetWidget()->SetOver(true);
    Frame();
    ASSERT_EQ(level->GetHighlightClips().size(), 1u);
    Button("ItemLampButton")->GetWidget()->SetOver(false);
    Button("ItemRugButton")->GetWidget()->SetOver(true);
    Frame();
    EXPECT_TRUE(level->GetHighlightClips().empty());
    EXPECT_EQ(SceneClip("Lamp")->GetChildCount(), 1);
}

// A scene without a hint panel still takes the highlighted copies of an unbought level away when the pointer
// leaves the item, in the item panel and in the buy panel alike.
TEST_F(BoardingHouseBuild, WithoutAHintPanelTheHighlightsGoWhenNothingIsHovered)
{
    Player(100);
    const std::vector<HouseItem> houseItems = {{"Lamp", {5, 10}}, {"Rug", {8}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    Button("ItemLampButton")->GetWidget()->SetOver(true);
    Frame();
    ASSERT_EQ(level->GetHighlightClips().size(), 1u);
    Button("ItemLampButton")->GetWidget()->SetOver(false);
    Frame();
    EXPECT_TRUE(level->GetHighlightClips().empty());
    EXPECT_EQ(SceneClip("Lamp")->GetChildCount(), 2);

    ClickCheckBox(Button("ItemLampButton"));
    ASSERT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel);
    const auto kind = Button("ItemLampKind01Button");
    ASSERT_TRUE(kind);
    kind->GetWidget()->SetOver(true);
    Frame();
    ASSERT_EQ(level->GetHighlightClips().size(), 1u);
    kind->GetWidget()->SetOver(false);
    Frame();
    EXPECT_TRUE(level->GetHighlightClips().empty());
    EXPECT_EQ(SceneClip("Lamp")->GetChildCount(), 2);
}

TEST_F(BoardingHouseBuild, ProgressBarStatusAndStars)
{
    // Three of twelve bought: a quarter of the bar, the status of the first page.
    const auto player = Player(0);
    auto houseItems = Items(12, {5});
    ASSERT_TRUE(player);
    for (const char* key : {"Common.ItemItA", "Common.ItemItB", "Common.ItemItC"})
        player->SetInt(key, 0);
    ASSERT_TRUE(Open(House(houseItems, 4), houseItems));
    EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().x, 0.25f);
    EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().y, 1.0f);
    EXPECT_FALSE(level->IsFinished());
    EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_00");
    EXPECT_EQ(TextOf("Stars.Value.Text"), L"0");
    // The first incomplete page is shown.
    EXPECT_EQ(level->GetFirstVisibleItem(), 0);
}

TEST_F(BoardingHouseBuild, AHouseWithoutBarOrItemsStillKnowsItIsFinished)
{
    // No items: an empty bar and a finished house, with or without the bar.
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar);
        std::string body = House({}, 2);
        if (!bar)
            body.replace(body.find("<clip name=\"ProgressBar\"/>"), 26, "");
        ASSERT_TRUE(Open(body));
        EXPECT_TRUE(level->IsFinished());
        EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_FINAL");
        if (bar) {
            EXPECT_FLOAT_EQ(SceneClip("ProgressBar")->GetScale().x, 0.0f);
        }
        Close();
        menus->SwitchTo(ID_MAIN);
        Frame();
    }
}

TEST_F(BoardingHouseBuild, WithoutProfileTheStarsShowZeroAndNothingIsAffordable)
{
    app->GetProfileManager()->CloseCurrentProfile();
    const std::vector<HouseItem> houseItems = {{"ItA", {3}}};
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    EXPECT_EQ(TextOf("Stars.Value.Text"), L"0");
    EXPECT_EQ(level->GetSpecialPoints(), 0);
    EXPECT_EQ(Look(Button("ItemItAButton")), "IMAGE_BH_ICON_ITA_1_DISABLED");
    level->AddStars(5);
    EXPECT_EQ(level->GetSpecialPoints(), 0);
}

TEST_F(BoardingHouseBuild, WithoutItemSlotsNothingPagesOrDivides)
{
    Player(10);
    const auto houseItems = Items(3, {1});
    std::string body = House(houseItems, 0);
    ASSERT_TRUE(Open(body, houseItems));
    Click("ScrollRightButton");
    Click("ScrollLeftButton");
    EXPECT_EQ(level->GetFirstVisibleItem(), 0);
    EXPECT_EQ(level->ProgressTextKey(), "BH_PROGRESS_TEXT_00");
    Frame();
}

TEST_F(BoardingHouseBuild, PlayLeadsToTheNextScreenTheBuildChose)
{
    struct Case
    {
        bool session;
        int stage;
        int next;
    } cases[] = {{false, 3, ID_MAIN}, {true, 0, ID_SELECT_LEVEL}, {true, 2, ID_HOTEL_GAME}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        app->SetPlaySessionActive(c.session);
        app->SetStage(c.stage);
        ASSERT_TRUE(Open(House({}, 1)));
        EXPECT_EQ(app->GetNextScreenId(), c.next);
        if (c.next == ID_MAIN) {
            Click("PlayButton");
            Close();
            Frame();
            Frame();
            EXPECT_EQ(menus->GetTopScreenId(), ID_MAIN);
            // The screen is gone: after it the hotel comes next, whatever the level chose.
            EXPECT_EQ(app->GetNextScreenId(), ID_HOTEL_GAME);
            EXPECT_FALSE(app->GetCurrentGame());
        } else {
            Close();
            menus->SwitchTo(ID_MAIN);
            Frame();
        }
    }
}

TEST_F(BoardingHouseBuild, EscapeOpensTheInGameMenu)
{
    ASSERT_TRUE(Open(House({}, 1)));
    screen->OnKey(27);
    Frame();
    EXPECT_EQ(menus->GetTopScreenId(), ID_IN_GAME);
}

TEST_F(BoardingHouseBuild, ATutorialStepLetsOnlyItsOwnButtonThrough)
{
    Player(100);
    const auto houseItems = Items(2, {5});
    const std::string tutorial = "<clip name=\"Tutorial\"><clip name=\"Go\"><clip name=\"Action\">"
                                 "<clip name=\"PlayButton\"/></clip></clip></clip><clip name=\"NextHost\"/>"
                                 "<clip name=\"SkipHost\"/>";
    const std::string tutorialButtons =
        "<struct name=\"TutorialNextButton\" clip=\"NextHost\" normal=\"IMAGE_UI\"/>\n"
        "<struct name=\"TutorialSkipButton\" clip=\"SkipHost\" normal=\"IMAGE_UI\"/>\n";
    app->GetProfileManager()->GetCurrentProfile()->AsGameProfile()->SetTutorialAll(false, true);
    // The main menu the house returns to asks nothing of a player who has chosen a difficulty.
    app->GetProfileManager()->GetCurrentProfile()->AsGameProfile()->SetDifficultySelected(true);
    ASSERT_TRUE(Open(House(houseItems, 2, tutorial, tutorialButtons), houseItems));
    const auto tutorialObject = level->GetTutorial();
    ASSERT_TRUE(tutorialObject);
    ASSERT_TRUE(tutorialObject->IsRunning()) << "a player with points starts the tutorial";
    EXPECT_EQ(tutorialObject->GetCurrentAction(), "PlayButton");
    EXPECT_FALSE(Button("PlayButton")->IsEnabled());

    Click("ScrollRightButton");
    Click("ResetButton");
    ClickCheckBox(Button("ItemItAButton"));
    EXPECT_EQ(level->GetFirstVisibleItem(), 0);
    EXPECT_EQ(level->GetState(), TBoardingHouseImpl::kItemPanel);

    Click("PlayButton");
    EXPECT_FALSE(tutorialObject->IsRunning());
    Close();
    Frame();
    Frame();
    EXPECT_EQ(menus->GetTopScreenId(), ID_MAIN);
}

TEST_F(BoardingHouseBuild, ResetTakesPurchasesBackWithoutRefund)
{
    const auto player = Player(40);
    // Rug's first level is owned from the start (not for sale); Lamp is bought at level 1 and opens group 2.
    const std::vector<HouseItem> houseItems = {{"Rug", {-1, 8}}};
    const std::string lamp = "<struct name=\"ItemLampCfg\" GlobalUpgrades=\"" +
                             HouseTest::ItemLevels("Lamp", {5, 9}, ",group=11") + "\"/>\n";
    player->SetInt("Common.ItemLamp", 1);
    player->SetInt("Common.ItemRug", 1);
    ASSERT_TRUE(Open(House(houseItems, 2, ItemClips({{"Lamp", {5, 9}}}), lamp), houseItems));
    EXPECT_TRUE(SceneClip("Lamp.Level2")->IsVisible());
    EXPECT_EQ(screen->GetScene()->GetVariantMask(), 3u);

    Click("ResetButton");
    const auto config = level->GetConfig();
    EXPECT_EQ(config->GetUpgradeMap().at("ItemLamp")->GetLevel(), -1);
    EXPECT_EQ(config->GetUpgradeMap().at("ItemRug")->GetLevel(), 0);
    EXPECT_FALSE(SceneClip("Lamp.Level2")->IsVisible());
    EXPECT_FALSE(SceneClip("Rug.Level2")->IsVisible());
    // The level that stays owned is shown again, the opened group is closed, the points stay spent.
    EXPECT_TRUE(SceneClip("Rug.Level1")->IsVisible());
    EXPECT_EQ(screen->GetScene()->GetVariantMask(), 1u);
    EXPECT_EQ(player->GetSpecialPointCount(), 40);
    EXPECT_EQ(player->GetSpecialStageMinimumPoints(), 5);
    // The levels are written into the profile.
    EXPECT_EQ(player->GetInt("Common.ItemLamp", 7), -1);
}

TEST_F(BoardingHouseBuild, MinimumPriceCoversThePagesUpToTheFirstIncompleteOne)
{
    const auto player = Player(0);
    // Page one (ItA, ItB) is bought; page two holds ItC (next level 30) and ItD (7); page three ItE (1).
    const std::vector<HouseItem> houseItems = {{"ItA", {50, 40}}, {"ItB", {60}}, {"ItC", {30}}, {"ItD", {7}}, {"ItE", {1}}};
    player->SetInt("Common.ItemItA", 0);
    player->SetInt("Common.ItemItB", 0);
    ASSERT_TRUE(Open(House(houseItems, 2), houseItems));
    EXPECT_EQ(player->GetSpecialStageMinimumPoints(), 7);
    EXPECT_EQ(level->GetFirstVisibleItem(), 2);
    EXPECT_TRUE(player->IsSpecialStageVisited());
}

TEST_F(BoardingHouseBuild, CelebratingAPageShowsTheStatusAndTwoFireworks)
{
    Player(0);
    const std::string effects = "<clip name=\"LargeZoomPointEffects\"/>";
    const std::string library = "<library><clip name=\"LargeZoomPointEffect\"><clip name=\"Line00\">"
                                "<text name=\"Text\" sText=\"\"/></clip></clip></library>";
    ASSERT_TRUE(Open(library + House(Items(2, {5}), 2, effects)));
    resources->sounds.clear();
    level->CelebratePage();
    ASSERT_EQ(level->GetUpdatables().size(), 1u);
    EXPECT_EQ(resources->sounds, (std::vector<std::string>{"SOUND_MW_FIREWORKS"}));
    EXPECT_EQ(level->GetCommandList()->GetCount(), 1u);
    for (int i = 0; i < 30; ++i)
        Frame(0.02f);
    EXPECT_EQ(level->GetCommandList()->GetCount(), 0u);
    // The effect ends by itself and leaves the level's list.
    for (int i = 0; i < 200; ++i)
        Frame(0.02f);
    EXPECT_TRUE(level->GetUpdatables().empty());
}

} // namespace
