/*
 * Checks which pointer the cursor manager shows for an index, an image and the state of the
 * application, and when it draws the pointer itself. The fixture puts an application, an input
 * manager and the cursor manager into a test system; a test then selects an index, runs Tick and
 * reads the result from the fake cursor service as text. A small image is turned into a system
 * cursor. For a larger one the system pointer is hidden and Draw paints the image, which
 * ImageRecorder notes down.
 */
#include "tests/Renderer/FakeImage.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/core/TestSystem.h"

#include "Renderer/Graphics.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageResInfo.h"
#include "Renderer/NullRenderer.h"
#include "engine/core/Matrix3x3.h"
#include "engine/ui/EditWidget.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/WinCursorManager.h"
#include "engine/ui/ZoomManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Nimbo::Platform::SystemCursor;

class ImageRecorder : public Nimbo::NullRenderer
{
public:
    void DrawImageTransformedEx(Nimbo::Image*, const Nimbo::Matrix3x3& m, const ImageDrawParams* p) override
    {
        // Elements 6 and 7 of the matrix are its translation, so the string starts with the
        // position. The values are cut to whole numbers before they are written.
        draws.push_back(std::to_string(int(m.m[6])) + "," + std::to_string(int(m.m[7])) + " flags " +
                        std::to_string(p->flags) + " src " + std::to_string(int(p->rect[2])) + "x" +
                        std::to_string(int(p->rect[3])) + " size " + std::to_string(int(p->width)));
    }
    std::vector<std::string> draws;
};

// The using declarations make these members public, so the tests can set the application's state
// directly.
struct CursorApp : TestApplication
{
    using NimboAppBase::m_active;
    using NimboAppBase::m_mouseInputIgnored;
};

struct CursorSystem : TestSystem
{
    using System::m_inputManager;
    using System::m_zoomManager;
};

// Replaces the geometric test by a settable answer, so that a test can move the pointer out of the
// window without any coordinates.
class PlacedInput : public Nimbo::InputManager
{
public:
    bool IsPointInside(float, float) override { return inside; }
    bool inside = true;
};

std::string Shape(SystemCursor shape)
{
    return "system " + std::to_string(int(shape));
}

// A square of one colour, with the alpha in the top byte of fill. The texture and the image have
// the same size, and the caller must keep the image alive as long as the cursors use it.
std::unique_ptr<FakeImage> MakeImage(int side, std::uint32_t fill)
{
    auto image = std::make_unique<FakeImage>();
    image->texture = std::make_shared<FakeTexture>(side, side);
    image->texture->pixels.assign(std::size_t(side) * side, fill);
    image->width = side;
    image->height = side;
    return image;
}

struct Cursors : ::testing::Test
{
    CursorSystem system;
    std::shared_ptr<CursorApp> app = std::make_shared<CursorApp>();
    std::shared_ptr<PlacedInput> input = std::make_shared<PlacedInput>();
    std::shared_ptr<Nimbo::Platform::FakeCursorService> service =
        std::make_shared<Nimbo::Platform::FakeCursorService>();
    std::shared_ptr<Nimbo::WinCursorManager> cursors = std::make_shared<Nimbo::WinCursorManager>(service);

    void SetUp() override
    {
        app->m_active = true;
        input->Init(input, true, true, false, true);
        system.m_application = app;
        system.m_inputManager = input;
        system.m_cursorManager = cursors;
        // Hand reads the ids of the two hand cursors, so they have to exist before a test builds
        // its expectations.
        cursors->CreateBuiltinCursors();
    }
    // The index is applied by Tick, so the service is read only after one has run.
    std::string LookAt(int index)
    {
        cursors->SetCursorIndex(index);
        cursors->Tick(0.016f);
        return service->Look();
    }
    std::string Hand(int which) { return "mono " + std::to_string(cursors->GetHandCursor(which)); }
};

} // namespace

