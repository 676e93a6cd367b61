/*
 * Checks the level map screen from opening to the start of play, using a profile prepared per test
 * and the built demo data. A test sets up progress, opens the map through the menu manager, taps
 * buttons, then reads back three things: the look of the buttons, the play state held by the
 * application, and the numbers on the menu stack. The fixture condenses buttons, arrows and paths
 * into strings with one character per item, so a whole row is compared at once. Progress has to be
 * stored before the map opens, and the map has to be open before a helper reads it.
 */
#include "RoadTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/TextUtils.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuSelectLevel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Strings = std::vector<std::string>;

// The demo level map, opened through the menu manager on the built data.
class TMenuSelectLevelTest : public MenuTest::RoadFixture
{
protected:
    // Switches and then runs one frame, because the screen stack takes up a new screen only in its
    // next update. The result is also kept in the fixture for the helpers. It uses EXPECT because
    // gtest's ASSERT macros need a void function; callers wrap the call in ASSERT_TRUE to stop on
    // null.
    std::shared_ptr<TMenuSelectLevel> OpenMap()
    {
        menus->SwitchTo(ID_SELECT_LEVEL);
        Frame();
        map = Top<TMenuSelectLevel>();
        EXPECT_TRUE(map);
        return map;
    }
    // A missing button records a failure and comes back as null, so a caller that uses the result
    // at once depends on the layout holding that name.
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) const
    {
        auto button = map->FindButtonByName(name);
        EXPECT_TRUE(button) << name;
        return button;
    }
    // "E" enabled, "-" disabled, "h" hidden; checked buttons in capitals ("e" is enabled and checked).
    std::string Looks(bool levels) const
    {
        std::string looks;
        const int count = levels ? TMenuSelectLevel::kLevelCount : TMenuSelectLevel::kStageCount;
        for (int i = 0; i < count; ++i) {
            auto button = map->FindButtonByName(levels ? TMenuSelectLevel::LevelButtonName(i)
                                                       : TMenuSelectLevel::StageButtonName(i));
            // A stage whose normal button is hidden is read from its expert button instead: 'x'
            // disabled, 'y' enabled, 'Y' enabled and checked. 'h' means that neither is shown.
            // Level buttons skip this branch, so a hidden level is not reported as such.
            if (!levels && !button->IsShown()) {
                auto expert = map->FindButtonByName(TMenuSelectLevel::StageExpertButtonName(i));
                button = expert->IsShown() ? expert : nullptr;
                if (button) {
                    looks += !button->IsEnabled() ? 'x' : button->IsChecked() ? 'Y' : 'y';
                    continue;
                }
                looks += 'h';
                continue;
            }
            // Disabled is tested before checked, so a locked button reads '-' even if its check
            // mark is set.
            looks += !button->IsEnabled() ? '-' : button->IsChecked() ? 'e' : 'E';
        }
        return looks;
    }
    // "o" open arrow, "x" locked arrow, "?" both or neither shown.
    std::string Arrows() const
    {
        std::string arrows;
        auto root = map->GetScene()->GetRoot();
        for (int j = 0; j < TMenuSelectLevel::kArrowCount; ++j) {
            const bool open = root->FindChild(Nimbo::FormatText("Arrows.Enabled.arrow_%d_enabled", j))->IsVisible();
            const bool locked =
                root->FindChild(Nimbo::FormatText("Arrows.Disabled.arrow_%d_disabled", j))->IsVisible();
            // Exactly one clip of each pair should be visible. Equal states give '?', which
            // matches no expected string and so fails the comparison.
            arrows += open == locked ? '?' : open ? 'o' : 'x';
        }
        return arrows;
    }
    std::shared_ptr<Nimbo::TTimeAnimation> Path(int i) const
    {
        return FindTimeAnimation(map->GetScene(),
                                 Nimbo::FormatText("_root.PIVOT_Animation.Animation.PIVOT_path_%d.path_%d", i, i));
    }
    // Per path: "p" playing from a frame past 0, "d" drawn (stopped past its first frames), "." at rest (stopped at
    // frame 0, or at 1 after its first step ran its "idle" stop).
    std::string Paths() const
    {
        std::string paths;
        for (int i = 0; i < TMenuSelectLevel::kLevelCount; ++i) {
            auto path = Path(i);
            // The order of the tests matters at frame 1: a path playing there reads 'p', a stopped
            // one reads '.'. A path that is playing but still at frame 0 also reads '.'.
            paths += path->IsPlaying() && path->GetFrame() > 0 ? 'p' : path->GetFrame() <= 1 ? '.' : 'd';
        }
        return paths;
    }
    std::string Text(const std::string& name) const { return Nimbo::WideToUtf8(Button(name)->GetText()); }

    // Set by OpenMap and read by the helpers above; null until the first call.
    std::shared_ptr<TMenuSelectLevel> map;
};

} // namespace

