/*
 * Plays small cut-scenes written as XML by the tests, driving the menu by its buttons, its key
 * handler and frames of fixed length, and checks the slide shown, the buttons, the menu stack and
 * the reported events. Play writes the file, opens the screen over the map and keeps it in player,
 * which the other helpers read, so it has to run before them. A slide with a "finish" frame moves
 * the show on by itself; one without waits for the player. Reading the events also empties them,
 * so a check sees what happened since the last one. The resource group test asks a menu that was
 * never opened.
 */
#include "MenuTestSupport.h"

#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuCutscene.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

using Strings = std::vector<std::string>;

// A slide: a box that fades in over 400 frames, the named frames given, and what else the slide holds.
std::string Slide(int index, const std::string& namedFrames, const std::string& inside = "")
{
    // The name S plus the index is what SlideClip looks up later. The fade runs to frame 400, past
    // a finish at 300, so a slide is still moving when its finish frame comes. Whatever is passed
    // as inside sits beside the box, ahead of the timelines.
    return Nimbo::FormatText("<Animation name=\"S%d\"><clip name=\"PIVOT_Box\"><FilledRect name=\"Box\" width=\"8\" "
                             "height=\"8\"/></clip>",
                             index) +
           inside +
           "<Timelines Id=\"S\"><Timeline Id=\"Box\"><KeyFrame><Time value=\"0\"/><Opacity value=\"0\"/></KeyFrame>"
           "<KeyFrame><Time value=\"400\"/><Opacity value=\"1\"/></KeyFrame></Timeline><NamedFrames>" +
           namedFrames + "</NamedFrames></Timelines></Animation>";
}

// Run advances a slide by one frame per step of 1/60 s, so this frame is reached after about 300
// steps, or five seconds.
const char kFinish300[] = "<NamedFrame Name=\"finish\" Time=\"300\" Command=\"stop\"/>";

class TMenuCutsceneTest : public MenuFixture
{
protected:
    // Writes the cut-scene with its slides and the five kinds of button, and opens it over the map as the menu
    // manager does before a game screen.
    std::shared_ptr<TMenuCutscene> Play(const std::vector<std::string>& slides, int kind = 1,
                                        const std::string& file = "properties/cutscene/Test.xml")
    {
        // Each button struct names a clip under B, and empty clips are enough for the buttons to
        // be found and clicked. The slides go under Slides in the order given, which is the order
        // they are shown in.
        std::string text = "<scene><variables>";
        for (const char* name : {"Next", "Previous", "Skip", "Play", "Continue", "SlideJump"})
            text += Nimbo::FormatText("<struct name=\"%sButton\" clip=\"B.%s\"/>", name, name);
        text += "</variables><root><clip name=\"Slides\">";
        for (const std::string& slide : slides)
            text += slide;
        text += "</clip><clip name=\"B\">";
        for (const char* name : {"Next", "Previous", "Skip", "Play", "Continue", "SlideJump"})
            text += Nimbo::FormatText("<clip name=\"%s\"/>", name);
        text += "</clip></root></scene>";
        // Test.xml is written whatever file is asked for; a test that passes another path writes
        // that file itself or leaves it missing on purpose.
        PutFile("properties/cutscene/Test.xml", text);

        // Going to the map first brings a repeated call in the same test back to the same stack,
        // with the cut-scene directly over ID_SELECT_LEVEL. The next screen id is where the show
        // goes when it ends, hence the ID_SELECT_LEVEL, ID_MAIN that the tests expect.
        menus->SwitchTo(ID_SELECT_LEVEL);
        app->SetNextScreenId(ID_MAIN);
        menus->SwitchTo(ID_CUTSCENE);
        player = menus->GetTopScreenAs<TMenuCutscene>();
        // A fatal assertion can't be used in a function that returns a value, so this one records
        // the failure and returns null; the callers wrap Play in ASSERT_TRUE to stop there.
        EXPECT_TRUE(player);
        if (!player)
            return nullptr;
        player->SetCutscene(file, kind);
        // A frame of no time updates the screen without moving the first slide, so the tests count
        // their steps from frame 0. The events of opening are then thrown away.
        Frame(0.0f);
        TakeEvents();
        return player;
    }
    // "N" next, "P" previous, "S" skip, "L" play, "C" continue, for each button shown.
    std::string Shown() const
    {
        // The letters come in the order of this table, so a middle slide reads "NPS".
        // SlideJumpButton is left out. All five buttons must exist, as the result of the lookup is
        // used unchecked.
        std::string shown;
        for (const auto& [name, letter] : std::vector<std::pair<const char*, char>>{
                 {"NextButton", 'N'}, {"PreviousButton", 'P'}, {"SkipButton", 'S'}, {"PlayButton", 'L'},
                 {"ContinueButton", 'C'}}) {
            if (player->FindButtonByName(name)->IsShown())
                shown += letter;
        }
        return shown;
    }
    std::shared_ptr<Nimbo::Clip> SlideClip(int index) const
    {
        return player->GetScene()->FindClip(Nimbo::FormatText("_root.Slides.S%d", index));
    }
    std::shared_ptr<Nimbo::TTimeAnimation> Animation(int index) const
    {
        // Where a slide holds another animation inside, this gives the slide's own, not the inner
        // one.
        return TMenuCutscene::FindFirstAnimation(SlideClip(index));
    }
    void Click(const std::string& name)
    {
        // The click goes straight to the controller by button id, with no pointer position and no
        // frame, so its effect can be checked at once. A failed assertion here leaves this helper
        // only; the test goes on.
        auto button = player->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        player->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }
    // Frames of 1/60 s.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(1.0f / 60.0f);
    }
    Strings CutsceneEvents()
    {
        // Taking the events empties the whole queue, so events of other kinds are dropped here
        // too. The rfind from position 0 is a test for the prefix.
        Strings found;
        for (const std::string& event : TakeEvents())
            if (event.rfind("CUTSCENE ", 0) == 0)
                found.push_back(event);
        return found;
    }
    std::string VisibleSlides() const
    {
        // One character per slide in index order: "v.." means that the first of three is visible.
        std::string visible;
        for (int i = 0; i < player->GetSlideCount(); ++i)
            visible += SlideClip(i)->IsVisible() ? 'v' : '.';
        return visible;
    }

    std::shared_ptr<TMenuCutscene> player;
};

} // namespace

