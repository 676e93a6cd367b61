#include "MenuTestSupport.h"

#include "menus/MenuCutscene.h"
#include "menus/MenuGame.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

// A transient game screen with the cut-scene flag, as the hotel game's row is; the hotel screen itself is
// not part of this build.
constexpr int kTestGame = 0x20001;

void AddTestGameRow()
{
    TMenuRegistry& registry = TMenuRegistry::Instance();
    if (registry.FindById(kTestGame))
        return;
    TMenuRegistry::Add(registry, kTestGame, "ID_TEST_GAME", "", 3,
                       [](const std::shared_ptr<TApplication>& app, const std::string& layout) {
                           auto screen = std::make_shared<TMenuGame>();
                           screen->Create(screen, app, layout);
                           return screen;
                       });
}

class TMenuManagerTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // A player who has chosen a difficulty: the main menu opens no question of its own at its first entry.
        auto player = app->GetProfileManager()->CreateProfile(L"Ann");
        ASSERT_TRUE(player && player->AsGameProfile());
        player->AsGameProfile()->SetDifficultySelected(true);
        // Its stage's cut-scene counts as seen: game screens open at once.
        app->SetCutsceneShown(true);
        AddTestGameRow();
    }
};

} // namespace

TEST(TMenuRegistry, LookupsAndFlags)
{
    GameRegistry::Select("Murkwell");
    TMenuRegistry& registry = TMenuRegistry::Instance();
    EXPECT_EQ(&registry, &TMenuRegistry::Instance());

    const std::vector<std::pair<int, const char*>> order = {
        {0, "ID_MAIN"},
        {1, "ID_CHOOSE_PROFILE"},
        {2, "ID_SETTINGS_DIALOG"},
        {3, "ID_EXIT_DIALOG"},
        {4, "ID_IN_GAME"},
        {5, "ID_BREIFING"},
        {6, "ID_SUMMARY"},
        {7, "ID_SELECT_LEVEL"},
        {8, "ID_CREDITS"},
        {9, "ID_CREATE_PROFILE"},
        {12, "ID_CONFIRM_DIALOG"},
        {20, "ID_CONFIRM_RESET_PROFILE_DIALOG"},
        {13, "ID_UPGRADE_DIALOG"},
        {14, "ID_INTRO"},
        {15, "ID_LOADING"},
        {16, "ID_SKIP_TUTORIAL_DIALOG"},
        {17, "ID_CHOOSE_DIFFICULTY_DIALOG"},
        {18, "ID_TRY_EXPERT_MODE_DIALOG"},
        {19, "ID_REPORT_PROFILE_CORRUPTION_DIALOG"},
        {11, "ID_CUTSCENE"},
        {21, "ID_WANT_SEQUEL_DIALOG"},
        {22, "ID_SIGN_IN"},
        {0x10001, "ID_HOTEL_GAME"},
        {0x10000, "ID_BOARDING_HOUSE_GAME"},
    };
    const auto& rows = registry.GetRows();
    ASSERT_GE(rows.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(rows[i].number, order[i].first) << i;
        EXPECT_EQ(rows[i].name, order[i].second) << i;
        EXPECT_TRUE(rows[i].factory) << rows[i].name;
    }

    ASSERT_TRUE(registry.FindByName("ID_BREIFING"));
    EXPECT_EQ(registry.FindByName("ID_BREIFING")->number, 5);
    EXPECT_FALSE(registry.FindByName("ID_BRIEFING"));
    EXPECT_FALSE(registry.FindByName("id_main"));
    EXPECT_EQ(registry.FindById(5)->layoutPath, "properties/menu/MenuBriefing.xml");
    EXPECT_EQ(registry.FindById(6)->layoutPath, "properties/menu/MenuSummary.xml");
    EXPECT_EQ(registry.FindById(11)->layoutPath, "");

    struct Flags
    {
        int number;
        bool cutscene, transient, modal, game;
    };
    for (const Flags& f : {Flags{0, false, false, false, false}, Flags{15, false, false, true, false},
                           Flags{11, false, true, false, false}, Flags{0x10001, true, true, false, true},
                           Flags{0x10000, false, true, false, true}}) {
        const MenuInfo* row = registry.FindById(f.number);
        ASSERT_TRUE(row) << f.number;
        EXPECT_EQ(row->playCutsceneFirst, f.cutscene) << f.number;
        EXPECT_EQ(row->transient, f.transient) << f.number;
        EXPECT_EQ(row->modal, f.modal) << f.number;
        EXPECT_EQ(registry.IsTransient(f.number), f.transient) << f.number;
        EXPECT_EQ(registry.IsGameScreen(f.number), f.game) << f.number;
    }
    for (int pseudo : {ID_NONE, ID_BACK, ID_NEXT, ID_CLOSE}) {
        EXPECT_FALSE(registry.IsTransient(pseudo));
        EXPECT_FALSE(registry.IsGameScreen(pseudo));
        EXPECT_FALSE(registry.FindById(pseudo));
    }
}

