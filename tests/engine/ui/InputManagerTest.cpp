/*
 * Feeds keys, mouse buttons, touches and suspension into an input manager and checks which events
 * come out at its listeners. A recording listener turns each callback into a short string and
 * appends it to a list owned by the fixture. Tests compare that whole list, so a wrong order, a
 * duplicate or an extra event fails as surely as a missing one. Several listeners can share the
 * list, told apart by a name prefix, which the last test uses to follow changes made to the
 * listener list during a call.
 */
#include "engine/ui/InputManager.h"
#include "engine/ui/InputListenerInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Drops the fractions so that the expected strings stay short: 10.0 and 20.0 give "10,20".
std::string P(float x, float y)
{
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
}

// Holds a bare pointer to the call list, so the list has to outlive every listener writing to it.
class RecordingListener : public Nimbo::InputListenerInterface
{
public:
    RecordingListener(std::string name, Calls* calls) : m_name(std::move(name)), m_calls(calls) {}

    void OnKeyDown(int code) override { Note("down " + std::to_string(code)); }
    void OnKeyUp(int code) override { Note("up " + std::to_string(code)); }
    void OnChar(char16_t c) override { Note("char " + std::to_string(int(c))); }
    void OnPointerPress(float x, float y, int code) override { Note("press " + P(x, y) + " " + std::to_string(code)); }
    void OnPointerRelease(float x, float y, int code) override
    {
        Note("release " + P(x, y) + " " + std::to_string(code));
    }
    void OnPointerMove(float x, float y) override { Note("move " + P(x, y)); }
    void OnPointerEnteredWindow() override { Note("entered"); }
    void OnPointerLeftWindow() override { Note("left"); }
    void OnTouchBegin(int id, float x, float y, bool p) override { Touch("begin", id, x, y, p); }
    void OnTouchEnd(int id, float x, float y, bool p) override { Touch("end", id, x, y, p); }
    void OnTouchMove(int id, float x, float y, bool p) override { Touch("tmove", id, x, y, p); }
    void OnTouchCancel(int id, float x, float y, bool p) override { Touch("cancel", id, x, y, p); }

    // Runs inside the key-down callback, which lets a test change the manager's listeners in the
    // middle of a delivery.
    std::function<void()> onKeyDown;

private:
    void Note(const std::string& what)
    {
        m_calls->push_back(m_name.empty() ? what : m_name + ":" + what);
        // Tests the text without the name prefix, so the hook fires for named listeners too. The
        // call is recorded first, so the entry is there whatever the hook does.
        if (what.rfind("down", 0) == 0 && onKeyDown)
            onKeyDown();
    }
    void Touch(const char* what, int id, float x, float y, bool primary)
    {
        // The trailing " p" marks the primary touch.
        Note(std::string(what) + " " + std::to_string(id) + " " + P(x, y) + (primary ? " p" : ""));
    }

    std::string m_name;
    Calls* m_calls;
};

struct Input : ::testing::Test
{
    Calls calls;
    std::shared_ptr<Nimbo::InputManager> input = std::make_shared<Nimbo::InputManager>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>("", &calls);

    void SetUp() override
    {
        input->Init(input, true, true, false, true);
        input->AddListener(listener);
    }
};

} // namespace

TEST_F(Input, KeysReachListenersOnceAndCodesOutsideTheTableAreIgnored)
{
    input->OnKeyDown(65);
    input->OnKeyDown(65); // auto-repeat
    EXPECT_TRUE(input->IsKeyDown(65));
    input->OnKeyUp(65);
    input->OnKeyUp(65);
    // Cutting these codes to fewer bits would turn them into valid ones: 256 would become 0 in 8
    // bits, and so would 0x10000 and -65536 in 16.
    for (int bad : {-1, 256, 0x10000, -65536}) {
        input->OnKeyDown(bad);
        input->OnKeyUp(bad);
        EXPECT_FALSE(input->IsKeyDown(bad));
    }
    input->OnChar(u'é');
    EXPECT_EQ(calls, (Calls{"down 65", "up 65", "char 233"}));
    EXPECT_EQ(listener->GetInputManager(), input.get());
}

TEST_F(Input, ModifierQueriesReadTheirKeys)
{
    input->OnKeyDown(16);
    input->OnKeyDown(18);
    EXPECT_TRUE(input->IsShiftDown());
    EXPECT_FALSE(input->IsControlDown());
    EXPECT_TRUE(input->IsAltDown());
}

TEST_F(Input, ButtonsAreTrackedPerCodeAndRepeatsBecomeMoves)
{
    input->OnMouseDown(10, 20, 1);
    // A second press of a held button reports no press, but the new position still comes through
    // as a move.
    input->OnMouseDown(15, 20, 1); // already held
    input->OnMouseDown(15, 20, -1);
    // Each button owns one bit chosen by the low five bits of its code, so -1 lands on bit 31.
    EXPECT_EQ(input->GetHeldButtons(), (1u << 1) | (1u << 31));
    input->OnMouseUp(16, 21, 1);
    input->OnMouseUp(16, 21, 1); // not held any more
    // Button 3 was never pressed, so there is no release, just the move to the new place.
    input->OnMouseUp(30, 40, 3);
    input->OnMouseMove(30, 40); // same place
    EXPECT_EQ(calls, (Calls{"press 10,20 1", "move 15,20", "press 15,20 -1", "release 16,21 1", "move 30,40"}));
}

