#include "Common/Tutorial.h"

#include "Common/GameplayLog.h"
#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/core/CommandManager.h"
#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuSkipTutorialDialog.h"

#include "tests/Common/FakeGame.h"
#include "tests/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using MenuTest::MenuFixture;
using NimboTest::SceneGameScreen;

namespace {

// Three steps in stage 0: one ended by an action, one by a Next button and by itself after 3 s, one by itself
// after 0.5 s. "NoWay" has nothing that could end it, "Later" belongs to another stage, "Zero" has "AutoNext" 0.
const char kLevel[] = R"(<scene>
  <variables>
    <struct name="TutorialNextButton" clip="NextHost"/>
    <struct name="TutorialSkipButton" clip="SkipHost"/>
  </variables>
  <root>
    <clip name="NextHost"/>
    <clip name="SkipHost"/>
    <clip name="Tutorial">
      <clip name="Serve"><clip name="Action"><clip name="SERVE_GUEST"/></clip></clip>
      <clip name="NoWay"/>
      <clip name="Later" group="2"><clip name="Action"><clip name="LATER"/></clip></clip>
      <clip name="Walk">
        <clip name="Next" transx="300" transy="200"/>
        <clip name="AutoNext"><clip name="3"/></clip>
      </clip>
      <clip name="Zero"><clip name="AutoNext"><clip name="0"/></clip><clip name="Action"><clip name="ZERO"/></clip></clip>
      <clip name="Wait"><clip name="AutoNext"><clip name="0.5"/></clip></clip>
    </clip>
  </root>
</scene>
)";

// A level with its own command list, stepped by the test as the level steps it.
class CommandGame : public NimboTest::FakeGame
{
public:
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return commands; }
    std::shared_ptr<Nimbo::TCommandManager> commands = std::make_shared<Nimbo::TCommandManager>();
};

class TTutorialTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        PutFile("properties/level/TutorialLevel.xml", kLevel);
        PutYesNoLayout("properties/menu/MenuSkipTutorialDialog.xml");
        screen = SceneGameScreen::Make(app, "TutorialLevel", 1);
        ASSERT_TRUE(screen && screen->levelLoaded);
        // As a level screen does once its scene is read: the scene's buttons are made.
        screen->GetButtonController()->AttachScene(screen->GetScene());
        game = std::make_shared<CommandGame>();
        game->screen = screen;
        ResetGameplayLogTimeBase();
    }

    std::shared_ptr<TTutorial> Make(const std::string& id = "") { return TTutorial::Create(game, id); }
    std::shared_ptr<TGameProfile> NewProfile()
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }
    std::vector<std::string> Names(const TTutorial& tutorial) const
    {
        std::vector<std::string> names;
        for (const auto& step : tutorial.GetSteps())
            names.push_back(step->name);
        return names;
    }
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) const
    {
        return screen->GetButtonController()->FindButtonByName(name);
    }
    std::shared_ptr<Nimbo::Clip> StepClip(const std::string& name) const
    {
        return screen->GetScene()->GetRoot()->FindChild("Tutorial")->FindChild(name);
    }
    // A press and release with the pointer over the button, as the widget reports a click.
    void ClickWidget(const std::string& name)
    {
        auto widget = Button(name)->GetWidget();
        ASSERT_TRUE(widget && widget->m_onLeftRelease) << name;
        widget->SetOver(true);
        widget->m_onLeftRelease();
        widget->SetOver(false);
    }
    std::string LogText() const
    {
        std::ifstream in(GameplayLogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string GameplayLogPath();

    std::shared_ptr<SceneGameScreen> screen;
    std::shared_ptr<CommandGame> game;
};

} // namespace

std::string TTutorialTest::GameplayLogPath()
{
    return Nimbo::WideToUtf8(Nimbo::GetDataFolder()) + "GameplayLog.txt";
}