TEST_F(TMenuSelectLevelTest, AFreshProfileOpensTheFirstStageOnly)
{
    ASSERT_TRUE(NewProfile());
    ASSERT_TRUE(OpenMap());
    EXPECT_EQ(Looks(true), "e----");
    EXPECT_EQ(Looks(false), "e---------");
    EXPECT_EQ(Arrows(), "xxxx");
    EXPECT_EQ(Paths(), ".....");
    EXPECT_EQ(app->GetLevel(), 0);
    EXPECT_EQ(app->GetStage(), 0);
    // Opening the map already sets the game as the next screen, before a stage is tapped.
    EXPECT_EQ(app->GetNextScreenId(), ID_HOTEL_GAME);
    EXPECT_EQ(Text("Stage00Button"), "1");
    EXPECT_EQ(Text("Stage09Button"), "10");
    for (int k = 0; k < TMenuSelectLevel::kLevelCount; ++k)
        EXPECT_FALSE(map->GetScene()->GetRoot()->FindChild(Nimbo::FormatText("ExpertLevel.%02d", k))->IsVisible());
}

TEST_F(TMenuSelectLevelTest, OpenLevelsArrowsAndPathsFollowTheProfile)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    // The stored level is the highest open one, and each level keeps its own highest open stage.
    // Level 2 with stage 3 therefore opens levels 0 to 2 and stages 0 to 3, and the last of each
    // is selected. Level 1 gets stage 9 so that a later tap on it shows a full row.
    profile->SetLevel(2);
    profile->SetStage(2, 3);
    profile->SetStage(1, 9);
    ASSERT_TRUE(OpenMap());
    EXPECT_EQ(Looks(true), "EEe--");
    EXPECT_EQ(Looks(false), "EEEe------");
    // Arrow j opens together with level j + 1: with level 2 open, arrows 0 and 1 are open and
    // arrows 2 and 3 stay locked.
    EXPECT_EQ(Arrows(), "ooxx");
    // Path 1 jumps to its "play" frame and path 2 starts from that same frame.
    EXPECT_EQ(Paths(), ".pp..");
    EXPECT_EQ(Path(1)->GetFrame(), Path(1)->GetNamedFrameTime("play", 0));
    EXPECT_EQ(Path(2)->GetFrame(), Path(1)->GetFrame());
    EXPECT_EQ(app->GetLevel(), 2);
    EXPECT_EQ(app->GetStage(), 3);
    // Stage labels count on across levels, ten to a level, starting at 1: level 2, stage 3 gives 2
    // * 10 + 3 + 1 = 24.
    EXPECT_EQ(Text("Stage03Button"), "24");

    // The paths draw themselves and stop at their end.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(Paths(), ".dd..");
    EXPECT_TRUE(map->GetScene()->GetRoot()->FindChild("PIVOT_Animation.Animation.PIVOT_path_2.path_2.PIVOT_dot4")
                    ->IsVisible());

    // A tap on level 1 selects it, takes back the paths beyond it and arms it.
    Click(map, "Level01Button");
    EXPECT_EQ(Looks(true), "EeE--");
    EXPECT_EQ(Looks(false), "EEEEEEEEEe");
    EXPECT_EQ(Paths(), ".d...");
    EXPECT_FALSE(map->GetScene()->GetRoot()->FindChild("PIVOT_Animation.Animation.PIVOT_path_2.path_2.PIVOT_dot4")
                     ->IsVisible());
    // The first tap only selects and arms. The stack still holds the map alone, and play waits for
    // a second tap on the same level.
    EXPECT_EQ(map->GetArmedLevel(), 1);
    EXPECT_EQ(app->GetLevel(), 1);
    EXPECT_EQ(app->GetStage(), 9);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));

    // A tap on another level re-arms; tapping the selected level again keeps it selected and starts play.
    Click(map, "Level00Button");
    EXPECT_EQ(map->GetArmedLevel(), 0);
    Click(map, "Level02Button");
    EXPECT_EQ(map->GetArmedLevel(), 2);
    EXPECT_EQ(Looks(true), "EEe--");
    TakeEvents();
    Click(map, "Level02Button");
    // Level buttons are check boxes, so a second click could clear the mark; the selected level
    // has to stay checked while play starts.
    EXPECT_TRUE(Button("Level02Button")->IsChecked());
    EXPECT_EQ(app->GetLevel(), 2);
    EXPECT_EQ(app->GetStage(), 3);
    EXPECT_EQ(app->GetNextScreenId(), ID_HOTEL_GAME);
    // Level 2 has no cut-scene of its own in the demo data: the game follows at once.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_HOTEL_GAME}));
}

