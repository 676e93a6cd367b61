/*
 * Feeds hand-built SDL events to SdlEventTranslator and compares the Windows-style messages that
 * come out. Helpers build key and window events for window 7, collect the messages of one event,
 * and compare them with a table of expected ones. The translator remembers things between events,
 * such as held modifiers, the last Alt shortcut and fingers that are down. Tests that depend on
 * this send several events to one translator in the order a user would cause them, while table
 * cases start with a new one. Touch goes a step further: the message carries a handle, through
 * which the touch points are fetched and later released.
 */
#include "platform/SdlEventTranslator.h"

#include <gtest/gtest.h>

using namespace Nimbo::Platform;
using namespace Nimbo::Win;

namespace {

// The scancode is looked up from the symbol, so key and place agree as on one ordinary layout. A
// test about other layouts has to overwrite it afterwards.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.windowID = 7;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
}

// What a and b mean depends on the event: a position for a move, a width and height for a size
// change, and nothing for the others used here.
SDL_Event Window(Uint8 event, int a = 0, int b = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 7;
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// Starts with an empty list, so the result holds this event's messages alone. The translator is
// passed by reference and keeps its state for the next call.
std::vector<WindowMessage> Translate(SdlEventTranslator& t, const SDL_Event& e)
{
    std::vector<WindowMessage> out;
    t.Translate(e, out);
    return out;
}

// Leaves out lParam, so tests that care about positions, repeat flags or touch handles check it
// themselves.
struct Expected
{
    UINT message;
    WPARAM wParam;
};

// Order matters as well as content. The size is asserted first because that stops the helper
// before the loop could index past the end of got; the calling test still goes on to its next
// case.
void ExpectMessages(const std::vector<WindowMessage>& got, const std::vector<Expected>& want, const char* label)
{
    ASSERT_EQ(got.size(), want.size()) << label;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << label << " #" << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << label << " #" << i;
        EXPECT_EQ(got[i].window, 7u) << label << " #" << i;
    }
}

} // namespace

