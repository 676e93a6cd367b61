// The pause menu and the settings dialog drawn through the OpenGL back end from the demo layouts, as the menus draw
// them: pixels are worked out from data/properties/menu/MenuInGame.xml and MenuSettingsDialog.xml. With
// NIMBO_SCREENSHOT_DIR set, each frame is also written there as a PPM picture.
#include "Renderer/Graphics.h"
#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/GameRegistry.h"
#include "engine/ui/Button.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuRegistry.h"
#include "menus/MenuSettingsDialog.h"

#include "tests/support/DemoManifestsTestSupport.h"
#include "tests/support/GlWindowTest.h"
#include "tests/support/PixelTestSupport.h"

#include <cstdlib>
#include <string>

namespace {

// Colours of the demo pictures: a button's face, a disabled button, the check boxes and the slider's knob.
constexpr uint32_t kNormal = 0x285AA0, kGrey = 0x808080, kBoxOff = 0xC8C8C8, kBoxOn = 0x00A000, kKnob = 0xE6781E;
// The dialogs' panel, and the first stage's picture of the briefing.
constexpr uint32_t kPanel = 0x283848, kFirstStage = 0x46326E;

class InLevelDialogsPixelTest : public GlWindowTest
{
protected:
    InLevelDialogsPixelTest() : GlWindowTest(1024, 768, L"dialogs") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The layouts and texts of the source tree before the build's copies.
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, false));
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources_));
        for (const char* group : {"Init", "TitleScreen"})
            resources_->LoadGroup(group);
        GameRegistry::Select("Murkwell");
        app_ = TApplication::Create();
        ASSERT_TRUE(app_);
        system_.m_application = app_;
        ASSERT_TRUE(app_->LoadProperties("properties/localized/Text.xml", true));
        app_->SetMusicVolume(0.7f);
        app_->SetSfxVolume(0.3f);
    }
    void TearDown() override
    {
        screen_.reset();
        system_.m_application.reset();
        app_.reset();
        GameRegistry::Select("");
        GlWindowTest::TearDown();
    }
    // The dialog as its row makes it, loaded and shown as the screen stack shows it.
    void Make(int number)
    {
        const MenuInfo* row = TMenuRegistry::Instance().FindById(number);
        ASSERT_TRUE(row);
        screen_ = row->factory(app_, row->layoutPath);
        ASSERT_TRUE(screen_);
        screen_->Load();
        screen_->SetActive(true);
    }
    struct Probe
    {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    void Expect(const std::vector<Probe>& probes, const std::string& name)
    {
        ASSERT_TRUE(renderer_->BeginFrame());
        Nimbo::Graphics graphics;
        graphics.SetClipBounds(0, 0, W, H);
        screen_->Draw(graphics);
        for (const Probe& probe : probes)
            EXPECT_EQ(Pixel(probe.x, probe.y), probe.rgb)
                << probe.what << " in " << name << std::hex << " got 0x" << Pixel(probe.x, probe.y);
        if (const char* folder = std::getenv("NIMBO_SCREENSHOT_DIR")) {
            const std::vector<uint8_t> rgba = ReadRgba(0, 0, W, H);
            NimboTest::WritePpm(std::string(folder) + "/" + name + ".ppm", W, H, [&](int x, int y) {
                const uint8_t* p = &rgba[(size_t(H - 1 - y) * W + x) * 4];
                return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            });
        }
        ASSERT_TRUE(renderer_->EndFrame());
    }

    std::shared_ptr<TApplication> app_;
    std::shared_ptr<TMenuBase> screen_;
};

} // namespace

// The panel lies at (362, 184); its buttons are centred at x 150 and y 120 + 55 per row. Without a running game
// "RetryButton" shows its disabled picture.
TEST_F(InLevelDialogsPixelTest, PauseMenuOffersRetryOnlyWithARunningGame)
{
    Make(ID_IN_GAME);
    if (HasFatalFailure())
        return;
    Expect({{"resume", 474, 312, kNormal}, {"retry, disabled", 474, 367, kGrey}, {"settings", 474, 422, kNormal}},
           "pause_menu");
}