TEST_F(Cursors, EachIndexShowsItsStandardShape)
{
    // The last entry returns to index 0 after others, among them the hidden 11, to show that the
    // arrow comes back.
    const std::pair<int, std::string> cases[] = {
        {0, Shape(SystemCursor::Arrow)},
        {1, Hand(0)},
        {2, Hand(1)},
        {3, Shape(SystemCursor::IBeam)},
        {4, Shape(SystemCursor::No)},
        {7, Shape(SystemCursor::SizeNS)},
        {10, Shape(SystemCursor::Wait)},
        {11, "hidden"},
        {12, Shape(SystemCursor::Help)},
        {25, Shape(SystemCursor::Help)},
        {0, Shape(SystemCursor::Arrow)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookAt(c.first), c.second) << "index " << c.first;
    EXPECT_EQ(service->alive[cursors->GetHandCursor(0)].hotX, 11);
    EXPECT_EQ(service->alive[cursors->GetHandCursor(1)].hotY, 10);
}

TEST_F(Cursors, TheEditFieldAsksForTheIBeamAndGivesTheArrowBack)
{
    Nimbo::EditWidget field{1, nullptr};
    field.OnPointerEnter();
    // The field only asks for a shape; the service sees the change with the next Tick, which is
    // why one follows both the entering and the leaving.
    cursors->Tick(0.016f);
    EXPECT_EQ(service->Look(), Shape(SystemCursor::IBeam));
    field.OnPointerLeave();
    cursors->Tick(0.016f);
    EXPECT_EQ(service->Look(), Shape(SystemCursor::Arrow));
}

TEST_F(Cursors, ImagesBecomeSystemCursorsWhenTheyFitAndAreDrawnOtherwise)
{
    auto small = MakeImage(32, 0xFF102030);
    auto large = MakeImage(48, 0xFF102030);
    // Both images are accepted. The difference shows in the id: 32 x 32 fits and gets a system
    // cursor, while 48 x 48 keeps the id 0 and has to be drawn.
    ASSERT_TRUE(cursors->SetCursorImage(5, small.get()));
    ASSERT_TRUE(cursors->SetCursorImage(6, large.get()));
    EXPECT_NE(cursors->GetCustomCursor(5), 0u);
    EXPECT_EQ(cursors->GetCustomCursor(6), 0u);
    // Without a record the hot spot is the middle of the image, 32 / 2 = 16.
    EXPECT_EQ(service->alive[cursors->GetCustomCursor(5)].hotX, 16);

    EXPECT_EQ(LookAt(5), "color " + std::to_string(cursors->GetCustomCursor(5)));
    EXPECT_FALSE(cursors->NeedsSoftwareCursor());
    // The system pointer has to disappear here, or it would be seen together with the drawn one.
    EXPECT_EQ(LookAt(6), "hidden");
    EXPECT_TRUE(cursors->NeedsSoftwareCursor());

    // With the switch off, or while touch input is active, the standard shapes show instead.
    cursors->SetCustomCursors(false);
    EXPECT_EQ(LookAt(5), Shape(SystemCursor::SizeAll));
    EXPECT_FALSE(cursors->NeedsSoftwareCursor());
    // Switched on again so that the standard shape below can only come from the touch mode.
    cursors->SetCustomCursors(true);
    input->SetTouchMode(3);
    EXPECT_FALSE(cursors->UsesCustomCursors());
    EXPECT_EQ(LookAt(6), Shape(SystemCursor::SizeNESW));
}

TEST_F(Cursors, OnlyPixelsAboveAlpha60AreOpaque)
{
    auto image = MakeImage(2, 0);
    // The alphas are 0x3C = 60, 0x3D = 61, 255 and 0. 60 is still transparent, while 61 becomes
    // fully opaque with its colour kept. A transparent pixel turns into plain 0 and loses its
    // colour, as the last one shows.
    image->texture->pixels = {0x3C112233, 0x3D112233, 0xFFABCDEF, 0x00FFFFFF};
    ASSERT_TRUE(cursors->SetCursorImage(0, image.get()));
    const auto& made = service->alive.at(cursors->GetCustomCursor(0));
    // The 2 x 2 image lies in the corner of a cursor 32 pixels wide, so its second row starts at
    // pixel 32 and not at 2.
    ASSERT_EQ(made.width, 32);
    EXPECT_EQ(made.pixels[0], 0u);
    EXPECT_EQ(made.pixels[1], 0xFF112233u);
    EXPECT_EQ(made.pixels[32], 0xFFABCDEFu);
    EXPECT_EQ(made.pixels[33], 0u);
}

TEST_F(Cursors, OutsideTheGameThePointerIsTheArrow)
{
    auto image = MakeImage(48, 0xFF000000);
    cursors->SetCursorImage(3, image.get());
    // Confirms that the image is in use; otherwise the arrow expected below could have another
    // cause.
    EXPECT_EQ(LookAt(3), "hidden");
    input->inside = false;
    EXPECT_EQ(LookAt(3), Shape(SystemCursor::Arrow));
    // Each condition is undone before the next one is set, so each of the three is shown to bring
    // the arrow by itself.
    input->inside = true;
    app->m_active = false;
    EXPECT_EQ(LookAt(3), Shape(SystemCursor::Arrow));
    app->m_active = true;
    app->m_mouseInputIgnored = true;
    EXPECT_EQ(LookAt(3), Shape(SystemCursor::Arrow));
}

TEST_F(Cursors, IndexesOutsideTheTablesAreRefused)
{
    auto image = MakeImage(16, 0xFF000000);
    // 20 is already past the end of the image tables, although SetCursorIndex takes a larger
    // number: index 25 shows the help shape in a test above.
    for (int bad : {-1, -100, 20, 1000}) {
        EXPECT_FALSE(cursors->SetCursorImage(bad, image.get())) << bad;
        EXPECT_FALSE(cursors->SetCursorImages(bad, image.get(), image.get())) << bad;
    }
    cursors->SetCursorIndex(4);
    // A negative index leaves the earlier selection in place and does not fall back to 0.
    cursors->SetCursorIndex(-3);
    EXPECT_EQ(cursors->GetCursorIndex(), 4);
    EXPECT_EQ(cursors->GetCursorImage(-3), nullptr);
}

TEST_F(Cursors, TheDisplayCountStaysNearZero)
{
    // Alternates 26 times shown with 25 times hidden and ends on shown. The system keeps a count
    // for the pointer's visibility, so one call too many per change would add up and the pointer
    // would get stuck.
    for (int i = 0; i <= 50; ++i)
        LookAt(i % 2 ? 11 : 0);
    EXPECT_GE(service->displayCount, -1);
    EXPECT_LE(service->displayCount, 0);
    EXPECT_TRUE(cursors->IsCursorShown());
}

TEST_F(Cursors, ASoftwareCursorIsDrawnAtThePointerWithItsCel)
{
    auto renderer = std::make_shared<ImageRecorder>();
    auto zoom = std::make_shared<Nimbo::WinZoomManager>();
    system.m_renderer = renderer;
    system.m_zoomManager = zoom;
    // The window is twice the virtual size. The pointer at 200,100 in the window would be 100,50
    // in virtual units, so the expected position tells the two apart.
    zoom->SetVirtualSize(1024, 768);
    zoom->Init();
    zoom->SetWindowSize(2048, 1536, false);
    // Comes after both sizes are set, since the scale depends on them.
    zoom->Recompute();
    zoom->TrackPointer(200, 100);
    auto large = MakeImage(48, 0xFF000000);
    cursors->SetCursorImage(6, large.get());
    cursors->SetCursorIndex(6);
    Nimbo::Graphics graphics;
    cursors->Draw(graphics);
    // Drawn after the frame has been scaled into the window: at the pointer's window position.
    EXPECT_EQ(renderer->draws, (std::vector<std::string>{"200,100 flags 11 src 48x48 size 48"}));

    renderer->draws.clear();
    cursors->SetCursorIndex(0); // no image: the system draws the pointer
    cursors->Draw(graphics);
    EXPECT_TRUE(renderer->draws.empty());
}

TEST_F(Cursors, AnimatedCursorsShowTheCelOfTheClockAndTakeTheirHotSpotFromTheRecord)
{
    // Four 32 x 32 cels in a row, one every quarter second, as the demo's game cursor is declared.
    Nimbo::ImageResInfo record;
    record.cols = 4;
    record.celWidth = 32.0f;
    record.celHeight = 32.0f;
    record.animation.type = Nimbo::CelAnimation::kLoop;
    // The delay is in hundredths of a second: 25 is a quarter, and the four cels make a loop of
    // one second.
    record.animation.frameDelay = 25;
    record.animation.Compute(4, 0, 0, 0);
    FakeImage strip;
    strip.texture = std::make_shared<FakeTexture>(128, 32);
    strip.width = 128;
    strip.height = 32;
    strip.resource = &record;

    // A single cel small enough for a system cursor: "HotSpotY" moves its hot spot sideways and "HotSpotX" up
    // and down, from the cel's centre.
    auto hand = MakeImage(32, 0xFF102030);
    Nimbo::ImageResInfo handRecord;
    handRecord.celWidth = handRecord.celHeight = 32.0f;
    handRecord.hotSpotX = -14;
    handRecord.hotSpotY = -4;
    hand->resource = &handRecord;
    ASSERT_TRUE(cursors->SetCursorImage(5, hand.get()));
    ASSERT_NE(cursors->GetCustomCursor(5), 0u);
    EXPECT_EQ(service->alive[cursors->GetCustomCursor(5)].hotX, 16 - 4);
    EXPECT_EQ(service->alive[cursors->GetCustomCursor(5)].hotY, 16 - 14);
    // handRecord is declared after hand and destroyed before it, so the image must not go on
    // pointing at it.
    hand->resource = nullptr;

    // At 0.99 the last cel, 3 x 32 = 96, is still showing; at exactly 1.0 the loop starts again at
    // 0.
    const std::pair<float, float> clockToCelX[] = {
        {0.0f, 0.0f}, {0.25f, 32.0f}, {0.5f, 64.0f}, {0.99f, 96.0f}, {1.0f, 0.0f}};
    float clock = 0.0f;
    for (const auto& step : clockToCelX) {
        // Tick takes the time passed and not the time of day, so each step gives the difference to
        // the one before: 0, 0.25, 0.25, 0.49 and 0.01.
        cursors->Tick(step.first - clock);
        clock = step.first;
        const Nimbo::TRect cel = cursors->CelRect(&strip);
        EXPECT_FLOAT_EQ(cel.x, step.second) << "at " << step.first;
        EXPECT_FLOAT_EQ(cel.width, 32.0f);
        EXPECT_FLOAT_EQ(cel.height, 32.0f);
    }
    strip.resource = nullptr;
}