TEST_F(TTutorialTest, StepsComeFromTheClipsThatCanEnd)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(Names(*tutorial), (std::vector<std::string>{"Serve", "Walk", "Zero", "Wait"}));
    const auto& steps = tutorial->GetSteps();
    EXPECT_EQ(steps[0]->action, "SERVE_GUEST");
    EXPECT_FLOAT_EQ(steps[0]->autoAdvance, -1.0f);
    EXPECT_TRUE(steps[1]->nextClip);
    EXPECT_FLOAT_EQ(steps[1]->autoAdvance, 3.0f);
    EXPECT_FLOAT_EQ(steps[3]->autoAdvance, 0.5f);
    for (const auto& step : steps)
        EXPECT_FALSE(step->clip->IsVisible()) << step->name;
    EXPECT_FALSE(Button("TutorialNextButton")->IsShown());
    EXPECT_FALSE(Button("TutorialSkipButton")->IsShown());
    EXPECT_EQ(tutorial->GetCurrentStep(), -1);
    EXPECT_EQ(tutorial->GetCurrentAction(), "");
}

TEST_F(TTutorialTest, CreateFailsWithoutClipButtonsOrSteps)
{
    // A clip of another stage, a clip without usable steps.
    EXPECT_FALSE(TTutorial::Create(game, "", screen, StepClip("Later")));
    EXPECT_FALSE(TTutorial::Create(game, "", screen, StepClip("NoWay")));
    screen->GetButtonController()->RemoveButtonByName("TutorialSkipButton");
    EXPECT_FALSE(Make());
    EXPECT_FALSE(TTutorial::Create(std::make_shared<CommandGame>(), ""));
}

// A tutorial that fails to build (no usable step, or a clip of another stage) leaves the screen's two buttons to
// the working tutorial that holds them: its Next and Skip clicks still reach it, and the buttons stay as it set
// them.
TEST_F(TTutorialTest, AFailedCreateLeavesTheButtonsToTheWorkingTutorial)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    tutorial->Next();
    tutorial->Advance(); // "Walk": the Next button shows
    ASSERT_EQ(tutorial->GetCurrentStep(), 1);
    ASSERT_TRUE(Button("TutorialNextButton")->IsShown());
    ASSERT_TRUE(Button("TutorialSkipButton")->IsShown());

    EXPECT_FALSE(TTutorial::Create(game, "", screen, StepClip("NoWay")));
    EXPECT_FALSE(TTutorial::Create(game, "", screen, StepClip("Later")));
    EXPECT_TRUE(Button("TutorialNextButton")->IsShown());
    EXPECT_TRUE(Button("TutorialSkipButton")->IsShown());
    ClickWidget("TutorialNextButton");
    EXPECT_EQ(tutorial->GetCurrentStep(), 2) << "the Next click reached the working tutorial";
    ClickWidget("TutorialSkipButton");
    EXPECT_TRUE(tutorial->IsFinished()) << "the Skip click reached the working tutorial";
}

TEST_F(TTutorialTest, WithoutProfileRunsByActionButtonAndTime)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    int ended = 0;
    tutorial->Next([&] { ++ended; });
    EXPECT_TRUE(Numbers().empty()) << "nobody to ask";
    ASSERT_TRUE(tutorial->IsRunning());
    EXPECT_EQ(tutorial->GetCurrentStep(), 0);
    EXPECT_TRUE(StepClip("Serve")->IsVisible());
    EXPECT_TRUE(Button("TutorialSkipButton")->IsShown());
    EXPECT_FALSE(Button("TutorialNextButton")->IsShown());
    EXPECT_EQ(tutorial->GetCurrentAction(), "SERVE_GUEST");

    // The game ends the step: its callback runs once, the action is gone while the step is hidden.
    tutorial->HideAll();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(tutorial->IsStepHidden());
    EXPECT_EQ(tutorial->GetCurrentAction(), "");
    tutorial->OnNextButton(); // a hidden step takes no Next
    EXPECT_EQ(tutorial->GetCurrentStep(), 0);
    tutorial->Next();
    EXPECT_EQ(ended, 1);

    // "Walk": the Next button stands on the step's "Next" clip; a click advances.
    EXPECT_EQ(tutorial->GetCurrentStep(), 1);
    ASSERT_TRUE(Button("TutorialNextButton")->IsShown());
    auto at = Button("TutorialNextButton")->GetButtonClip()->GetWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 300.0f);
    EXPECT_FLOAT_EQ(at.y, 200.0f);
    ClickWidget("TutorialNextButton");
    EXPECT_EQ(tutorial->GetCurrentStep(), 2);
    EXPECT_FALSE(StepClip("Walk")->IsVisible());
    EXPECT_FALSE(Button("TutorialNextButton")->IsShown());

    // "Zero" has no timed advance; the timer of "Walk" ended with its step and must not take "Zero" along.
    game->commands->Update(5.0f);
    game->commands->Update(0.0f);
    EXPECT_EQ(tutorial->GetCurrentStep(), 2);
    tutorial->Advance();

    // "Wait" ends by itself after 0.5 s, and the tutorial is finished.
    EXPECT_EQ(tutorial->GetCurrentStep(), 3);
    game->commands->Update(0.3f);
    EXPECT_EQ(tutorial->GetCurrentStep(), 3);
    game->commands->Update(0.3f);
    game->commands->Update(0.0f);
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_FALSE(tutorial->IsRunning());
    EXPECT_FALSE(Button("TutorialSkipButton")->IsShown());
    EXPECT_EQ(tutorial->GetCurrentAction(), "");
}