TEST_F(TMenuCutsceneTest, ButtonsFollowTheSlideShown)
{
    ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, kFinish300), Slide(2, kFinish300)}));
    EXPECT_EQ(player->GetSlideCount(), 3);
    EXPECT_EQ(player->GetSlideIndex(), 0);
    EXPECT_EQ(VisibleSlides(), "v..");
    // The first slide has nothing to go back to. In the middle Previous joins, and on the last
    // slide Play takes the place of Next and Skip.
    EXPECT_EQ(Shown(), "NS");
    EXPECT_TRUE(app->IsCutsceneShown());
    player->GotoSlide(1);
    EXPECT_EQ(Shown(), "NPS");
    player->GotoSlide(2);
    EXPECT_EQ(VisibleSlides(), "..v");
    EXPECT_EQ(Shown(), "PL");
    // An index past the end is not clamped: no slide is shown, the index becomes -1 and Play alone
    // is left.
    player->GotoSlide(7);
    EXPECT_EQ(player->GetSlideIndex(), -1);
    EXPECT_EQ(VisibleSlides(), "...");
    EXPECT_EQ(Shown(), "L");

    // A single slide is first and last at once, so it offers neither Previous nor Next, just Play.
    ASSERT_TRUE(Play({Slide(0, kFinish300)}));
    EXPECT_EQ(Shown(), "L");
}