TEST(SdlEventTranslator, KeysBecomeVirtualKeysAndTheEditFieldsControlCharacters)
{
    struct Case
    {
        const char* label;
        SDL_Keycode sym;
        Uint16 mod;
        // Control with a letter types the letter's code minus 64: 'C' is 67 and gives 3, 'V' is 86
        // and gives 22. Alt alone turns the pair into system messages, while Control and Alt
        // together count as AltGr and give a plain key-down without a character.
        std::vector<Expected> want;
    } cases[] = {
        {"letter", SDLK_a, KMOD_NONE, {{WM_KEYDOWN, 'A'}}},
        {"digit", SDLK_7, KMOD_NONE, {{WM_KEYDOWN, '7'}}},
        {"F5", SDLK_F5, KMOD_NONE, {{WM_KEYDOWN, VK_F1 + 4}}},
        {"left shift is the generic shift", SDLK_LSHIFT, KMOD_LSHIFT, {{WM_KEYDOWN, VK_SHIFT}}},
        {"right control is the generic control", SDLK_RCTRL, KMOD_RCTRL, {{WM_KEYDOWN, VK_CONTROL}}},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}},
        {"enter", SDLK_RETURN, KMOD_NONE, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"escape", SDLK_ESCAPE, KMOD_NONE, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}}},
        {"Ctrl+C copies", SDLK_c, KMOD_LCTRL, {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
        {"Ctrl+V pastes", SDLK_v, KMOD_LCTRL, {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}}},
        {"Ctrl+X cuts", SDLK_x, KMOD_RCTRL, {{WM_KEYDOWN, 'X'}, {WM_CHAR, 24}}},
        {"Ctrl+Z undoes", SDLK_z, KMOD_LCTRL, {{WM_KEYDOWN, 'Z'}, {WM_CHAR, 26}}},
        {"Alt+Enter is a system key", SDLK_RETURN, KMOD_LALT, {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
        {"Alt+R", SDLK_r, KMOD_LALT, {{WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'r'}}},
        {"AltGr is no system key", SDLK_q, KMOD_RALT | KMOD_LCTRL, {{WM_KEYDOWN, 'Q'}}},
        {"Ctrl+Alt+Backspace edits no text", SDLK_BACKSPACE, KMOD_LALT | KMOD_LCTRL, {{WM_KEYDOWN, VK_BACK}}},
        {"F10 is a system key", SDLK_F10, KMOD_NONE, {{WM_SYSKEYDOWN, VK_F10}}},
        {"unknown key", SDLK_AUDIOPLAY, KMOD_NONE, {}},
    };
    for (const auto& c : cases) {
        // A new translator per case, so a modifier or shortcut from the row before cannot change
        // the result.
        SdlEventTranslator t;
        ExpectMessages(Translate(t, Key(SDL_KEYDOWN, c.sym, c.mod)), c.want, c.label);
    }
}

// As Windows reports them: the keypad's second meanings while Num Lock is off, and the place of a letter or digit
// where the layout's symbol is none of them.
TEST(SdlEventTranslator, KeypadAndOtherLayoutsGiveTheCodesWindowsGives)
{
    // The Russian rows have symbols outside Latin letters and digits, so the code comes from the
    // key's place: 0x44B sits where S is, and 0x43C where V is. The French row does the same for a
    // digit, as the unshifted key gives "&". A key with neither a known symbol nor a known place
    // gives no message.
    const struct
    {
        const char* label;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        std::vector<Expected> want;
    } cases[] = {
        {"keypad 7 with Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, {{WM_KEYDOWN, VK_NUMPAD0 + 7}}},
        {"keypad 7 without", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, {{WM_KEYDOWN, VK_HOME}}},
        {"keypad 1 without", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, {{WM_KEYDOWN, VK_END}}},
        {"keypad 4 without", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, {{WM_KEYDOWN, VK_LEFT}}},
        {"keypad 0 without", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, {{WM_KEYDOWN, VK_INSERT}}},
        {"keypad point without", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {{WM_KEYDOWN, VK_DELETE}}},
        {"keypad point with", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {{WM_KEYDOWN, VK_DECIMAL}}},
        {"Russian S key", 0x44B, SDL_SCANCODE_S, KMOD_NONE, {{WM_KEYDOWN, 'S'}}},
        {"Russian Ctrl+V", 0x43C, SDL_SCANCODE_V, KMOD_LCTRL, {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}}},
        {"French 1 key", SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, {{WM_KEYDOWN, '1'}}},
        {"unknown key", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, {}},
    };
    for (const auto& c : cases) {
        SdlEventTranslator t;
        SDL_Event e = Key(SDL_KEYDOWN, c.sym, c.mod);
        // Replaces the scancode that Key looked up from the symbol; for these layouts the two must
        // differ, or the fallback to the place would not be tested.
        e.key.keysym.scancode = c.scancode;
        ExpectMessages(Translate(t, e), c.want, c.label);
    }
}

TEST(SdlEventTranslator, KeyParametersCarryAltRepeatAndRelease)
{
    SdlEventTranslator t;
    auto down = Translate(t, Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(down[0].wParam, WPARAM(VK_MENU));
    // Pressing Alt itself is already a system key and carries the Alt bit.
    EXPECT_NE(down[0].lParam & KF_ALTDOWN_BIT, 0);

    // No first press of this key was sent, so the "was down" bit has to come from SDL's repeat
    // field and not from a remembered press. Alt was not released either, yet the result is a
    // plain WM_KEYDOWN, because this event's own modifiers say that Alt is up.
    auto repeat = Translate(t, Key(SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, 1));
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].message, WM_KEYDOWN);
    EXPECT_NE(repeat[0].lParam & (LPARAM(1) << 30), 0) << "a repeat says the key was down";

    auto up = Translate(t, Key(SDL_KEYUP, SDLK_LEFT));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].message, WM_KEYUP);
    // Bit 31 marks the key as being released.
    EXPECT_NE(up[0].lParam & (LPARAM(1) << 31), 0);
}

TEST(SdlEventTranslator, TextBecomesOneCharacterPerCodePoint)
{
    SdlEventTranslator t;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 7;
    // "a", "é", "€", a character outside 16 bits (dropped), and a stray continuation byte (replaced).
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80", sizeof e.text.text);
    // Worked through: C3 A9 gives (3 << 6) + 0x29 = 0xE9, and E2 82 AC gives (2 << 12) + (2 << 6)
    // + 0x2C = 0x20AC. The four bytes from F0 give no message at all, not a replacement character,
    // so five pieces of text end as four messages.
    ExpectMessages(Translate(t, e), {{WM_CHAR, 'a'}, {WM_CHAR, 0xE9}, {WM_CHAR, 0x20AC}, {WM_CHAR, 0xFFFD}}, "text");
}