TEST(TMenuRegistry, FlagsWordKeepsOnlyItsThreeBits)
{
    // A registry of its own is not reachable, so the split is checked through a row added with stray bits.
    TMenuRegistry& registry = TMenuRegistry::Instance();
    if (!registry.FindById(0x30001))
        TMenuRegistry::Add(registry, 0x30001, "ID_FLAG_PROBE", "", 0x7FFFFFF8 | 5, {});
    const MenuInfo* row = registry.FindById(0x30001);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->playCutsceneFirst);
    EXPECT_FALSE(row->transient);
    EXPECT_TRUE(row->modal);
}

TEST_F(TMenuManagerTest, SwitchingPostsLeaveAndEnterAndKeepsBothStacksInStep)
{
    menus->SwitchTo(ID_MAIN);
    Frame();
    auto main = menus->GetTopScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_MAIN;action=enter"}));

    menus->SwitchTo(ID_SELECT_LEVEL);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_MAIN;action=leave", "MENU id=ID_SELECT_LEVEL;action=enter"}));
    // The screen stack changes only in its next update.
    EXPECT_FALSE(OnScreenStack(menus->GetTopScreen()));
    Frame();
    EXPECT_TRUE(OnScreenStack(menus->GetTopScreen()));
    EXPECT_FALSE(main->IsShown());
    EXPECT_EQ(menus->GetTopScreenId(), ID_SELECT_LEVEL);

    // Back to the main menu: the same instance, no callback.
    bool called = false;
    menus->SwitchTo(ID_MAIN, [&](const std::shared_ptr<TMenuBase>&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(menus->GetTopScreen(), main);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_SELECT_LEVEL;action=leave", "MENU id=ID_MAIN;action=enter"}));
    Frame();
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(app->GetScreens().back(), main);

    // ID_BACK removes the top screen quietly.
    menus->SwitchTo(ID_SELECT_LEVEL);
    TakeEvents();
    menus->SwitchTo(ID_BACK);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(TMenuManagerTest, CallbackRunsWithTheNewEntryStackedBeforeItsLayoutLoads)
{
    std::shared_ptr<TMenuBase> given;
    menus->SwitchTo(ID_SELECT_LEVEL, [&](const std::shared_ptr<TMenuBase>& screen) {
        given = screen;
        EXPECT_EQ(menus->GetTopScreen(), screen);
        EXPECT_FALSE(screen->IsOnScreen());
    });
    ASSERT_TRUE(given);
    Frame();
    EXPECT_TRUE(given->IsOnScreen());
}

TEST_F(TMenuManagerTest, TransientEntriesAreReplacedAndCutAway)
{
    menus->SwitchTo(ID_SELECT_LEVEL);
    menus->SwitchTo(kTestGame);
    auto game = menus->GetTopScreen();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, kTestGame}));

    // A transient target is never reused: a new instance replaces it.
    menus->SwitchTo(kTestGame);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, kTestGame}));
    EXPECT_NE(menus->GetTopScreen(), game);

    // ID_NONE removes only the transient entries at the top.
    menus->SwitchTo(ID_NONE);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));

    // A switch above a transient screen removes it too.
    menus->SwitchTo(kTestGame);
    menus->SwitchTo(ID_MAIN);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));

    // Back from a game screen to the screen below reuses it.
    menus->SwitchTo(kTestGame);
    TakeEvents();
    menus->SwitchTo(ID_MAIN);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_TEST_GAME;action=leave", "MENU id=ID_MAIN;action=enter"}));

    // With only transient entries the whole stack goes.
    menus->SwitchTo(ID_NONE);
    menus->SwitchTo(ID_BACK);
    menus->SwitchTo(ID_BACK);
    EXPECT_TRUE(menus->GetStack().empty());
    menus->SwitchTo(ID_CUTSCENE);
    menus->SwitchTo(kTestGame);
    EXPECT_EQ(Numbers(), (std::vector<int>{kTestGame}));
}

