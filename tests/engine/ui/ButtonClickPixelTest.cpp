// The demo button layout in a real window under Xvfb: pointer events pushed into SDL travel through the event
// translator, the window's input manager and the widget manager's listener to the buttons; the test checks
// the handlers that ran and, drawn through OpenGL, the pixels of each button state at positions worked out from
// the layout scene's numbers.
#include "tests/support/DemoManifestsTestSupport.h"
#include "tests/support/GlWindowTest.h"
#include "tests/support/SdlInputTestSupport.h"

#include "Renderer/Graphics.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/Win32InputManager.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

using Strings = std::vector<std::string>;

class ButtonClickPixelTest : public GlWindowTest
{
protected:
    ButtonClickPixelTest() : GlWindowTest(1024, 768, L"buttons") {}

    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources_));
        for (const char* group : {"Init", "TitleScreen"})
            resources_->LoadGroup(group);

        // The input manager asks the window service about the pointer; the fixture owns the service.
        std::shared_ptr<Platform::IWindowService> windows(&windows_, [](Platform::IWindowService*) {});
        input_ = Win32InputManager::Create(std::make_shared<Platform::SdlInputDevices>(windows));
        ASSERT_TRUE(input_);
        input_->SetGameWindow(window_);
        system_.m_inputManager = input_;
        manager_->SetScreenArea({0, 0, W, H}, {0, 0, W, H});
        input_->AddListener(std::make_shared<WidgManInputListener>(manager_));
        screen_->BindSelf(screen_);
        manager_->AddWidget(screen_.get());

        controller_ = TButtonController::CreateForMenu(screen_.get());
        auto note = [this](const char* what) {
            return [this, what](const std::shared_ptr<TButton>& button) {
                handled_.push_back(std::string(what) + " " + button->GetName());
            };
        };
        controller_->SetClickHandler(note("click"));
        controller_->SetCheckHandler(note("check"));
        controller_->SetSlideStartHandler(note("slidestart"));
        controller_->SetSlideEndHandler(note("slideend"));
        controller_->SetNextHandler(note("next"));
        controller_->SetDialogHandler(note("dialog"));
        controller_->LoadScene("properties/menu/MenuButtonsDemo.xml");
        ASSERT_TRUE(controller_->GetScene()->IsLoaded()) << controller_->GetScene()->GetLoadMessage();
        controller_->AttachToManager(manager_.get());
        controller_->Tick();
    }
    void TearDown() override
    {
        controller_.reset();
        system_.m_inputManager.reset();
        input_.reset();
        GlWindowTest::TearDown();
    }

    // Pushes the events into SDL's queue, hands every window message they become to the input manager, then ticks.
    void Send(std::vector<SDL_Event> events)
    {
        NimboTest::SendToWindow(windows_, *input_, std::move(events));
        controller_->Tick();
    }
    SDL_Event Motion(int x, int y) { return NimboTest::MouseMotion(window_, x, y); }
    SDL_Event ButtonEvent(bool down, int x, int y) { return NimboTest::MouseButton(window_, down, x, y); }
    void MoveTo(int x, int y) { Send({Motion(x, y)}); }
    void Click(int x, int y) { Send({Motion(x, y), ButtonEvent(true, x, y), ButtonEvent(false, x, y)}); }

    struct Probe
    {
        const char* what;
        int x, y;
        std::uint32_t rgb;
    };
    // Draws the layout and compares the pixels (0xRRGGBB).
    void Expect(const std::vector<Probe>& probes, const std::string& when)
    {
        ASSERT_TRUE(renderer_->BeginFrame());
        Graphics graphics;
        graphics.SetClipBounds(0, 0, W, H);
        controller_->Draw(graphics);
        for (const Probe& probe : probes) {
            const std::uint32_t rgb = Pixel(probe.x, probe.y);
            EXPECT_EQ(rgb, probe.rgb) << probe.what << " " << when << std::hex << " got 0x" << rgb;
        }
        ASSERT_TRUE(renderer_->EndFrame());
    }

    std::shared_ptr<Win32InputManager> input_;
    std::shared_ptr<WidgetManager> manager_ = std::make_shared<WidgetManager>(nullptr);
    std::shared_ptr<Widget> screen_ = std::make_shared<Widget>();
    std::shared_ptr<TButtonController> controller_;
    Strings handled_;
};

// Picture colours of the demo data: the three states of the plain button, the disabled one, the check boxes'
// centres, the slider's knob and groove, the round button, and the backdrop.
constexpr std::uint32_t kNormal = 0x285AA0, kOver = 0x4682C8, kDown = 0x143C78, kGrey = 0x808080;
constexpr std::uint32_t kBoxOff = 0xC8C8C8, kBoxOn = 0x00A000, kBoxOnGrey = 0x506E50;
constexpr std::uint32_t kKnob = 0xE6781E, kGroove = 0x5A5A5A, kRound = 0xB428A0, kBackdrop = 0x202830;

} // namespace

TEST_F(ButtonClickPixelTest, ClicksThroughTheRealWindowReachTheHandlersAndShowEachState)
{
    // Buttons 96 x 32 centred on their clips; (x - 38, y + 8) lies on the picture's face, clear of its text
    // and its diagonal. The column starts at y 200 in steps of 60 and closes up over the hidden button.
    Expect({{"play", 162, 208, kNormal},
            {"quit moved up", 162, 268, kNormal},
            {"nothing where the hidden button was", 162, 328, kBackdrop},
            {"disabled", 162, 408, kGrey},
            {"check box", 600, 200, kBoxOff},
            {"disabled checked box", 600, 260, kBoxOnGrey},
            {"knob at a quarter", 650, 400, kKnob},
            {"groove", 700, 400, kGroove},
            {"round", 200, 500, kRound}},
           "at first");

    MoveTo(200, 200);
    Expect({{"play", 162, 208, kOver}}, "under the pointer");
    Send({ButtonEvent(true, 200, 200)});
    Expect({{"play", 162, 208, kDown}}, "pressed");
    Send({ButtonEvent(false, 200, 200)});
    Expect({{"play", 162, 208, kOver}}, "released");
    EXPECT_EQ(handled_, (Strings{"click PlayButton"}));

    handled_.clear();
    Click(200, 260);
    Click(200, 400);
    Click(600, 200);
    Click(600, 260);
    Click(200 - 22, 500 - 22);
    Click(200, 500);
    EXPECT_EQ(handled_, (Strings{"click QuitButton", "next QuitButton", "check SoundButton", "click RoundButton"}))
        << "the disabled buttons and the round button's corner take no clicks";
    Expect({{"checked box", 600, 200, kBoxOn}, {"play again", 162, 208, kNormal}}, "after the clicks");

    handled_.clear();
    Send({Motion(650, 400), ButtonEvent(true, 650, 400), Motion(675, 400), Motion(700, 402),
          ButtonEvent(false, 700, 402)});
    EXPECT_EQ(handled_, (Strings{"slidestart VolumeButton", "slideend VolumeButton"}));
    EXPECT_FLOAT_EQ(controller_->FindButtonByName("VolumeButton")->GetSliderValue(), 50.0f);
    Expect({{"knob moved", 700, 400, kKnob}, {"groove left behind", 650, 400, kGroove}}, "after the drag");
}