// Linux reports AltGr as right Alt without Control: what it types arrives as text and is typed text. Only the echo
// of an Alt shortcut's own letter, already sent as a system character, is dropped.
TEST(SdlEventTranslator, TextTypedWhileAltIsHeldIsTypedUnlessItEchoesTheShortcut)
{
    // The Shift row has the key r but the text "R", so the echo must be recognised regardless of
    // case. In the AltGr rows the text differs from the key's own letter or digit, which is what
    // marks it as typed.
    const struct
    {
        const char* label;
        SDL_Keycode alt;
        Uint16 mod;
        SDL_Keycode key;
        const char* text;
        // Messages expected from the text event alone; those of the two key presses before it are
        // not compared.
        std::vector<Expected> fromText;
    } cases[] = {
        {"Alt+R echo", SDLK_LALT, KMOD_LALT, SDLK_r, "r", {}},
        {"Alt+Shift+R echo", SDLK_LALT, KMOD_LALT | KMOD_LSHIFT, SDLK_r, "R", {}},
        {"German AltGr+Q", SDLK_RALT, KMOD_RALT, SDLK_q, "@", {{WM_CHAR, '@'}}},
        {"German AltGr+E", SDLK_RALT, KMOD_RALT, SDLK_e, "\xE2\x82\xAC", {{WM_CHAR, 0x20AC}}},
        {"German AltGr+7", SDLK_RALT, KMOD_RALT, SDLK_7, "{", {{WM_CHAR, '{'}}},
        {"Polish AltGr+A", SDLK_RALT, KMOD_RALT, SDLK_a, "\xC4\x85", {{WM_CHAR, 0x105}}},
        {"Polish AltGr+L", SDLK_RALT, KMOD_RALT, SDLK_l, "\xC5\x82", {{WM_CHAR, 0x142}}},
        {"French AltGr+0", SDLK_RALT, KMOD_RALT, SDLK_0, "@", {{WM_CHAR, '@'}}},
    };
    for (const auto& c : cases) {
        SdlEventTranslator t;
        // SDL's text event carries no modifiers, so the translator can judge the text only by the
        // key events before it. Both presses must therefore go to the same translator, ahead of
        // the text.
        Translate(t, Key(SDL_KEYDOWN, c.alt, c.mod));
        Translate(t, Key(SDL_KEYDOWN, c.key, c.mod));
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = 7;
        SDL_strlcpy(e.text.text, c.text, sizeof e.text.text);
        ExpectMessages(Translate(t, e), c.fromText, c.label);
    }
}

// Windows types no character while Control alone is held; the X server still hands over Ctrl+1 as "1" (and a
// Russian Ctrl+V as its letter), which must not reach an edit field.
TEST(SdlEventTranslator, TextTypedWhileControlAloneIsHeldIsDropped)
{
    // The Control and Alt row keeps its character because the two together stand for AltGr, which
    // types.
    const struct
    {
        const char* label;
        Uint16 mod;
        const char* text;
        std::vector<Expected> fromText;
    } cases[] = {
        {"Ctrl+1", KMOD_LCTRL, "1", {}},
        {"Ctrl+Russian V", KMOD_RCTRL, "\xD0\xBC", {}},
        {"Ctrl+Alt (AltGr) still types", KMOD_LCTRL | KMOD_LALT, "@", {{WM_CHAR, '@'}}},
        {"no modifier types", KMOD_NONE, "1", {{WM_CHAR, '1'}}},
    };
    for (const auto& c : cases) {
        SdlEventTranslator t;
        // The same key is pressed in every row, the Russian one included: what decides here is the
        // modifier state, not which key it was.
        Translate(t, Key(SDL_KEYDOWN, SDLK_1, c.mod));
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = 7;
        SDL_strlcpy(e.text.text, c.text, sizeof e.text.text);
        ExpectMessages(Translate(t, e), c.fromText, c.label);
    }
    // Once Control is let go, text is typed again.
    SdlEventTranslator t;
    Translate(t, Key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL));
    // The release reports no modifiers, which ends the dropping of text; without this event the
    // "x" below would be lost.
    Translate(t, Key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE));
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 7;
    SDL_strlcpy(e.text.text, "x", sizeof e.text.text);
    ExpectMessages(Translate(t, e), {{WM_CHAR, 'x'}}, "after Control");
}