TEST_F(TMenuManagerTest, DialogsOpenOnceCloseTopFirstAndCloseBeforeAnySwitch)
{
    menus->SwitchTo(ID_MAIN);
    TakeEvents();
    std::shared_ptr<TMenuBase> given;
    menus->ShowDialog(ID_CONFIRM_DIALOG, [&](const std::shared_ptr<TMenuBase>& dialog) { given = dialog; });
    menus->ShowDialog(ID_CONFIRM_DIALOG);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CONFIRM_DIALOG}));
    EXPECT_EQ(given, menus->GetTopScreen());
    EXPECT_TRUE(menus->GetTopEntry()->dialog);
    menus->ShowDialog(ID_SETTINGS_DIALOG);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"MENU id=ID_CONFIRM_DIALOG;action=enter;kind=dialog",
                                                      "MENU id=ID_SETTINGS_DIALOG;action=enter;kind=dialog"}));

    menus->SwitchTo(ID_SELECT_LEVEL);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_SETTINGS_DIALOG;action=leave;kind=dialog",
                                        "MENU id=ID_CONFIRM_DIALOG;action=leave;kind=dialog",
                                        "MENU id=ID_MAIN;action=leave", "MENU id=ID_SELECT_LEVEL;action=enter"}));
    Frame();
    EXPECT_EQ(app->GetScreens().back(), menus->GetTopScreen());
    EXPECT_FALSE(OnScreenStack(given));

    // ID_BACK through the dialog operation closes a dialog, or passes to the switch when the top is a screen.
    menus->ShowDialog(ID_EXIT_DIALOG);
    menus->ShowDialog(ID_BACK);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    menus->ShowDialog(ID_BACK);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    // A dialog whose number is the top screen's is not opened.
    menus->ShowDialog(ID_MAIN);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}

TEST_F(TMenuManagerTest, NamesAndPseudoTargets)
{
    struct Case
    {
        const char* name;
        std::vector<int> after;
    };
    // Each case starts from [ID_MAIN, ID_CUTSCENE].
    const Case cases[] = {
        {"ID_SELECT_LEVEL", {ID_MAIN, ID_SELECT_LEVEL}},
        {"ID_BACK", {ID_MAIN}},
        {"ID_NONE", {ID_MAIN}},
        {"ID_NEXT", {ID_MAIN, ID_CREDITS}},
        {"ID_BOGUS", {ID_MAIN, ID_CUTSCENE}},
        {"id_select_level", {ID_MAIN, ID_CUTSCENE}},
    };
    app->SetNextScreenId(ID_CREDITS);
    for (const Case& c : cases) {
        menus->SwitchTo(ID_MAIN);
        menus->SwitchTo(ID_CUTSCENE);
        menus->SwitchToByName(c.name);
        EXPECT_EQ(Numbers(), c.after) << c.name;
    }

    menus->SwitchTo(ID_MAIN);
    menus->OpenDialogNamed("ID_SETTINGS_DIALOG");
    menus->OpenDialogNamed("ID_NOTHING");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SETTINGS_DIALOG}));
    menus->OpenDialogNamed("ID_BACK");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    app->SetNextScreenId(ID_EXIT_DIALOG);
    menus->OpenDialogNamed("ID_NEXT");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
}

TEST_F(TMenuManagerTest, AnotherLayoutForADialog)
{
    std::string layout;
    menus->ShowDialogByName("ID_CONFIRM_DIALOG", "properties/menu/Other.xml",
                            [&](const std::shared_ptr<TMenuBase>& dialog) { layout = dialog->GetLayoutPath(); });
    ASSERT_TRUE(menus->GetTopScreen());
    // Rows not built yet stand in with an empty screen without layout; the row keeps its own path.
    EXPECT_EQ(TMenuRegistry::Instance().FindById(ID_CONFIRM_DIALOG)->layoutPath,
              "properties/menu/MenuConfirmDialog.xml");
}

