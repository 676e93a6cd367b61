/*
 * Sends window messages into Win32InputManager and compares the listener calls that come out.
 * Keys, text and mouse input start as SDL events, which the translator turns into messages for
 * HandleWindowMessage; touch and wheel messages are passed in directly. The fake devices supply
 * what the system would report, such as touch points and the window under the pointer, and record
 * captures, cursor moves and closed touch handles. Recorder writes each call it receives as a
 * short string, so one comparison covers the calls, their values and their order.
 */
#include "engine/ui/Win32InputManager.h"
#include "engine/ui/InputListenerInterface.h"
#include "platform/SdlEventTranslator.h"
#include "tests/support/SdlInputTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using namespace Nimbo::Win;

// Must not be 0, which the fake devices use for no captured window and for a pointer outside the
// window.
constexpr std::uint32_t kWindow = 7;

class Recorder : public Nimbo::InputListenerInterface
{
public:
    Calls calls;
    void OnKeyDown(int code) override { calls.push_back("down " + std::to_string(code)); }
    void OnKeyUp(int code) override { calls.push_back("up " + std::to_string(code)); }
    void OnChar(char16_t c) override { calls.push_back("char " + std::to_string(int(c))); }
    void OnPointerPress(float x, float y, int code) override
    {
        calls.push_back("press " + Point(x, y) + " " + std::to_string(code));
    }
    void OnPointerRelease(float x, float y, int code) override
    {
        calls.push_back("release " + Point(x, y) + " " + std::to_string(code));
    }
    void OnPointerMove(float x, float y) override { calls.push_back("move " + Point(x, y)); }
    void OnPointerEnteredWindow() override { calls.push_back("entered"); }
    void OnPointerLeftWindow() override { calls.push_back("left"); }
    // The flag p is written only when set. OnTouchEnd leaves it out, so the expected strings for
    // an end never carry it.
    void OnTouchBegin(int id, float x, float y, bool p) override
    {
        calls.push_back("begin " + std::to_string(id) + " " + Point(x, y) + (p ? " p" : ""));
    }
    void OnTouchEnd(int id, float x, float y, bool) override
    {
        calls.push_back("end " + std::to_string(id) + " " + Point(x, y));
    }

    // The fraction is cut off towards zero and the sign is kept, so -20 stays visible as -20 but a
    // difference of less than a pixel does not show.
    static std::string Point(float x, float y)
    {
        return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
};

struct WindowInput : ::testing::Test
{
    std::shared_ptr<Nimbo::Platform::FakeInputDevices> devices = std::make_shared<Nimbo::Platform::FakeInputDevices>();
    std::shared_ptr<Nimbo::Win32InputManager> input;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Nimbo::Platform::SdlEventTranslator translator;

    // Tests that switch touch on call this again after setting the devices. The manager is then
    // replaced, while the devices and the recorder with its calls stay the same.
    void Make()
    {
        input = Nimbo::Win32InputManager::Create(devices);
        ASSERT_TRUE(input);
        input->SetGameWindow(kWindow);
        input->AddListener(recorder);
    }
    void SetUp() override { Make(); }

    // What the main loop does with each message of an event.
    void Feed(const SDL_Event& event)
    {
        // An event can yield several messages, and each is handled as soon as it is made, in
        // order.
        NimboTest::TranslateAndHandle(translator, event, [this](auto message, auto lParam, auto wParam, auto window) {
            input->HandleWindowMessage(message, lParam, wParam, window);
        });
    }
    void Key(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) { Feed(NimboTest::KeyEvent(kWindow, down, sym, mod)); }
    // The last argument is the SDL mouse id: 0 for an ordinary mouse, SDL_TOUCH_MOUSEID for events
    // SDL derives from a finger.
    void Button(Uint8 button, bool down, int x, int y, Uint32 which = 0)
    {
        Feed(NimboTest::MouseButton(kWindow, down, x, y, button, which));
    }
    void Motion(int x, int y, Uint32 which = 0) { Feed(NimboTest::MouseMotion(kWindow, x, y, false, which)); }
};

} // namespace

TEST_F(WindowInput, KeysAndTextFromSdlEventsReachTheListeners)
{
    Key(SDLK_a, true);
    // The two bytes C3 A9 are one character in UTF-8, U+00E9, so the listener gets 233 once and
    // not two single bytes. The key press itself brings no character; the text event does.
    Feed(NimboTest::TextEvent(kWindow, "a\xC3\xA9"));
    Key(SDLK_a, false);
    EXPECT_EQ(recorder->calls, (Calls{"down 65", "char 97", "char 233", "up 65"}));
}