TEST_F(Input, ResetSendsKeyUpsInCodeOrderAndCancelsTouchesButForgetsButtons)
{
    // Pressed in descending order, as the touches are, so the ascending order expected below
    // cannot come from the order of arrival.
    input->OnKeyDown(90);
    input->OnKeyDown(17);
    input->OnTouchDown(7, 1, 2, false);
    input->OnTouchDown(3, 5, 6, true);
    input->OnMouseDown(10, 10, 1);
    calls.clear();
    input->ResetState();
    EXPECT_EQ(calls, (Calls{"up 17", "up 90", "cancel 3 5,6 p", "cancel 7 1,2"}));
    EXPECT_EQ(input->GetHeldButtons(), 0u);
    EXPECT_FALSE(input->IsKeyDown(90));
}

// Mode 0 passes touches on as touches. Mode 1 turns the primary touch into mouse button 1 and
// drops the rest. Mode 2 does the same but keeps the others as touches. Mode 3 reports the primary
// both ways, the mouse event first.
TEST_F(Input, TouchModesDecideWhatATouchBecomes)
{
    struct Case
    {
        int mode;
        Calls expected;
    };
    const Case cases[] = {
        {0, {"begin 1 10,20 p", "begin 2 30,40", "tmove 1 11,21 p", "end 1 11,21 p", "end 2 30,40"}},
        {1, {"press 10,20 1", "move 11,21", "release 11,21 1"}},
        {2, {"press 10,20 1", "begin 2 30,40", "move 11,21", "release 11,21 1", "end 2 30,40"}},
        {3,
         {"press 10,20 1", "begin 1 10,20 p", "begin 2 30,40", "move 11,21", "tmove 1 11,21 p", "release 11,21 1",
          "end 1 11,21 p", "end 2 30,40"}},
    };
    for (const Case& c : cases) {
        // Starts each mode from a fresh state; the listener added in SetUp goes on receiving
        // events.
        input->Init(input, true, true, false, true);
        input->SetTouchMode(c.mode);
        calls.clear();
        input->OnTouchDown(1, 10, 20, true);
        input->OnTouchDown(2, 30, 40, false);
        input->OnTouchMove(1, 11, 21, true);
        input->OnTouchUp(1, 11, 21, true);
        input->OnTouchUp(2, 30, 40, false);
        EXPECT_EQ(calls, c.expected) << "mode " << c.mode;
        // Depends on the mode alone here: every finger is already up.
        EXPECT_EQ(input->IsTouchActive(), c.mode != 0);
    }
}

TEST_F(Input, MouseIsDroppedInTouchModesAndALostTouchEndIsCancelled)
{
    input->SetTouchMode(3);
    input->OnMouseDown(1, 1, 1);
    input->OnMouseMove(2, 2);
    input->OnPointerLeftWindow();
    input->OnTouchDown(4, 1, 1, false);
    // A second begin for a touch still down means its end was lost, so the old one is cancelled at
    // its last position before the new one starts.
    input->OnTouchDown(4, 2, 2, false);
    input->OnTouchMove(9, 2, 2, false); // never went down
    EXPECT_EQ(calls, (Calls{"begin 4 1,1", "cancel 4 1,1", "begin 4 2,2"}));
}

TEST_F(Input, SuspensionDropsEventsAndResumePutsThePointerBack)
{
    struct Warping : Nimbo::InputManager
    {
        std::vector<std::string> warps;
        // Records the request instead of moving the real cursor.
        void SetCursorPosition(float x, float y) override { warps.push_back(P(x, y)); }
    };
    auto warping = std::make_shared<Warping>();
    warping->Init(warping, true, true, false, false);
    warping->AddListener(listener);
    warping->OnMouseMove(12, 34);
    warping->SetSuspended(true);
    warping->OnKeyDown(65);
    // Dropped while suspended, so the remembered position stays 12,34, and that is where Resume
    // puts the pointer.
    warping->OnMouseMove(50, 50);
    warping->OnChar(u'a');
    warping->Resume();
    warping->Resume(); // nothing suspended any more
    EXPECT_EQ(calls, (Calls{"move 12,34"}));
    EXPECT_EQ(warping->warps, (std::vector<std::string>{"12,34"}));
}

TEST_F(Input, ListenersMayChangeTheListWhileBeingCalled)
{
    auto second = std::make_shared<RecordingListener>("second", &calls);
    auto added = std::make_shared<RecordingListener>("added", &calls);
    input->AddListener(second);
    // The first listener drops itself and the second adds a third: the current event reaches the old two only.
    std::weak_ptr<RecordingListener> first = listener;
    listener->onKeyDown = [this, first] { input->RemoveListener(first.lock()); };
    bool addedOnce = false;
    second->onKeyDown = [&] {
        if (!addedOnce)
            input->AddListener(added);
        addedOnce = true;
    };
    // Gives up the fixture's reference, so the listener is no longer kept alive from here when it
    // removes itself during the call.
    listener.reset();
    input->OnKeyDown(13);
    input->OnKeyUp(13);
    // The added listener misses the key down that was being delivered when it joined and first
    // hears the key up; the removed one hears nothing after its own key down.
    EXPECT_EQ(calls, (Calls{"down 13", "second:down 13", "second:up 13", "added:up 13"}));
}