TEST(SdlEventTranslator, MousePositionsStaySignedOutsideTheWindow)
{
    SdlEventTranslator t;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = 7;
    // Each coordinate travels in 16 bits of lParam, where -12 is 0xFFF4. Read back without its
    // sign it would become 65524, far to the right of the window instead of just left of it.
    e.motion.x = -12;
    e.motion.y = -3;
    // Buttons held during the motion must appear in wParam, as checked below with MK_LBUTTON.
    e.motion.state = SDL_BUTTON_LMASK;
    auto move = Translate(t, e);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GetXParam(move[0].lParam), -12);
    EXPECT_EQ(GetYParam(move[0].lParam), -3);
    EXPECT_NE(move[0].wParam & MK_LBUTTON, 0u);
    // A real mouse carries no touch mark; the end of this test sends the same event marked as
    // touch.
    EXPECT_EQ(move[0].extraInfo, 0u);

    // SDL reports a press or release plus a button number, while Windows has a separate message
    // for each pair, so all six pairs are listed.
    struct Case
    {
        Uint32 type;
        Uint8 button;
        UINT message;
    } buttons[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, WM_LBUTTONDOWN},   {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, WM_LBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, WM_RBUTTONDOWN},  {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, WM_RBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, WM_MBUTTONUP},
    };
    for (const auto& c : buttons) {
        SDL_Event b{};
        b.type = c.type;
        b.button.windowID = 7;
        b.button.button = c.button;
        b.button.x = 1030;
        b.button.y = -40;
        b.button.clicks = 2; // no double-click messages: the window asks for none
        auto out = Translate(t, b);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(GetXParam(out[0].lParam), 1030);
        EXPECT_EQ(GetYParam(out[0].lParam), -40);
    }

    // Mouse events SDL made from touch carry the system's touch mark.
    e.motion.which = SDL_TOUCH_MOUSEID;
    // Only the source of the event has changed since the first motion, so the mark must come from
    // that field.
    EXPECT_EQ(Translate(t, e)[0].extraInfo, MOUSE_FROM_TOUCH_SIGNATURE);
}

// The same before video has run and once it has been shut down again (the pointer's place on the screen is then
// no longer asked of the display).
TEST(SdlEventTranslator, WheelStepsAreSignedMultiplesOfTheWheelDelta)
{
    // The first pass takes video as it finds it; the second starts it and shuts it down before
    // translating.
    for (bool videoWentDown : {false, true}) {
        const char* when = videoWentDown ? "after video went down" : "as video stands";
        if (videoWentDown) {
            // SDL counts the users of a subsystem. If video were already held, the quit below
            // would only lower that count and leave it running, so the pass would not test what it
            // says.
            if (SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                continue; // held by someone else, or no display to start
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        SdlEventTranslator t;
        for (int steps : {1, -2}) {
            SDL_Event e{};
            e.type = SDL_MOUSEWHEEL;
            e.wheel.windowID = 7;
            e.wheel.y = steps;
            auto out = Translate(t, e);
            ASSERT_EQ(out.size(), 1u) << when;
            EXPECT_EQ(out[0].message, WM_MOUSEWHEEL) << when;
            // The steps sit in the high word as a signed 16-bit number, and the cast brings the
            // sign back: with Windows' delta of 120, -2 steps are -240, stored as 0xFF10.
            EXPECT_EQ(static_cast<std::int16_t>(HiWord(out[0].wParam)), steps * WHEEL_DELTA) << when;
        }
    }
}

TEST(SdlEventTranslator, WindowEventsBecomeWindowMessages)
{
    struct Case
    {
        const char* label;
        SDL_Event event;
        std::vector<Expected> want;
    } cases[] = {
        {"moved", Window(SDL_WINDOWEVENT_MOVED, 40, 50), {{WM_MOVE, 0}}},
        {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768), {{WM_SIZE, SIZE_RESTORED}}},
        {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), {{WM_SIZE, SIZE_MINIMIZED}}},
        {"restored", Window(SDL_WINDOWEVENT_RESTORED), {{WM_SIZE, SIZE_RESTORED}}},
        {"close", Window(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0}}},
        {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATEAPP, 1}}},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATEAPP, 0}, {WM_KILLFOCUS, 0}}},
        {"entering", Window(SDL_WINDOWEVENT_ENTER), {}},
    };
    for (const auto& c : cases) {
        SdlEventTranslator t;
        auto out = Translate(t, c.event);
        ExpectMessages(out, c.want, c.label);
    }
    SdlEventTranslator t;
    // The table compares no lParam, so the position is checked here, with a negative x for a
    // window partly off the left edge of the screen.
    auto moved = Translate(t, Window(SDL_WINDOWEVENT_MOVED, -8, 50));
    EXPECT_EQ(GetXParam(moved[0].lParam), -8);
    EXPECT_EQ(GetYParam(moved[0].lParam), 50);
}

