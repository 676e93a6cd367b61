// The road to a level as a player walks it, in a real window under Xvfb: the game application on the built demo
// data with the OpenGL back end, clicks pushed into SDL's queue, and each frame drawn by the application itself.
// At each step of the road the frame is read back from the application's back buffer, checked at a few points
// and kept as a screenshot (PNG) in the build folder's "screenshots/road/".
#include "Common/IGame.h"
#include "Renderer/Image.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/ui/Win32InputManager.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuSelectLevel.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"

#include "tests/app/GameProfileTestSupport.h"
#include "tests/support/PixelTestSupport.h"
#include "tests/support/SdlInputTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int W = 1024;
constexpr int H = 768;

class RoadPixelTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        if (!windows_->VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_->Create(L"road", 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<Nimbo::GlWinRenderer>();
        system->m_renderer = renderer_;
        Nimbo::OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        mounted_ = true;
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, false));
        system->m_resourceManager = std::make_shared<Nimbo::ResourceManager>();
        input_ = Nimbo::Win32InputManager::Create(std::make_shared<Nimbo::Platform::SdlInputDevices>(windows_));
        ASSERT_TRUE(input_);
        input_->SetGameWindow(window_);
        system->m_inputManager = input_;
        ASSERT_TRUE(app->Init());
        // The main loop reads the string tables at start.
        app->LoadLocalization();
        menus_ = app->GetMenuManager();
        ASSERT_TRUE(menus_);
        shots_ = fs::path(NIMBO_BINARY_DIR) / "screenshots" / "road";
        fs::create_directories(shots_);
    }
    void TearDown() override
    {
        menus_.reset();
        if (app && app->GetMenuManager())
            app->Shutdown();
        system->m_inputManager.reset();
        input_.reset();
        system->m_resourceManager.reset();
        if (renderer_)
            renderer_->Shutdown();
        system->m_renderer.reset();
        renderer_.reset();
        if (window_)
            windows_->Destroy(window_);
        if (mounted_)
            Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // One frame of the game: the input that arrived, the screens, then the drawing.
    void Frame()
    {
        Nimbo::Platform::WindowMessage message;
        while (windows_->PeekMessage(message))
            input_->HandleWindowMessage(message.message, message.lParam, message.wParam, message.window);
        app->UpdateScreens(1.0f / 60.0f);
        app->Draw();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until no background load runs (a screen's groups load under the loading dialog).
    void SettleLoads()
    {
        for (int i = 0; i < 3000; ++i) {
            Frame();
            if (!app->IsLoadingScreenOpen() && i > 2)
                return;
            SDL_Delay(1);
        }
        FAIL() << "the background load did not end";
    }
    // A click at a point of the virtual screen, which the window shows one to one: the pointer moves there in one
    // frame and the button goes down and up in the next.
    void Click(int x, int y)
    {
        NimboTest::SendToWindow(*windows_, *input_, {NimboTest::MouseMotion(window_, x, y)});
        Frame();
        NimboTest::SendToWindow(
            *windows_, *input_,
            {NimboTest::MouseButton(window_, true, x, y), NimboTest::MouseButton(window_, false, x, y)});
        Frame();
    }

    // The frame as the application drew it into its back buffer, kept as a screenshot; 0xRRGGBB per pixel, rows
    // top down.
    void Shoot(const std::string& name)
    {
        frame_.assign(size_t(W) * H, 0u);
        auto back = app->GetBackBuffer();
        ASSERT_TRUE(back) << "no back buffer";
        std::vector<uint32_t> argb(size_t(W) * H);
        ASSERT_TRUE(back->GetPixels(0, 0, W, H, argb.data()));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                frame_[size_t(y) * W + x] = argb[size_t(flipped_ ? H - 1 - y : y) * W + x] & 0xFFFFFFu;
        const fs::path ppm = shots_ / (name + ".ppm");
        NimboTest::WritePpm(ppm.string(), W, H, [this](int x, int y) { return At(x, y); });
        if (NimboTest::ConvertToPng(ppm.string(), (shots_ / (name + ".png")).string()))
            fs::remove(ppm);
    }
    uint32_t At(int x, int y) const { return frame_[size_t(y) * W + x]; }
    // Within a few steps per channel of the expected colour (filtering at the edges of scaled pictures).
    static bool Near(uint32_t a, uint32_t b) { return NimboTest::NearRgb(a, b, 6); }
    void ExpectColour(const char* what, int x, int y, uint32_t rgb) const
    {
        EXPECT_TRUE(Near(At(x, y), rgb)) << what << " at " << x << "," << y << std::hex << ": 0x" << At(x, y)
                                         << ", expected 0x" << rgb;
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (const MenuStackEntry& entry : menus_->GetStack())
            numbers.push_back(entry.number);
        return numbers;
    }

    std::shared_ptr<Nimbo::Platform::SdlWindowService> windows_ = std::make_shared<Nimbo::Platform::SdlWindowService>();
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer_;
    std::shared_ptr<Nimbo::Win32InputManager> input_;
    std::shared_ptr<TMenuManager> menus_;
    fs::path shots_;
    std::vector<uint32_t> frame_;
    bool flipped_ = false;
    bool mounted_ = false;
};

// Colours of the demo pictures.
constexpr uint32_t kSelected = 0xE67828, kLocked = 0x8C8C8C, kOpen = 0x3C6EBE, kBand = 0x785634;
constexpr uint32_t kSlide1 = 0x28325A, kSlide2 = 0x3C2850, kOutro1 = 0x1E463C;
// Where the demo layouts put things: level discs, stage tiles, buttons (points on a picture's face, clear of
// its text).
constexpr int kLevelX[] = {140, 330, 520, 710, 890};
constexpr int kLevelY[] = {250, 150, 250, 150, 250};
int StageX(int i)
{
    return 152 + 80 * i;
}
constexpr int kStageY = 575;

} // namespace

TEST_F(RoadPixelTest, NewPlayerWalksFromTheMapThroughTheCutsceneToTheLevelAndBack)
{
    // Start-up: the game groups load under the loading screen; a new player has a fresh profile.
    SettleLoads();
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);

    // The main menu's new game opens the map.
    menus_->SwitchTo(ID_SELECT_LEVEL);
    SettleLoads();
    Frames(5);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));
    // Render targets may come back bottom-up: the map's brown stage band lies in its lower half.
    Shoot("01_map");
    if (!Near(At(60, 550), kBand)) {
        flipped_ = true;
        Shoot("01_map");
    }
    ExpectColour("level 1 selected", kLevelX[0] - 20, kLevelY[0] + 20, kSelected);
    ExpectColour("level 2 locked", kLevelX[1] - 30, kLevelY[1], kLocked);
    ExpectColour("stage 1 selected", StageX(0) - 12, kStageY + 12, kSelected);
    ExpectColour("stage 2 locked", StageX(1) - 20, kStageY - 10, kLocked);

    // A locked stage takes no click; Play starts the open one with its cut-scene.
    Click(StageX(3) - 20, kStageY);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));
    Click(884, 705);
    SettleLoads();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CUTSCENE}));
    auto player = menus_->GetTopScreenAs<TMenuCutscene>();
    ASSERT_TRUE(player);
    Frames(60);
    Shoot("02_cutscene_slide1");
    EXPECT_EQ(player->GetSlideIndex(), 0);
    ExpectColour("first slide", 300, 200, kSlide1);

    // Next pages to the second slide, whose lines the jump button brings up at once.
    Click(904, 720);
    Frames(40);
    EXPECT_EQ(player->GetSlideIndex(), 1);
    Click(512, 720);
    Click(512, 720);
    Frames(30);
    Shoot("03_cutscene_slide2");
    ExpectColour("second slide", 300, 200, kSlide2);

    // Skip leaves for the level.
    Click(904, 40);
    SettleLoads();
    Frames(5);
    ASSERT_GE(Numbers().size(), 2u);
    EXPECT_EQ(Numbers()[1], ID_HOTEL_GAME);
    Shoot("04_level");
    EXPECT_FALSE(Near(At(300, 200), kSlide2));

    // The same stage started again by the level's retry opens the level at once: the cut-scene was shown.
    auto game = app->GetCurrentGame();
    ASSERT_TRUE(game);
    game->Retry();
    game.reset();
    menus_->SwitchTo(ID_HOTEL_GAME);
    SettleLoads();
    EXPECT_EQ(Numbers()[1], ID_HOTEL_GAME);
    EXPECT_EQ(menus_->GetTopScreenAs<TMenuCutscene>(), nullptr);

    // The stage is won: the level opens the next stage and goes back to the map.
    profile->AsGameProfile()->SetStage(0, 1);
    app->SetLevelMapFlag(true);
    menus_->SwitchTo(ID_SELECT_LEVEL);
    SettleLoads();
    Frames(5);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));
    Shoot("05_map_after_win");
    ExpectColour("stage 1 still selected", StageX(0) - 12, kStageY + 12, kSelected);
    ExpectColour("stage 2 open", StageX(1) - 12, kStageY + 12, kOpen);
    ExpectColour("stage 3 locked", StageX(2) - 20, kStageY - 10, kLocked);

    // The second stage has no cut-scene in the demo data: Play opens the level directly.
    Click(StageX(1) - 20, kStageY + 20);
    SettleLoads();
    EXPECT_EQ(app->GetStage(), 1);
    ASSERT_GE(Numbers().size(), 2u);
    EXPECT_EQ(Numbers()[1], ID_HOTEL_GAME);
}