TEST_F(TMenuSelectLevelTest, ExpertStagesAndLevelsShowTheirMarks)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    profile->SetLevel(3);
    profile->SetStage(1, 6);
    profile->SetStage(3, 9);
    // One expert stage in level 1 against all ten in level 3: the level's own expert mark appears
    // only for the full set.
    profile->SetStageExpert(1, 5, true);
    for (int stage = 0; stage < 10; ++stage)
        profile->SetStageExpert(3, stage, true);
    ASSERT_TRUE(OpenMap());
    auto root = map->GetScene()->GetRoot();
    EXPECT_TRUE(root->FindChild("ExpertLevel.03")->IsVisible());
    EXPECT_FALSE(root->FindChild("ExpertLevel.01")->IsVisible());
    EXPECT_EQ(Looks(false), "yyyyyyyyyY");

    Click(map, "Level01Button");
    // Stages 0 to 4 are open with normal buttons, stage 5 shows its expert button, stage 6 is the
    // highest open one and selected, and 7 to 9 are locked.
    EXPECT_EQ(Looks(false), "EEEEEye---");
    EXPECT_EQ(Text("Stage05ExpertButton"), "16");
    EXPECT_EQ(app->GetStage(), 6);

    // The expert stage plays like its normal button.
    Click(map, "Stage05ExpertButton");
    EXPECT_EQ(app->GetLevel(), 1);
    EXPECT_EQ(app->GetStage(), 5);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_HOTEL_GAME}));
}

TEST_F(TMenuSelectLevelTest, EndlessModeHidesStagesAndPlaysTheEndlessStage)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    profile->SetLevel(1);
    // All ten expert stages would show level 0's mark on the ordinary map, so its absence below
    // comes from endless mode.
    for (int stage = 0; stage < 10; ++stage)
        profile->SetStageExpert(0, stage, true);
    app->SetEndlessMode(true);
    ASSERT_TRUE(OpenMap());
    EXPECT_EQ(Looks(false), "hhhhhhhhhh");
    EXPECT_FALSE(map->GetScene()->GetRoot()->FindChild("ExpertLevel.00")->IsVisible());
    // Selecting a level refreshes the stage row; this tap checks that the refresh does not bring
    // the stage buttons back.
    Click(map, "Level00Button");
    EXPECT_EQ(Looks(false), "hhhhhhhhhh");
    Click(map, "PlayButton");
    EXPECT_EQ(app->GetLevel(), 0);
    EXPECT_EQ(app->GetStage(), TMenuSelectLevel::kEndlessStage);
    EXPECT_FALSE(app->IsCutsceneShown());
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_HOTEL_GAME}));
}