TEST(SdlEventTranslator, TouchesArriveAsTouchRecordsInScreenHundredths)
{
    // Stands in for asking the real window where it is: a rectangle 1024 wide (1124 - 100) and 768
    // high (968 - 200), placed away from the screen's origin so that a forgotten offset would
    // show.
    SdlEventTranslator t([](WindowId) { return WinRect{100, 200, 1124, 968}; });
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.windowID = 7;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    // The order matters: finger 11 goes down first and is the primary one, 12 joins it, then 11
    // lifts while 12 stays down for the moves at the end. Finger 99 never went down.
    auto first = Translate(t, finger(SDL_FINGERDOWN, 11, 0.5f, 0.25f));
    auto second = Translate(t, finger(SDL_FINGERDOWN, 12, 0.0f, 0.0f));
    auto lift = Translate(t, finger(SDL_FINGERUP, 11, 0.5f, 0.25f));
    auto stray = Translate(t, finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(lift.size(), 1u);
    EXPECT_TRUE(stray.empty()) << "a finger never seen going down is ignored";
    EXPECT_EQ(first[0].message, WM_TOUCH);
    // The low word of wParam is the number of points, one for each message here.
    EXPECT_EQ(LoWord(first[0].wParam), 1);

    std::vector<TouchInput> points;
    // lParam is a handle, not a position; the points stay with the translator until they are
    // fetched through it. Three later events have been translated by now, and the first handle
    // must still work.
    ASSERT_TRUE(t.GetTouchInput(first[0].lParam, points));
    ASSERT_EQ(points.size(), 1u);
    // Half of 1024 is 512, plus the left edge 100 makes 612 pixels, or 61200 hundredths. For y, a
    // quarter of 768 is 192, plus 200 makes 392, or 39200.
    EXPECT_EQ(points[0].x, (100 + 512) * 100);
    EXPECT_EQ(points[0].y, (200 + 192) * 100);
    EXPECT_EQ(points[0].flags, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY);

    ASSERT_TRUE(t.GetTouchInput(second[0].lParam, points));
    EXPECT_EQ(points[0].flags, TOUCHEVENTF_DOWN) << "the second finger is not the primary one";
    const auto secondId = points[0].id;
    ASSERT_TRUE(t.GetTouchInput(lift[0].lParam, points));
    // The primary mark stays with a finger until it lifts, even after others have joined.
    EXPECT_EQ(points[0].flags, TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY);
    EXPECT_NE(points[0].id, secondId);

    t.CloseTouchInput(first[0].lParam);
    // A closed handle no longer gives any points, so a caller must read them before closing it.
    EXPECT_FALSE(t.GetTouchInput(first[0].lParam, points));
    // Handles nobody closes do not pile up.
    for (int i = 0; i < 500; ++i)
        Translate(t, finger(SDL_FINGERMOTION, 12, 0.1f, 0.1f));
    // Finger 12 is still down, so its 500 moves are real touches whose handles nobody closes. The
    // translator has to let some of them go to stay within 64, so a handle is not good for ever
    // even if it was never closed.
    EXPECT_LE(t.OpenTouchHandles(), 64u);
}