TEST_F(RoadPixelTest, TheLastOutroLeadsToTheCreditsAndTheSequelQuestion)
{
    SettleLoads();
    ASSERT_TRUE(app->GetProfileManager()->CreateProfile(L"Ann"));
    menus_->SwitchTo(ID_SELECT_LEVEL);
    SettleLoads();
    Frames(5);
    Shoot("10_map");
    if (!Near(At(60, 550), kBand))
        flipped_ = true;

    // The level after its last stage plays the closing cut-scene and then leads on to the map.
    app->SetLevel(4);
    app->SetStage(9);
    app->SetCutsceneShown(false);
    app->SetNextScreenId(ID_SELECT_LEVEL);
    const std::string file = app->GetPostCutsceneFile();
    ASSERT_EQ(file, "properties\\cutscene\\PostCutscene_04_09.xml");
    menus_->SwitchTo(ID_CUTSCENE);
    auto player = menus_->GetTopScreenAs<TMenuCutscene>();
    ASSERT_TRUE(player);
    player->SetCutscene(file, TMenuCutscene::kOutro);
    SettleLoads();
    Frames(60);
    Shoot("11_outro");
    ExpectColour("outro slide", 300, 200, kOutro1);
    // Space pages on; on the last slide the continue button ends it, and the credits open over the map.
    NimboTest::SendToWindow(*windows_, *input_, {NimboTest::KeyEvent(window_, true, SDLK_SPACE)});
    Frames(40);
    EXPECT_EQ(player->GetSlideIndex(), 1);
    Click(904, 720);
    SettleLoads();
    Frames(100);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CREDITS}));
    Shoot("12_credits");

    // The credits' question, answered no, and the credits closed.
    Click(212 + 170, 144 + 420);
    Frames(5);
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CREDITS, ID_WANT_SEQUEL_DIALOG}));
    Shoot("13_sequel_question");
    Click(312 + 290, 259 + 190);
    Frames(2);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL, ID_CREDITS}));
    Click(212 + 430, 144 + 420);
    Frames(2);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SELECT_LEVEL}));
    Shoot("14_map_again");
}