TEST_F(TTutorialTest, TimedAdvanceFiresOnlyForItsOwnStep)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    tutorial->Next();
    tutorial->Advance(); // "Walk", timed at 3 s
    int ended = 0;
    tutorial->Advance([&] { ++ended; }); // ended early: now "Zero"
    game->commands->Update(3.5f);
    game->commands->Update(0.0f);
    EXPECT_EQ(tutorial->GetCurrentStep(), 2);
    EXPECT_EQ(ended, 0);

    // A step the game has ended but not yet moved on from is not advanced by its timer either.
    auto again = Make();
    again->Next();
    again->Advance();
    again->HideAll();
    game->commands->Update(3.5f);
    game->commands->Update(0.0f);
    EXPECT_EQ(again->GetCurrentStep(), 1);

    // A tutorial its level dropped leaves its timer harmless.
    again->Next();
    again->Advance();
    again.reset();
    EXPECT_NO_FATAL_FAILURE(game->commands->Update(1.0f));
}

TEST_F(TTutorialTest, ButtonsOutliveTheTutorial)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    tutorial->Next();
    tutorial.reset();
    ClickWidget("TutorialNextButton");
    ClickWidget("TutorialSkipButton");
    // A release away from the button is no click.
    auto live = Make();
    live->Next();
    auto widget = Button("TutorialSkipButton")->GetWidget();
    widget->m_onLeftRelease();
    EXPECT_TRUE(live->IsRunning());
}

TEST_F(TTutorialTest, SkipButtonFinishesAndLogs)
{
    auto tutorial = Make();
    ASSERT_TRUE(tutorial);
    int ended = 0;
    tutorial->Next([&] { ++ended; });
    ClickWidget("TutorialSkipButton");
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_FALSE(StepClip("Serve")->IsVisible());
    EXPECT_NE(LogText().find("\tTUTORIAL SKIPPED!"), std::string::npos);

    // Skipping while the current step is hidden finishes without running its callback again.
    auto hidden = Make();
    hidden->Next([&] { ++ended; });
    StepClip("Serve")->SetShown(false);
    hidden->Skip();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(hidden->IsFinished());
    hidden->Next();
    EXPECT_TRUE(hidden->IsFinished());
}