TEST_F(TMenuCutsceneTest, EmptyMissingOrBrokenFilesEndOnSpaceOrEscape)
{
    const struct
    {
        const char* label;
        const char* raw; // written as Broken.xml when given
        const char* file;
        // 32 is Space and 27 is Escape; either must lead out of a show that has nothing to play.
        int key;
    } cases[] = {{"no slides", nullptr, "properties/cutscene/Test.xml", 32},
                 {"missing file", nullptr, "properties/cutscene/Missing.xml", 32},
                 {"no scene", "\x01\x02 this is no scene", "properties/cutscene/Broken.xml", 27},
                 {"cut short", "<scene><root><clip name=\"Slides\"><Animation name=\"S0\"", "properties/cutscene/Broken.xml",
                  27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.raw)
            PutFile("properties/cutscene/Broken.xml", c.raw);
        ASSERT_TRUE(Play({}, 1, c.file));
        // How much of a file that is cut short gets read is left open: no slide or one. With no
        // scene at all the buttons may be absent too, so PlayButton is looked up before Shown
        // relies on it.
        EXPECT_LE(player->GetSlideCount(), 1);
        if (player->GetSlideCount() == 0 && player->FindButtonByName("PlayButton"))
            EXPECT_EQ(Shown(), "L");
        player->OnKey(c.key);
        if (player->GetSlideCount() == 1 && c.key == 32)
            player->OnKey(32);
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
        Frame();
    }
}

TEST_F(TMenuCutsceneTest, SlidesMoveOnAtTheirFinishFrameAndTheLastOneEnds)
{
    // A player who has chosen a difficulty: the main menu asks nothing when it comes back.
    ASSERT_TRUE(app->GetProfileManager()->CreateProfile(L"Player"));
    app->GetProfileManager()->GetCurrentProfile()->AsGameProfile()->SetDifficultySelected(true);
    ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, ""), Slide(2, kFinish300)}));
    // 299 steps stay just short of the finish at 300. Three more pass it, with room for the
    // rounding in adding up 1/60 s.
    Run(299);
    EXPECT_EQ(player->GetSlideIndex(), 0);
    Run(3);
    // The callback that moved on removed itself while it ran.
    EXPECT_EQ(player->GetSlideIndex(), 1);
    EXPECT_TRUE(Animation(1)->IsPlaying());
    // A slide without "finish" waits for the player.
    Run(600);
    EXPECT_EQ(player->GetSlideIndex(), 1);
    player->OnKey(32);
    EXPECT_EQ(player->GetSlideIndex(), 2);
    // The slide began at frame 0 with the key press, so 302 steps carry it past its finish at 300.
    Run(302);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
    // Neither the moves at a finish frame nor the Space key are reported as events; the clicks in
    // the tests below are.
    EXPECT_TRUE(CutsceneEvents().empty());
}

TEST_F(TMenuCutsceneTest, NextJumpsToTheFinishFramePreviousRestartsTheSlide)
{
    ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, ""), Slide(2, kFinish300)}));
    // Frame 100 leaves the finish at 300 still ahead, which is the case the first click needs.
    Run(100);
    // A "finish" frame ahead: the jump runs the slide's callback, which moves on; nothing is reported.
    Click("NextButton");
    EXPECT_EQ(player->GetSlideIndex(), 1);
    EXPECT_EQ(CutsceneEvents(), Strings{});
    // No "finish" frame: straight to the next slide.
    Run(20);
    Click("NextButton");
    EXPECT_EQ(player->GetSlideIndex(), 2);
    EXPECT_EQ(CutsceneEvents(), (Strings{"CUTSCENE action=forward"}));

    Run(50);
    Click("PreviousButton");
    EXPECT_EQ(player->GetSlideIndex(), 1);
    EXPECT_EQ(Animation(1)->GetFrame(), 0);
    EXPECT_TRUE(Animation(1)->IsPlaying());
    // Going back plays nothing forward: slide 2 stays where it was stopped.
    EXPECT_EQ(Animation(2)->GetFrame(), 50);
    EXPECT_FALSE(Animation(2)->IsPlaying());
    EXPECT_EQ(CutsceneEvents(), (Strings{"CUTSCENE action=rewind"}));

    // Skip ends the show from the middle slide, without passing through the last one.
    Click("SkipButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
    EXPECT_EQ(CutsceneEvents(), (Strings{"CUTSCENE action=skip"}));
}