TEST_F(TMenuSelectLevelTest, TheMapAfterAStageKeepsThatLevelAndStage)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    // The highest open level is 3, while the test plays level 1, stage 3, where stage 9 is open.
    // Keeping the last choice and falling back to the highest open one thus give different
    // strings.
    profile->SetLevel(3);
    profile->SetStage(1, 9);
    ASSERT_TRUE(OpenMap());
    Click(map, "Level01Button");
    Click(map, "Stage03Button");
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_HOTEL_GAME}));

    // The level sends the player back to the map after the stage.
    app->SetLevelMapFlag(true);
    menus->SwitchTo(ID_SELECT_LEVEL);
    Frame();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));
    // The game screen is transient, so the switch drops it and reuses the map beneath. State left
    // in that same instance has to be brought up to date on return.
    ASSERT_EQ(Top<TMenuSelectLevel>(), map);
    EXPECT_EQ(Looks(true), "EeEE-");
    EXPECT_EQ(Looks(false), "EEEeEEEEEE");
    EXPECT_EQ(app->GetStage(), 3);
    // The flag serves for one return: the map clears it once it has kept the level and stage.
    EXPECT_FALSE(app->GetLevelMapFlag());
    // -1 means that no level is armed; the tap made before the game does not carry over.
    EXPECT_EQ(map->GetArmedLevel(), -1);

    // Without the flag a return selects the highest open level again.
    menus->ShowDialog(ID_EXIT_DIALOG);
    Frame();
    menus->ShowDialog(ID_BACK);
    Frame();
    EXPECT_EQ(Looks(true), "EEEe-");
}

TEST_F(TMenuSelectLevelTest, BackAndEscapeLeaveForTheMainMenu)
{
    ASSERT_TRUE(NewProfile());
    // The main menu goes underneath first, so that leaving the map has a screen to return to.
    menus->SwitchTo(ID_MAIN);
    ASSERT_TRUE(OpenMap());
    menus->SetEscapeKeyEnabled(false);
    map->OnKey(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    menus->SetEscapeKeyEnabled(true);
    map->OnKey(13);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_SELECT_LEVEL}));
    map->OnKey(27);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));

    ASSERT_TRUE(OpenMap());
    Click(map, "BackButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}

// Numbers come only from the map's exact names, and nothing that is not open starts play.
TEST_F(TMenuSelectLevelTest, OnlyExactNamesOfOpenButtonsCount)
{
    // Both parsers run on each name, and -1 means no match. The number must be exactly two digits
    // and in range: "Level04Button" gives 4, while "Level05Button" is past the last of five
    // levels. "Stage 1Button" and "Stage+1Button" have the right width but would pass a lenient
    // number conversion, which accepts a leading space or sign.
    const struct
    {
        const char* name;
        int level, stage;
    } names[] = {{"Level00Button", 0, -1},        {"Level04Button", 4, -1},   {"Level05Button", -1, -1},
                 {"Level4Button", -1, -1},        {"LevelXYButton", -1, -1},  {"Level-1Button", -1, -1},
                 {"Level00Buttons", -1, -1},      {"Level", -1, -1},          {"", -1, -1},
                 {"Stage09Button", -1, 9},        {"Stage00ExpertButton", -1, 0}, {"Stage10Button", -1, -1},
                 {"Stage 1Button", -1, -1},       {"Stage+1Button", -1, -1},  {"Stage09Expert", -1, -1}};
    for (const auto& n : names) {
        EXPECT_EQ(TMenuSelectLevel::LevelOfButtonName(n.name), n.level) << n.name;
        EXPECT_EQ(TMenuSelectLevel::StageOfButtonName(n.name), n.stage) << n.name;
    }

    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    profile->SetLevel(1);
    ASSERT_TRUE(OpenMap());
    // A locked level's check box changes nothing, even when something toggles it.
    map->OnButtonCheck(Button("Level03Button"));
    EXPECT_EQ(app->GetLevel(), 1);
    EXPECT_EQ(Looks(false), "e---------");
    map->OnButtonCheck(Button("Stage05Button"));
    EXPECT_EQ(app->GetStage(), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));

    // A play state that points past what is open does not start.
    for (const auto& [level, stage] : std::vector<std::pair<int, int>>{{1, 3}, {2, 0}, {-1, 0}, {0, 10}}) {
        app->SetLevel(level);
        app->SetStage(stage);
        Click(map, "PlayButton");
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL})) << level << " " << stage;
    }
    // With a valid state the same button does start play, which shows that the refusals above came
    // from the state and not from the button.
    app->SetLevel(1);
    app->SetStage(0);
    Click(map, "PlayButton");
    // The level's first stage opens with the demo's cut-scene "Cutscene_01_00.xml".
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
}

