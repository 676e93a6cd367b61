/*
 * Checks how window input is passed on to the widget manager: positions are converted to virtual
 * coordinates, touch input leaves no hover behind, and calls after the manager has gone are
 * harmless. The conversion and the touch state come from the global widget services, which the
 * fixture fills with its own lambdas.
 */
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/WidgetServices.h"

#include <gtest/gtest.h>

namespace {

// The window shows the virtual screen at half size: window positions double on the way in.
struct Listener : ::testing::Test
{
    EventLog log;
    std::shared_ptr<Nimbo::WidgetManager> manager = std::make_shared<Nimbo::WidgetManager>(nullptr);
    ProbeWidget button{"button", &log};
    Nimbo::WidgManInputListener listener{manager};
    bool touch = false;

    void SetUp() override
    {
        // The button starts at 100 in the virtual screen, which is 50 in window coordinates.
        button.Resize(100, 100, 50, 50);
        manager->AddWidget(&button);
        auto& services = Nimbo::GetWidgetServices();
        services.trackPointer = [](float x, float y, float& vx, float& vy) {
            vx = x * 2;
            vy = y * 2;
        };
        // Reads the fixture's field at each call, so a test can switch to touch after SetUp.
        services.isTouchActive = [this] { return touch; };
        log.clear();
    }
    // The stored lambda points at this fixture and must not outlive it.
    void TearDown() override { Nimbo::GetWidgetServices() = Nimbo::WidgetServices(); }
};

} // namespace

TEST_F(Listener, MousePositionsAreConvertedToTheVirtualScreen)
{
    // 55.7 and 60.2 double to 111.4 and 120.4, are cut to 111 and 120, and become 11,20 inside the
    // button. The press at 55 lies at 110, so a move to 10,20 is logged before it.
    listener.OnPointerMove(55.7f, 60.2f);
    listener.OnPointerPress(55.0f, 60.0f, 1);
    listener.OnPointerRelease(55.0f, 60.0f, 1);
    EXPECT_EQ(log, (EventLog{"button:enter", "button:move 11,20", "button:move 10,20", "button:press 10,20 0x1",
                             "button:up 10,20 1"}));
    EXPECT_EQ(manager->GetHoverWidget(), &button);
}

TEST_F(Listener, ALiftedFingerLeavesNoHoverAndMovesCountOnlyWhileHeld)
{
    touch = true;
    listener.OnPointerMove(55.0f, 60.0f); // nothing held: the pointer is nowhere
    EXPECT_EQ(manager->GetHoverWidget(), nullptr);
    listener.OnPointerPress(55.0f, 60.0f, 1);
    EXPECT_EQ(manager->GetHoverWidget(), &button);
    // Lifting the finger sends a drag to the final position, then the release, and then takes the
    // hover away. With a mouse the hover would stay.
    listener.OnPointerRelease(55.0f, 60.0f, 1);
    EXPECT_EQ(manager->GetHoverWidget(), nullptr);
    EXPECT_EQ(log, (EventLog{"button:enter", "button:move 10,20", "button:press 10,20 0x1", "button:drag 10,20",
                             "button:up 10,20 1", "button:leave"}));

    // Marks the pointer as held without a press, to show that this state alone lets a move set the
    // hover.
    manager->SetPointerHeld(true);
    listener.OnPointerMove(55.0f, 60.0f);
    EXPECT_EQ(manager->GetHoverWidget(), &button);
}

TEST_F(Listener, NothingHappensOnceTheManagerIsGone)
{
    manager->RemoveWidget(&button);
    // Drops the fixture's shared_ptr while the listener lives on, so the calls below reach a
    // listener without a manager.
    manager.reset();
    listener.OnPointerPress(55.0f, 60.0f, 1);
    listener.OnKeyDown(65);
    listener.OnPointerLeftWindow();
    EXPECT_TRUE(log.empty());
}
