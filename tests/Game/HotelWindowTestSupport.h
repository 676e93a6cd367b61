#pragma once
// A hotel level in a real window under the virtual display: the level runs through the headless runner, drawn by
// the OpenGL back end into a borderless 1024 x 768 window (the virtual screen, one to one) whose frames are read
// back before they are presented, and the pointer is played as the game gets it: SDL events pushed into the
// window's queue travel through the event translator, the window's input manager and the widget manager's
// listener to the level buttons and the game screen. Frames are kept as "hotel_<name>.png" in the build folder.
// Without a display the tests are skipped.

#include "Game/HotelImpl.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/core/OsData.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/Win32InputManager.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "platform/InputDevices.h"
#include "platform/SdlWindowService.h"

#include "tests/Common/HeadlessLevelSupport.h"
#include "tests/Renderer/RendererOnlySystem.h"
#include "tests/support/PixelTestSupport.h"
#include "tests/support/SdlInputTestSupport.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NimboTest {

class HotelWindowTest : public HeadlessLevelTest
{
protected:
    static constexpr int W = 1024;
    static constexpr int H = 768;

    // Keeps each frame as it was drawn, read back before it is presented.
    class CapturingRenderer : public Nimbo::GlWinRenderer
    {
    public:
        bool EndFrame() override
        {
            frame.resize(size_t(W) * H * 4);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            return GlWinRenderer::EndFrame();
        }
        // Rows bottom-up, as OpenGL gives them.
        std::vector<uint8_t> frame;
    };

    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"hotel", 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<CapturingRenderer>();
        Nimbo::OsWinData data(window_);
        {
            // The renderer starts as the platform's renderer, as in the game, so that it makes its frame buffer for
            // reading textures back (guests are hit-tested on their pictures' pixels).
            RendererOnlySystem system;
            system.SetRenderer(renderer_);
            const bool made = renderer_->Init(&data, W, H);
            system.SetRenderer(nullptr);
            ASSERT_TRUE(made);
        }
        renderer_->SetViewport(0, 0, W, H);
    }
    void TearDown() override
    {
        input_.reset();
        run.reset();
        if (renderer_)
            renderer_->Shutdown();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
    }

    // Options that draw into the window.
    Murkwell::THeadlessOptions WindowOptions() const
    {
        Murkwell::THeadlessOptions options;
        options.renderer = renderer_;
        return options;
    }
    // The level of the options drawn into the window with the build folder's generated pictures, stepped until it
    // is built (once the screen's resource group has loaded on the loader thread); false when it did not start.
    bool StartLevel(Murkwell::THeadlessOptions options)
    {
        options.renderer = renderer_;
        options.loadResources = true;
        if (!levelFolder.empty())
            options.folders.insert(options.folders.begin(), levelFolder);
        options.folders.push_back(NIMBO_BINARY_DIR);
        run = Murkwell::THeadlessLevel::Start(options);
        if (!run)
            return false;
        return StepUntilBuilt();
    }
    // A folder whose level scene is played in place of the demo data's (a hotel of the tests' fixtures); none when
    // empty.
    std::string levelFolder;
    // The demo level of that number built, drawn every frame and its pointer input coming from the window; false
    // when it did not start. The briefing stays a moment, as for a player who reads it, so that the level's
    // pictures are in before the first guest arrives (a guest's hit area is its picture).
    bool StartBuilt(int level, int stage = 0)
    {
        Murkwell::THeadlessOptions options;
        options.level = level;
        options.stage = stage;
        options.draw = true;
        options.closeBriefing = false;
        if (!StartLevel(options) || !ConnectInput())
            return false;
        run->Run(0.5f);
        const auto menus = run->GetApplication()->GetMenuManager();
        if (menus && menus->GetTopScreenId() == ID_BREIFING)
            menus->ShowDialog(ID_BACK);
        return true;
    }
    // The same, run on until the shift plays; the hotel, or null when it did not get there.
    std::shared_ptr<THotelImpl> StartPlaying(int level, int stage = 0)
    {
        if (!StartBuilt(level, stage))
            return nullptr;
        auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        if (!hotel || !run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 2.0f))
            return nullptr;
        return hotel;
    }
    // The window's input manager feeds the running application's widget manager.
    bool ConnectInput()
    {
        Nimbo::WidgetManager* widgets = Widgets();
        if (!widgets)
            return false;
        std::shared_ptr<Nimbo::Platform::IWindowService> service(&windows_, [](Nimbo::Platform::IWindowService*) {});
        input_ = Nimbo::Win32InputManager::Create(std::make_shared<Nimbo::Platform::SdlInputDevices>(service));
        if (!input_)
            return false;
        input_->SetGameWindow(window_);
        widgets->SetScreenArea({0, 0, W, H}, {0, 0, W, H});
        input_->AddListener(std::make_shared<Nimbo::WidgManInputListener>(run->GetApplication()->GetWidgetManager()));
        return true;
    }
    Nimbo::WidgetManager* Widgets() const
    {
        const auto app = run ? run->GetApplication() : nullptr;
        return app ? app->GetWidgetManager().get() : nullptr;
    }

    // Pushes the events, lets the window's queue carry them to the input manager, then runs one frame.
    void Send(std::vector<SDL_Event> events)
    {
        SendToWindow(windows_, *input_, std::move(events));
        run->Step();
    }
    SDL_Event Motion(int x, int y, bool leftHeld = false) const { return MouseMotion(window_, x, y, leftHeld); }
    SDL_Event Button(bool down, int x, int y) const { return MouseButton(window_, down, x, y); }
    // A press at the start, the pointer moved in steps (a frame each) to the end with the button held.
    void PressAndMove(int fromX, int fromY, int toX, int toY, int steps = 8)
    {
        Send({Motion(fromX, fromY)});
        Send({Button(true, fromX, fromY)});
        for (int i = 1; i <= steps; ++i)
            Send({Motion(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, true)});
    }

    // The last drawn frame's pixel as 0xRRGGBB, y downwards.
    uint32_t Pixel(int x, int y) const
    {
        if (renderer_->frame.empty())
            return 0;
        const uint8_t* p = &renderer_->frame[(size_t(H - 1 - y) * W + x) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    static bool Near(uint32_t rgb, uint32_t expected, int tolerance = 24) { return NearRgb(rgb, expected, tolerance); }
    // Hides every text of the clip tree: a text drawn with the loaded fonts ends this window's drawing of the
    // scene, so checks of the level's pictures look at a frame without its labels and HUD texts.
    static void HideTexts(const std::shared_ptr<Nimbo::Clip>& clip)
    {
        if (!clip)
            return;
        if (std::dynamic_pointer_cast<Nimbo::TRenderableString2>(clip->GetContent()))
            clip->SetVisible(false);
        for (const auto& child : clip->GetChildren())
            HideTexts(child);
    }
    // Keeps the frame as "hotel_<name>.ppm" (and ".png" when ImageMagick is there) in the build folder.
    void Screenshot(const std::string& name) const
    {
        if (renderer_->frame.empty())
            return;
        const std::string base = std::string(NIMBO_BINARY_DIR) + "/hotel_" + name;
        WritePpm(base + ".ppm", W, H, [this](int x, int y) { return Pixel(x, y); });
        ConvertToPng(base + ".ppm", base + ".png");
    }

    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<CapturingRenderer> renderer_;
    std::shared_ptr<Nimbo::Win32InputManager> input_;
};

} // namespace NimboTest