TEST_F(WindowInput, ControlKeysMakeTheEditFieldsControlCharacters)
{
    struct Case
    {
        SDL_Keycode sym;
        Uint16 mod;
        // Control with a letter gives the letter's place in the alphabet: c is 3, v is 22, z is
        // 26. Holding Alt as well suppresses the character, and a plain c gives none here because
        // its text would come as a separate text event.
        int character; // 0: none
    };
    const Case cases[] = {
        {SDLK_c, KMOD_LCTRL, 3},      {SDLK_x, KMOD_LCTRL, 24},       {SDLK_v, KMOD_LCTRL, 22},
        {SDLK_z, KMOD_LCTRL, 26},     {SDLK_BACKSPACE, KMOD_NONE, 8}, {SDLK_TAB, KMOD_NONE, 9},
        {SDLK_RETURN, KMOD_NONE, 13}, {SDLK_ESCAPE, KMOD_NONE, 27},   {SDLK_c, KMOD_LCTRL | KMOD_LALT, 0},
        {SDLK_v, KMOD_LALT, 0},       {SDLK_BACKSPACE, KMOD_LALT, 0}, {SDLK_c, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        recorder->calls.clear();
        Key(c.sym, true, c.mod);
        Key(c.sym, false, c.mod);
        Calls chars;
        // Tests for a leading "char"; the key down and key up calls are not of interest here.
        for (const auto& call : recorder->calls)
            if (call.rfind("char", 0) == 0)
                chars.push_back(call);
        const Calls expected = c.character ? Calls{"char " + std::to_string(c.character)} : Calls{};
        EXPECT_EQ(chars, expected) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

TEST_F(WindowInput, ButtonsCaptureThePointerAndDragsLeftOfTheWindowStaySigned)
{
    Button(SDL_BUTTON_LEFT, true, 100, 50);
    // The capture is what lets the window go on receiving the pointer once it is dragged outside.
    EXPECT_EQ(devices->captured, kWindow);
    // A mouse message packs each coordinate into 16 bits. Without sign extension -20 would arrive
    // as 65516.
    Motion(-20, -5);
    Button(SDL_BUTTON_LEFT, false, -20, -5);
    EXPECT_EQ(devices->captured, 0u);
    Button(SDL_BUTTON_RIGHT, true, 3, 4);
    Button(SDL_BUTTON_RIGHT, false, 3, 4);
    Button(SDL_BUTTON_MIDDLE, true, 3, 4);
    Button(SDL_BUTTON_MIDDLE, false, 3, 4);
    EXPECT_EQ(recorder->calls, (Calls{"press 100,50 1", "move -20,-5", "release -20,-5 1", "press 3,4 -1",
                                      "release 3,4 -1", "press 3,4 3", "release 3,4 3"}));
}

TEST_F(WindowInput, WheelMessagesNeverReachTheListeners)
{
    // The upper half of wParam holds the wheel distance, and 120 is one notch.
    input->HandleWindowMessage(WM_MOUSEWHEEL, MakeLParam(10, 10), WPARAM(120) << 16, kWindow);
    // 0xFFFF in this message is a query whether the window accepts it and not a character, so no
    // OnChar may follow.
    input->HandleWindowMessage(WM_UNICHAR, 0, 0xFFFF, kWindow);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(WindowInput, TouchArrivesOnceAndMouseMadeFromTouchIsDroppedInTouchMode)
{
    devices->touch = true;
    // Touch points come in hundredths of a pixel on the screen, not in the window. A raw x of
    // 23000 is 230 on the screen, and less the origin of 200 it is 30 in the window.
    devices->origin = {200, 100};
    Make();
    EXPECT_TRUE(input->HasMouse()) << "a touch screen must not take the mouse away";
    input->SetTouchMode(3);
    // The key 5 is the touch handle that the message carries in lParam; the 1 in wParam is the
    // number of points.
    devices->touches[5] = {{(200 + 30) * 100, (100 + 40) * 100, 9, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY}};
    input->HandleWindowMessage(WM_TOUCH, 5, 1, kWindow);
    // In touch mode this must add no call, or the finger would be seen as pressing twice.
    Button(SDL_BUTTON_LEFT, true, 30, 40, SDL_TOUCH_MOUSEID); // the copy SDL makes of the finger
    devices->touches[6] = {{(200 + 30) * 100, (100 + 40) * 100, 9, TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY}};
    input->HandleWindowMessage(WM_TOUCH, 6, 1, kWindow);
    input->HandleWindowMessage(WM_TOUCH, 99, 1, kWindow); // unknown handle: nothing
    // The primary finger also acts as the pointer, so each touch call is preceded by a press or
    // release at the same place.
    EXPECT_EQ(recorder->calls, (Calls{"press 30,40 1", "begin 9 30,40 p", "release 30,40 1", "end 9 30,40"}));
    // Each handle that was read is closed once; the unknown 99 is not closed.
    EXPECT_EQ(devices->closed, (std::vector<LPARAM>{5, 6}));
}

TEST_F(WindowInput, ARealMouseKeepsWorkingBesideATouchScreen)
{
    devices->touch = true;
    Make();
    // Here touch mode is never set, so the touch screen alone must not cause mouse messages to be
    // dropped.
    Button(SDL_BUTTON_LEFT, true, 10, 10);
    EXPECT_EQ(recorder->calls, (Calls{"press 10,10 1"}));
}

TEST_F(WindowInput, PointerInsideFollowsTheWindowUnderThePointer)
{
    devices->under = kWindow;
    input->Poll();
    // The second poll finds the pointer where it was and reports nothing; only a change of state
    // makes a call.
    input->Poll();
    devices->under = 0;
    input->Poll();
    EXPECT_EQ(recorder->calls, (Calls{"entered", "left"}));

    devices->client = {640, 480};
    // The right edge is not part of the client area: with a width of 640, 639.9 is inside and 640
    // is outside.
    EXPECT_TRUE(input->IsPointInside(639.9f, 0));
    EXPECT_FALSE(input->IsPointInside(640, 10));
    EXPECT_FALSE(input->IsPointInside(-1, 10));
    input->SetCursorPosition(12.7f, 30.2f);
    ASSERT_EQ(devices->warps.size(), 1u);
    // The fraction is cut off and not rounded, so 12.7 becomes 12.
    EXPECT_EQ(devices->warps[0].x, 12);
    EXPECT_EQ(devices->warps[0].window, kWindow);
}