TEST_F(TMenuCutsceneTest, JumpButtonStopsAtEachNextFrameThenMovesOn)
{
    // The inner timeline runs to frame 900, so neither the steps nor the jump can bring it to its
    // end and hide how far it was moved.
    const std::string inside = "<clip name=\"PIVOT_Sub\"><Animation name=\"Sub\"><clip name=\"PIVOT_Dot\"><FilledRect "
                               "name=\"Dot\" width=\"2\" height=\"2\"/></clip><Timelines Id=\"Sub\"><Timeline "
                               "Id=\"Dot\"><KeyFrame><Time value=\"0\"/><Opacity value=\"0\"/></KeyFrame><KeyFrame>"
                               "<Time value=\"900\"/><Opacity value=\"1\"/></KeyFrame></Timeline></Timelines>"
                               "</Animation></clip>";
    // Both frames carry the same name, so a jump has to pick by time: the nearest one ahead of the
    // slide's frame.
    const std::string frames = "<NamedFrame Name=\"next\" Time=\"100\"/><NamedFrame Name=\"next\" Time=\"200\"/>";
    ASSERT_TRUE(Play({Slide(0, frames + kFinish300, inside), Slide(1, frames)}));
    auto sub = std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(
        player->GetScene()->FindClipContent("_root.Slides.S0.PIVOT_Sub.Sub"));
    ASSERT_TRUE(sub);
    Run(150);
    const int from = Animation(0)->GetFrame();
    const int subFrom = sub->GetFrame();
    ASSERT_GT(from, 100);
    ASSERT_LT(from, 200);
    Click("SlideJumpButton");
    EXPECT_EQ(Animation(0)->GetFrame(), 200);
    // The inner animation moves by the same distance as the slide. From frame 150 the jump to 200
    // covers 50 frames, so an inner frame of 150 becomes 200 as well.
    EXPECT_EQ(sub->GetFrame(), subFrom + 200 - from);
    EXPECT_EQ(player->GetSlideIndex(), 0);
    EXPECT_EQ(CutsceneEvents(), Strings{});
    // Nothing ahead: the next slide.
    Click("SlideJumpButton");
    // The finish at 300 is still ahead, yet the jump leaves the slide and reports it, where
    // NextButton would run to that frame and report nothing. The "next" frame at 200, where the
    // slide now stands, no longer counts.
    EXPECT_EQ(player->GetSlideIndex(), 1);
    EXPECT_EQ(CutsceneEvents(), (Strings{"CUTSCENE action=forward"}));
    // On the last slide a jump with nothing ahead ends the cut-scene.
    Run(250);
    Click("SlideJumpButton");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
    EXPECT_EQ(CutsceneEvents(), (Strings{"CUTSCENE action=forward"}));
}

TEST_F(TMenuCutsceneTest, LeavingForwardPlaysTheRestOfTheSlideFromTheSecondOn)
{
    ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, kFinish300), Slide(2, kFinish300)}));
    Run(40);
    const int first = Animation(0)->GetFrame();
    player->OnKey(32);
    // The first slide is left as it stood.
    EXPECT_EQ(Animation(0)->GetFrame(), first);
    EXPECT_FALSE(Animation(0)->IsPlaying());
    Run(40);
    player->OnKey(32);
    EXPECT_EQ(player->GetSlideIndex(), 2);
    // From about frame 40 the second slide is played on to its finish at 300 and stopped there.
    // Passing that frame must not move the show on a second time, or the index would be beyond 2.
    EXPECT_EQ(Animation(1)->GetFrame(), 300);
    EXPECT_FALSE(Animation(1)->IsPlaying());
    // Past the last slide: every slide hidden, Play shown, and the cut-scene ends.
    player->OnKey(32);
    EXPECT_EQ(VisibleSlides(), "...");
    EXPECT_EQ(Shown(), "L");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
}

// A "finish" frame behind the slide's frame leaves nothing to play, however far behind it stands.
TEST_F(TMenuCutsceneTest, LeavingForwardPastAFinishFrameBehindPlaysNothing)
{
    // The second value is the smallest 32-bit integer. Its distance from frame 40 is 2147483688,
    // more than an int can hold, so a plain int subtraction would overflow and could take the
    // frame for one ahead.
    for (const char* time : {"-1", "-2147483648"}) {
        SCOPED_TRACE(time);
        const std::string finish = Nimbo::FormatText("<NamedFrame Name=\"finish\" Time=\"%s\"/>", time);
        ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, finish), Slide(2, kFinish300)}));
        player->OnKey(32);
        Run(40);
        const int left = Animation(1)->GetFrame();
        // The slide must have moved off frame 0, or an unchanged frame below would prove little.
        ASSERT_GT(left, 0);
        player->OnKey(32);
        EXPECT_EQ(player->GetSlideIndex(), 2);
        EXPECT_EQ(Animation(1)->GetFrame(), left);
    }
}