TEST_F(TMenuManagerTest, ActivationWalkHonoursDialogsAndModality)
{
    menus->SwitchTo(ID_MAIN);
    Frame();
    auto main = menus->GetTopScreen();
    menus->ShowDialog(ID_CONFIRM_DIALOG);
    Frame();
    auto confirm = menus->GetTopScreen();
    // A dialog that is not modal leaves the screen beneath shown, its input disabled.
    EXPECT_TRUE(main->IsShown());
    EXPECT_TRUE(main->IsInputDisabled());
    EXPECT_TRUE(confirm->IsShown());
    EXPECT_EQ(menus->GetTopScreenId(), ID_CONFIRM_DIALOG);

    // A modal dialog above hides everything beneath it.
    menus->ShowDialog(ID_LOADING);
    Frame();
    EXPECT_FALSE(main->IsShown());
    EXPECT_FALSE(confirm->IsShown());
    EXPECT_TRUE(menus->GetTopScreen()->IsShown());

    menus->ShowDialog(ID_BACK);
    Frame();
    EXPECT_TRUE(main->IsShown());
    EXPECT_TRUE(confirm->IsShown());

    // A screen above a screen hides it.
    menus->SwitchTo(ID_SELECT_LEVEL);
    Frame();
    EXPECT_FALSE(main->IsShown());
    EXPECT_TRUE(menus->GetTopScreen()->IsShown());
}

TEST_F(TMenuManagerTest, CloseAsksTheApplicationToExit)
{
    menus->SwitchTo(ID_MAIN);
    TakeEvents();
    // The package asks before it quits: the application opens its exit question, once.
    menus->SwitchToByName("ID_CLOSE");
    menus->ShowDialog(ID_CLOSE);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_EXIT_DIALOG}));
}

TEST_F(TMenuManagerTest, CutsceneFirstBeforeAGameScreenThenTheGame)
{
    PutFile("properties/cutscene/Cutscene_00_00.xml", "<scene/>");
    ASSERT_TRUE(app->GetProfileManager()->CreateProfile(L"Ann"));
    app->SetCutsceneShown(false);
    ASSERT_FALSE(app->GetCutsceneFile().empty());
    menus->SwitchTo(ID_SELECT_LEVEL);
    TakeEvents();

    menus->SwitchTo(kTestGame);
    EXPECT_EQ(app->GetNextScreenId(), kTestGame);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
    auto player = menus->GetTopScreenAs<TMenuCutscene>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetFile(), app->GetCutsceneFile());
    EXPECT_EQ(player->GetKind(), 1);
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_SELECT_LEVEL;action=leave", "MENU id=ID_CUTSCENE;action=enter"}));

    // The cut-scene marks itself shown and goes on to ID_NEXT, which replaces it by the game screen.
    app->SetCutsceneShown(true);
    menus->SwitchTo(ID_NEXT);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, kTestGame}));

    // A game row without the cut-scene flag never plays one.
    app->SetCutsceneShown(false);
    menus->SwitchTo(ID_SELECT_LEVEL);
    menus->SwitchTo(ID_BOARDING_HOUSE_GAME);
    EXPECT_NE(menus->GetTopEntry()->number, ID_CUTSCENE);
}

TEST_F(TMenuManagerTest, EmptyStackAndUnknownNumbersAreIgnored)
{
    menus->SwitchTo(ID_BACK);
    menus->ShowDialog(ID_BACK);
    menus->SwitchTo(12345);
    menus->ShowDialog(12345);
    EXPECT_TRUE(menus->GetStack().empty());
    EXPECT_FALSE(menus->GetTopScreen());
    EXPECT_FALSE(menus->GetTopEntry());
    EXPECT_EQ(menus->GetTopScreenId(), -1);
    EXPECT_TRUE(TakeEvents().empty());

    // An unknown number still closes the dialogs on top first.
    menus->ShowDialog(ID_INTRO);
    menus->SwitchTo(12345);
    EXPECT_TRUE(menus->GetStack().empty());
}