// The panel lies at (232, 84): the tracks start at x 412 (200 wide, 0 to 1) on rows 105 and 155, the boxes are
// centred at x 412 on rows 200, 245, 322 and 367 (the window mode's warning has the line below its row).
TEST_F(InLevelDialogsPixelTest, SettingsShowTheOpeningValuesAndTheKnobFollowsTheDrag)
{
    Make(ID_SETTINGS_DIALOG);
    if (HasFatalFailure())
        return;
    Expect({{"music knob at 70%", 552, 189, kKnob},
            {"sound knob at 30%", 472, 239, kKnob},
            {"no game cursors without a cursor manager", 412, 284, kBoxOff},
            {"tutorials shown without a profile", 412, 451, kBoxOn}},
           "settings");

    auto dialog = std::dynamic_pointer_cast<TMenuSettingsDialog>(screen_);
    auto music = dialog->FindButtonByName("MusicVolumeButton");
    ASSERT_TRUE(music);
    music->SetSliderValue(0.2f);
    dialog->OnButtonSlide(music);
    EXPECT_FLOAT_EQ(app_->GetMusicVolume(), 0.2f);
    Expect({{"music knob at 20%", 452, 189, kKnob}}, "settings_dragged");
}

// On a display without a window mode the window mode's row is disabled and its warning shows on a line of its own:
// no check box or caption of the rows comes within 8 pixels of its text.
TEST_F(InLevelDialogsPixelTest, TheWindowModeWarningStandsClearOfTheRows)
{
    app_->SetWindowedAllowed(false);
    Make(ID_SETTINGS_DIALOG);
    if (HasFatalFailure())
        return;
    const auto warning = screen_->GetScene()->FindClip("_root.Fullscreen.Warning");
    ASSERT_TRUE(warning && warning->IsVisible());
    const auto text = Nimbo::ClipContentAsText(warning);
    ASSERT_TRUE(text);
    text->Layout();
    ASSERT_GT(text->GetWidestLine(), 0.0f);
    const auto at = warning->GetWorldPosition();
    const float left = at.x - text->GetWidestLine() / 2 - 8, right = at.x + text->GetWidestLine() / 2 + 8;
    const float top = at.y - text->GetTextHeight() / 2 - 8, bottom = at.y + text->GetTextHeight() / 2 + 8;
    for (const char* name :
         {"UseGameCursorsButton", "UseGameCursorsLabelButton", "FullscreenButton", "FullscreenLabelButton",
          "DifficultyButton", "DifficultyLabelButton", "TutorialButton", "TutorialLabelButton"}) {
        const auto button = screen_->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        const auto& widget = button->GetWidget();
        const Nimbo::WidgetPoint corner = widget->GetAbsolutePosition();
        ASSERT_GT(widget->GetHeight(), 0) << name;
        const bool clear = corner.x >= right || corner.x + widget->GetWidth() <= left || corner.y >= bottom ||
                           corner.y + widget->GetHeight() <= top;
        EXPECT_TRUE(clear) << name << " at " << corner.x << "," << corner.y << " " << widget->GetWidth() << " x "
                           << widget->GetHeight() << "; the warning's text spans " << left + 8 << ".." << right - 8
                           << " x " << top + 8 << ".." << bottom - 8;
    }
    Expect({}, "settings_no_window_mode");
}

// The briefing's panel lies at (212, 114) with the stage pictures (240 x 150) centred at (512, 289); the summary's at
// (212, 64) with the buttons of a won shift (Continue, Retry) and of a failed one (Retry, Map) on row 520. What the
// level does to them is shown here by hand: the first stage's picture, the won banner and each group of buttons.
TEST_F(InLevelDialogsPixelTest, BriefingShowsOnlyThePictureTheLevelShowsAndTheSummaryItsButtons)
{
    Make(ID_BREIFING);
    if (HasFatalFailure())
        return;
    Expect({{"no stage picture yet", 412, 234, kPanel}, {"start", 474, 612, kNormal}}, "briefing");
    auto picture = screen_->GetScene()->FindImageEx("_root.Panel.BriefingImages.Level00Stage00");
    ASSERT_TRUE(picture);
    picture->SetShown(true);
    Expect({{"the first stage's picture", 412, 234, kFirstStage}}, "briefing_stage");

    Make(ID_SUMMARY);
    if (HasFatalFailure())
        return;
    auto root = screen_->GetScene()->GetRoot();
    for (const char* path : {"Panel.WinImage", "Panel.WinButtons"})
        root->FindChild(path)->SetShown(true);
    Expect({{"continue", 374, 592, kNormal}, {"retry", 574, 592, kNormal}, {"no map below", 474, 662, kPanel}},
           "summary");
    root->FindChild("Panel.WinButtons")->SetShown(false);
    root->FindChild("Panel.FailButtons")->SetShown(true);
    Expect({{"retry", 374, 592, kNormal}, {"map", 574, 592, kNormal}}, "summary_failed");
}