// A slide left in any direction keeps no callback: its "finish" frame, reached later, never moves the show on.
TEST_F(TMenuCutsceneTest, ALeftSlideNoLongerMovesTheShowOn)
{
    ASSERT_TRUE(Play({Slide(0, kFinish300), Slide(1, kFinish300), Slide(2, kFinish300)}));
    player->GotoSlide(1);
    player->GotoSlide(0);
    // Going to the frame by hand would run the callback if the slide still had one.
    Animation(1)->GotoNamedFrame("finish");
    EXPECT_EQ(player->GetSlideIndex(), 0);
    player->GotoSlide(2);
    Animation(0)->GotoNamedFrame("finish");
    EXPECT_EQ(player->GetSlideIndex(), 2);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
    // The slide shown still moves on.
    Animation(2)->GotoNamedFrame("finish");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_MAIN}));
}

TEST_F(TMenuCutsceneTest, TheLastOutroOfTheGameOpensTheCredits)
{
    // The credits need a profile, kind 2, level 4 and stage 9 together; each later row changes one
    // of these from the first.
    const struct
    {
        bool profile;
        int kind, level, stage;
        bool credits;
    } cases[] = {{true, 2, 4, 9, true},  {true, 1, 4, 9, false}, {true, 2, 4, 8, false},
                 {true, 2, 3, 9, false}, {false, 2, 4, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.profile << " " << c.kind << " " << c.level << " " << c.stage);
        auto profiles = app->GetProfileManager();
        // The profile outlives a round of the loop, so it is created once and closed for the row
        // that needs none.
        if (c.profile && !profiles->GetCurrentProfile())
            ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
        if (!c.profile && profiles->GetCurrentProfile())
            profiles->CloseCurrentProfile();
        app->SetLevel(c.level);
        app->SetStage(c.stage);
        ASSERT_TRUE(Play({Slide(0, kFinish300)}, c.kind));
        Click("PlayButton");
        // The credits open on top of the main menu and don't replace it.
        const std::vector<int> expected = c.credits ? std::vector<int>{ID_SELECT_LEVEL, ID_MAIN, ID_CREDITS}
                                                    : std::vector<int>{ID_SELECT_LEVEL, ID_MAIN};
        EXPECT_EQ(Numbers(), expected);
        Frame();
        menus->SwitchTo(ID_SELECT_LEVEL);
        Frame();
    }
}

TEST_F(TMenuCutsceneTest, ResourceGroupsFollowTheKind)
{
    const struct
    {
        int kind;
        Strings groups;
    } cases[] = {{0, {"Cutscene"}},
                 {1, {"Cutscene", "CutsceneIntro", "CutsceneIntroHQ", "MainMenuBackgroundForCutscene"}},
                 {2, {"Cutscene", "CutsceneOutro"}},
                 {3, {"Cutscene"}}};
    for (const auto& c : cases) {
        auto made = TMenuCutscene::CreateInstance(app, "");
        auto cutscene = std::dynamic_pointer_cast<TMenuCutscene>(made);
        ASSERT_TRUE(cutscene);
        EXPECT_EQ(cutscene->GetKind(), 0);
        EXPECT_EQ(cutscene->GetSlideIndex(), -1);
        // No x.xml is written: the groups follow from the kind before anything is loaded. Kinds 0
        // and 3 get the common group alone.
        cutscene->SetCutscene("x.xml", c.kind);
        Strings groups, atlases;
        // The same names are expected in both lists, groups and atlases.
        cutscene->GetResourceGroups(groups, atlases);
        EXPECT_EQ(groups, c.groups) << c.kind;
        EXPECT_EQ(atlases, c.groups) << c.kind;
    }
}