TEST_F(TMenuSelectLevelTest, WithoutAProfileTheFirstStageIsOpen)
{
    // The next checks hold only with no current profile. With one, this same first stage would
    // open its cut-scene before the game.
    ASSERT_FALSE(app->GetProfileManager()->GetCurrentProfile());
    ASSERT_TRUE(OpenMap());
    EXPECT_EQ(Looks(true), "e----");
    EXPECT_EQ(Looks(false), "e---------");
    Click(map, "PlayButton");
    // No profile, no cut-scene: the game follows.
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_HOTEL_GAME}));
}

// A damaged profile's negative level or stage leaves the first stage open and playable, as on a fresh profile.
TEST_F(TMenuSelectLevelTest, ANegativeStoredLevelOrStageOpensTheFirstStage)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    profile->SetLevel(-1);
    profile->SetStage(0, -1);
    ASSERT_TRUE(OpenMap());
    EXPECT_EQ(Looks(true), "e----");
    EXPECT_EQ(Looks(false), "e---------");
    Click(map, "PlayButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
    // The play state itself holds 0 and 0, not the stored -1 values.
    EXPECT_EQ(app->GetLevel(), 0);
    EXPECT_EQ(app->GetStage(), 0);
}

TEST_F(TMenuSelectLevelTest, PlayGoesThroughTheStagesCutsceneFirst)
{
    ASSERT_TRUE(NewProfile());
    ASSERT_TRUE(OpenMap());
    // Set beforehand to show that starting a stage clears it; if it stayed true, the game would
    // open without the cut-scene.
    app->SetCutsceneShown(true);
    // A stage button plays on its first tap, even when that stage is already selected, unlike a
    // level button.
    Click(map, "Stage00Button");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
    auto player = Top<TMenuCutscene>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetFile(), "properties\\cutscene\\Cutscene_00_00.xml");
    EXPECT_EQ(player->GetKind(), 1);
    // The game stays the next screen while the cut-scene is on top, so that ID_NEXT leads from
    // there to the game.
    EXPECT_EQ(app->GetNextScreenId(), ID_HOTEL_GAME);
}

