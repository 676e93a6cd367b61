/*
 * Sends raw key codes through an InputManager with two listeners, one for the widgets and one for
 * the application. The test checks that Alt+Enter both counts as Enter in a focused edit field and
 * switches to full screen, and that Ctrl+Shift+S calls the screenshot callback. Each shortcut is
 * then tried without part of its modifiers, where it must do nothing.
 */
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/core/TestSystem.h"

#include "Renderer/Font.h"
#include "engine/ui/EditListener.h"
#include "engine/ui/EditWidget.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/NimboAppInputListener.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class AnyFont : public Nimbo::Font
{
public:
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return 8.0f * static_cast<float>(text.size()); }
    bool HasChar(wchar_t) const override { return true; }
};

struct EnterCounter : Nimbo::EditListener
{
    void OnEditEnter(int, const std::wstring&) override { ++enters; }
    int enters = 0;
};

// The using declaration makes the inherited input manager pointer public here, so the test can put
// its own in place.
struct HotKeySystem : TestSystem
{
    using System::m_inputManager;
};

} // namespace

// Key events reach the widgets first, so a focused field sees Enter and the hot key still switches the display.
TEST(NimboAppInputListener, AltEnterTogglesFullScreenEvenWithAFocusedEditField)
{
    HotKeySystem system;
    auto app = std::make_shared<TestApplication>();
    app->SetWindowedAllowed(true);
    app->SetToggleEnabled(true);
    auto input = std::make_shared<Nimbo::InputManager>();
    input->Init(input, true, true, false, false);
    system.m_inputManager = input;

    auto manager = std::make_shared<Nimbo::WidgetManager>(nullptr);
    AnyFont font;
    EnterCounter counter;
    Nimbo::EditWidget field{1, &counter};
    field.SetFont(&font, nullptr);
    field.Resize(0, 0, 200, 20);
    // The manager is given a plain pointer to a field on the stack, so the field is removed again
    // before the test returns.
    manager->AddWidget(&field);
    manager->FocusWidget(&field);

    int screenshots = 0;
    input->AddListener(std::make_shared<Nimbo::WidgManInputListener>(manager));
    input->AddListener(std::make_shared<Nimbo::NimboAppInputListener>(app.get(), [&] { ++screenshots; }));

    input->OnKeyDown(18);
    input->OnKeyDown(13);
    EXPECT_EQ(counter.enters, 1);
    EXPECT_TRUE(app->WantsFullScreen());
    // Both keys go up so that the next Enter comes without Alt. If Enter alone toggled, the
    // display would switch back and the check below would fail.
    input->OnKeyUp(13);
    input->OnKeyUp(18);
    input->OnKeyDown(13); // Enter alone
    EXPECT_TRUE(app->WantsFullScreen());

    input->OnKeyDown(17);
    input->OnKeyDown(16);
    input->OnKeyDown('S');
    EXPECT_EQ(screenshots, 1);
    // Ctrl stays down. S is released too, so that the next S is a new press.
    input->OnKeyUp(16);
    input->OnKeyUp('S');
    input->OnKeyDown('S'); // Ctrl+S alone
    EXPECT_EQ(screenshots, 1);
    manager->RemoveWidget(&field);
}