TEST_F(TTutorialTest, ProfileAnswersDecideTheStart)
{
    struct Case
    {
        const char* what;
        std::string id;
        bool allSkip, allAsked, idSkip, idAsked;
        int expectedStep; // -1: asking
        bool finished;
    };
    const Case cases[] = {
        {"new profile, main tutorial", "", false, false, false, false, -1, false},
        {"all skipped", "", true, true, false, false, -1, true},
        {"main asked, play", "", false, true, false, false, 0, false},
        {"new profile, own id", "Upgrade", false, false, false, false, -1, false},
        {"own id asked, play", "Upgrade", false, false, false, true, 0, false},
        {"own id skipped", "Upgrade", false, false, true, true, -1, true},
        {"all skipped covers ids", "Upgrade", true, true, false, false, -1, true},
    };
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->SetTutorialAll(c.allSkip, c.allAsked);
        profile->SetTutorialState("Upgrade", c.idSkip, c.idAsked);
        auto tutorial = Make(c.id);
        ASSERT_TRUE(tutorial);
        tutorial->Next();
        bool asking = menus->GetTopScreenAs<TMenuSkipTutorialDialog>() != nullptr;
        EXPECT_EQ(asking, c.expectedStep == -1 && !c.finished);
        EXPECT_EQ(tutorial->IsFinished(), c.finished);
        if (!c.finished) {
            EXPECT_EQ(tutorial->GetCurrentStep(), c.expectedStep);
        }
        if (asking) {
            EXPECT_EQ(menus->GetTopScreenAs<TMenuSkipTutorialDialog>()->GetTutorialId(), c.id);
            menus->ShowDialog(ID_BACK);
            Frame();
        }
    }
}

TEST_F(TTutorialTest, AnswerYesStartsAtStepZeroAndAnswerNoIsRemembered)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    auto tutorial = Make();
    int ended = 0;
    tutorial->Next([&] { ++ended; });
    Frame();
    auto dialog = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
    ASSERT_TRUE(dialog);
    dialog->GetButtonController()->OnButtonClick(dialog->FindButtonByName("YesButton")->GetId(), 0);
    EXPECT_TRUE(profile->IsTutorialAllAsked());
    EXPECT_FALSE(profile->IsTutorialAllSkipped());
    EXPECT_EQ(tutorial->GetCurrentStep(), 0);
    tutorial->HideAll();
    EXPECT_EQ(ended, 1) << "the callback given before the question belongs to the first step";

    // A tutorial with an id, answered "no": not started now, skipped by Init in the next level.
    auto upgrade = Make("Upgrade");
    upgrade->Next();
    Frame();
    dialog = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
    ASSERT_TRUE(dialog);
    dialog->GetButtonController()->OnButtonClick(dialog->FindButtonByName("NoButton")->GetId(), 0);
    EXPECT_TRUE(profile->IsTutorialSkipped("Upgrade"));
    EXPECT_EQ(upgrade->GetCurrentStep(), -1);
    EXPECT_TRUE(Make("Upgrade")->IsFinished());
}

TEST_F(TTutorialTest, AnotherQuestionOnTopStartsAtStepZero)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    auto first = Make("Upgrade");
    bool firstResumed = false;
    first->Next([&] { firstResumed = true; });
    auto asked = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
    ASSERT_TRUE(asked);

    // The top is not a new question for this tutorial: it starts at step 0 and leaves the other question alone.
    auto second = Make();
    second->Next();
    EXPECT_EQ(second->GetCurrentStep(), 0);
    EXPECT_EQ(asked->GetTutorialId(), "Upgrade");
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SKIP_TUTORIAL_DIALOG}));
    Frame();
    asked->GetButtonController()->OnButtonClick(asked->FindButtonByName("YesButton")->GetId(), 0);
    EXPECT_EQ(first->GetCurrentStep(), 0);
    EXPECT_FALSE(firstResumed);
}

TEST_F(TTutorialTest, AnswerNoStopsARunningTutorial)
{
    auto profile = NewProfile();
    ASSERT_TRUE(profile);
    profile->SetTutorialAll(false, true);
    auto tutorial = Make();
    int ended = 0;
    tutorial->Next([&] { ++ended; });
    ASSERT_TRUE(tutorial->IsRunning());
    menus->ShowDialog(ID_SKIP_TUTORIAL_DIALOG);
    Frame();
    auto dialog = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
    ASSERT_TRUE(dialog);
    bool resumed = false;
    dialog->SetAllTutorials(tutorial);
    dialog->SetOnClose([&] { resumed = true; });
    dialog->GetButtonController()->OnButtonClick(dialog->FindButtonByName("NoButton")->GetId(), 0);
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(profile->IsTutorialAllSkipped());
}