// The demo data's layouts and cut-scenes hold the parts their screens look for.
TEST_F(TMenuSelectLevelTest, DemoDataHoldsWhatTheRoadUses)
{
    ASSERT_TRUE(OpenMap());
    for (int k = 0; k < TMenuSelectLevel::kLevelCount; ++k) {
        EXPECT_TRUE(Button(TMenuSelectLevel::LevelButtonName(k))->IsCheckBox()) << k;
        EXPECT_TRUE(Path(k)) << k;
        // EXPECT_TRUE does not stop the test, so a missing path is skipped here rather than
        // dereferenced.
        if (Path(k))
            EXPECT_GE(Path(k)->GetNamedFrameTime("play", 0), 0) << k;
        EXPECT_TRUE(map->GetScene()->GetRoot()->FindChild(Nimbo::FormatText("ExpertLevel.%02d", k))) << k;
    }
    for (int i = 0; i < TMenuSelectLevel::kStageCount; ++i) {
        EXPECT_TRUE(Button(TMenuSelectLevel::StageButtonName(i))->IsCheckBox()) << i;
        EXPECT_TRUE(Button(TMenuSelectLevel::StageExpertButtonName(i))->IsCheckBox()) << i;
    }
    EXPECT_FALSE(Button("PlayButton")->IsCheckBox());
    EXPECT_FALSE(Button("BackButton")->IsCheckBox());
    EXPECT_EQ(Arrows(), "xxxx");

    const struct
    {
        const char* file;
        int slides;
        // The number of "next" frames summed over all slides of the file, not per slide.
        int nextFrames;
    } cutscenes[] = {{"properties\\cutscene\\Cutscene_00_00.xml", 3, 2},
                     {"properties\\cutscene\\PostCutscene_04_09.xml", 2, 0}};
    for (const auto& c : cutscenes) {
        auto player = std::dynamic_pointer_cast<TMenuCutscene>(TMenuCutscene::CreateInstance(app, ""));
        ASSERT_TRUE(player);
        // The player is built directly, without the menu stack, so it must be given its file
        // before Load for the slides to be there to count.
        player->SetCutscene(c.file, 1);
        player->Load();
        EXPECT_EQ(player->GetSlideCount(), c.slides) << c.file;
        int nextFrames = 0;
        for (int i = 0; i < player->GetSlideCount(); ++i) {
            auto animation = TMenuCutscene::FindFirstAnimation(
                player->GetScene()->FindClip(Nimbo::FormatText("_root.Slides.Slide%d", i)));
            ASSERT_TRUE(animation) << c.file << " " << i;
            EXPECT_GT(animation->GetNamedFrameTime("finish", 0), 0) << c.file << " " << i;
            // A negative count adds nothing; otherwise a slide without such a frame could lower
            // the sum of the others.
            nextFrames += std::max(0, animation->GetNamedFrameCount("next"));
        }
        EXPECT_EQ(nextFrames, c.nextFrames) << c.file;
        for (const char* name : {"NextButton", "PreviousButton", "SkipButton", "PlayButton", "SlideJumpButton"})
            EXPECT_TRUE(player->FindButtonByName(name)) << c.file << " " << name;
    }

    const struct
    {
        int screen;
        const char* button;
        const char* dialog;
    } buttons[] = {{ID_CREDITS, "CloseButton", "ID_BACK"},
                   {ID_CREDITS, "SequelButton", "ID_WANT_SEQUEL_DIALOG"},
                   {ID_WANT_SEQUEL_DIALOG, "RateButton", ""},
                   {ID_WANT_SEQUEL_DIALOG, "NoButton", "ID_BACK"}};
    for (const auto& b : buttons) {
        const MenuInfo* row = TMenuRegistry::Instance().FindById(b.screen);
        // Builds the screen through its registry row, as the row's own layout path is part of what
        // is checked. Nothing goes on the menu stack, so Load is called by hand before the buttons
        // are looked up.
        auto screen = row->factory(app, row->layoutPath);
        ASSERT_TRUE(screen);
        screen->Load();
        auto button = screen->FindButtonByName(b.button);
        ASSERT_TRUE(button) << b.button;
        EXPECT_EQ(button->m_dialog, b.dialog) << b.button;
    }
}
