/*
 * Pins down the life of a request: waiting out a delay, being active, triggering and rearming by a
 * period, and ending as completed or cancelled. RecordingRequest logs its hooks and the fixture's
 * Bind() logs the callbacks, both into one list, so the tests can check the order between them as
 * well as the state each one saw. Take() empties that list, and an expectation therefore covers
 * just what happened since the last Take(). The later tests add the visible form of a request,
 * whose showing and hiding are woven into the same order.
 */
#include "Common/RequestSource.h"
#include "Common/VisualRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Writes down every hook and every callback, in the order they run, with the state each one sees.
class RecordingRequest : public TVisualRequest
{
public:
    explicit RecordingRequest(Events& events_) : events(events_) {}
    // Cancel() is called from this destructor's body because the object is still a
    // RecordingRequest here, so OnCancelled() below is the one that runs. From a base class
    // destructor the call would no longer reach it.
    ~RecordingRequest() override
    {
        if (cancelOnDestroy)
            Cancel();
    }

    // Held by reference, so the list must outlive the request. The fixture owns it, and the
    // requests are locals of the tests.
    Events& events;
    bool cancelOnDestroy = false;

protected:
    // The number after "@" is the state at the moment of the call: 1 active, 2 triggered, 3
    // cancelled, 4 completed. It shows that a state is changed before its hook runs.
    void Note(const char* what) { events.push_back(std::string(what) + "@" + std::to_string(GetState())); }
    void OnActivated() override { Note("hook:activated"); }
    void OnTriggered() override { Note("hook:triggered"); }
    void OnRearmed() override { Note("hook:rearmed"); }
    void OnCompleted() override { Note("hook:completed"); }
    void OnCancelled() override { Note("hook:cancelled"); }
    void OnTick(float) override { Note("hook:tick"); }
    void OnShown() override { Note("hook:shown"); }
    void OnHidden() override { Note("hook:hidden"); }
};

class TRequestTest : public testing::Test
{
protected:
    // The request is handed its own shared pointer, from which its callbacks later get their
    // argument. With `bind` false the callbacks stay empty and only the hooks write to the list.
    std::shared_ptr<RecordingRequest> Make(float delay, bool bind = true)
    {
        auto request = std::make_shared<RecordingRequest>(events);
        EXPECT_TRUE(request->Init(request, {}, {}, nullptr, delay));
        if (bind)
            Bind(*request);
        return request;
    }
    TRequest::Callback Note(const std::string& what)
    {
        return [this, what](const std::shared_ptr<TRequest>& r) {
            ASSERT_TRUE(r);
            events.push_back("cb:" + what + "@" + std::to_string(r->GetState()));
        };
    }
    void Bind(TVisualRequest& r)
    {
        r.SetOnActivated(Note("activated"));
        r.SetOnTriggered(Note("triggered"));
        r.SetOnRearmed(Note("rearmed"));
        r.SetOnCompleted(Note("completed"));
        r.SetOnCancelled(Note("cancelled"));
        r.SetOnShown(Note("shown"));
        r.SetOnHidden(Note("hidden"));
        // The tick callback has a second parameter, the step, so it cannot come from Note(). It
        // keeps the steps in `ticks`, which Take() does not clear.
        r.SetOnTick([this](const std::shared_ptr<TRequest>& request, float step) {
            ASSERT_TRUE(request);
            ticks.push_back(step);
            events.push_back("cb:tick@" + std::to_string(request->GetState()));
        });
    }
    Events Take()
    {
        Events taken;
        taken.swap(events);
        return taken;
    }

    Events events;
    std::vector<float> ticks;
};

TEST_F(TRequestTest, WithoutDelayItIsActiveAtOnceAndReportsItOnTheFirstUpdateWithoutATick)
{
    // A negative delay is treated as none: -5 is stored as 0 and the request starts out active.
    for (float delay : {0.0f, -5.0f}) {
        auto r = Make(delay);
        EXPECT_EQ(r->GetState(), TRequest::kActive) << delay;
        EXPECT_EQ(r->GetDelay(), 0.0f);
        EXPECT_EQ(r->GetRemainingDelay(), 0.0f);
        EXPECT_EQ(r->GetSpeed(), 1.0f);
        EXPECT_TRUE(Take().empty()) << "Init reports nothing";
        // The first update is spent on reporting the activation. Owners can thus bind their
        // callbacks after Init() and still hear of it.
        r->Update(0.25f);
        EXPECT_EQ(Take(), (Events{"hook:activated@1", "cb:activated@1"}));
        r->Update(0.25f);
        EXPECT_EQ(Take(), (Events{"hook:tick@1", "cb:tick@1"}));
        r->Update(0.25f);
        EXPECT_EQ(Take(), (Events{"hook:tick@1", "cb:tick@1"})) << "activation is reported once";
    }
}

TEST_F(TRequestTest, TheDelayCountsDownInScaledStepsAndTheActivatingUpdateDoesNotTick)
{
    auto r = Make(1.0f);
    r->SetSpeed(2.0f);
    EXPECT_EQ(r->GetState(), TRequest::kPending);
    EXPECT_EQ(r->GetDelay(), 1.0f);
    // At speed 2 a step of 0.3 counts as 0.6, which leaves 1.0 - 0.6 = 0.4 of the delay.
    r->Update(0.3f);
    EXPECT_FLOAT_EQ(r->GetRemainingDelay(), 0.4f);
    EXPECT_EQ(r->GetState(), TRequest::kPending);
    EXPECT_TRUE(Take().empty()) << "a pending request does not tick";
    r->Update(0.3f);
    EXPECT_EQ(r->GetRemainingDelay(), 0.0f) << "-0.2 reads as 0";
    EXPECT_EQ(Take(), (Events{"hook:activated@1", "cb:activated@1"}));
    r->Update(0.3f);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_FLOAT_EQ(ticks[0], 0.6f) << "the tick gets the scaled step";
}

TEST_F(TRequestTest, APeriodTriggersAfterItsTicksAndWaitsForRearm)
{
    auto r = Make(0.0f);
    // The period is set before the activating update, yet that update takes nothing from it. The
    // three after it leave 2.0 - 1.5 = 0.5.
    r->SetPeriod(2.0f);
    r->Update(0.5f); // activation
    Take();
    for (int i = 0; i < 3; ++i)
        r->Update(0.5f);
    EXPECT_EQ(r->GetState(), TRequest::kActive);
    EXPECT_FLOAT_EQ(r->GetRemainingPeriod(), 0.5f);
    Take();
    r->Update(0.5f);
    // The tick comes first and still sees the active state; only then does the used-up period move
    // the request to triggered.
    EXPECT_EQ(Take(), (Events{"hook:tick@1", "cb:tick@1", "hook:triggered@2", "cb:triggered@2"}));
    EXPECT_EQ(r->GetTriggerCount(), 1);
    EXPECT_EQ(r->GetRemainingPeriod(), 0.0f);
    r->Update(0.5f);
    // Even a step longer than the whole period changes nothing while the request waits for
    // Rearm().
    r->Update(5.0f);
    EXPECT_TRUE(Take().empty()) << "a triggered request neither ticks nor counts";
    r->Rearm();
    EXPECT_EQ(Take(), (Events{"hook:rearmed@1", "cb:rearmed@1"}));
    EXPECT_EQ(r->GetState(), TRequest::kActive);
    EXPECT_EQ(r->GetRemainingPeriod(), 2.0f);

    // An overshoot is not carried: rearming starts the full period again.
    r->Update(3.0f);
    // The step of 3.0 runs 1.0 past the period but triggers once, and the extra 1.0 does not
    // shorten the next round.
    EXPECT_EQ(r->GetState(), TRequest::kTriggered);
    EXPECT_EQ(r->GetTriggerCount(), 2);
    r->Rearm();
    EXPECT_EQ(r->GetRemainingPeriod(), 2.0f);
}

TEST_F(TRequestTest, PeriodSettersClampNegativeValuesAndAddToBoth)
{
    auto r = Make(0.0f);
    r->SetPeriod(-3.0f);
    EXPECT_EQ(r->GetPeriod(), 0.0f);
    EXPECT_EQ(r->GetRemainingPeriod(), 0.0f);
    r->SetPeriod(2.0f);
    r->Update(0.1f); // activation
    r->Update(0.5f);
    // After the activation, the step of 0.5 has left 1.5 of 2.0. Adding 1.0 raises the period to
    // 3.0 and the remainder to 2.5; the -4.0 counts as 0 and changes neither.
    r->AddPeriod(1.0f);
    r->AddPeriod(-4.0f);
    EXPECT_EQ(r->GetPeriod(), 3.0f);
    EXPECT_FLOAT_EQ(r->GetRemainingPeriod(), 2.5f);
    r->SetSpeed(-1.0f);
    EXPECT_EQ(r->GetSpeed(), -1.0f) << "the speed is stored unclamped";
}

TEST_F(TRequestTest, APeriodOfZeroNeverTriggersByItselfButTriggerStillWorks)
{
    auto r = Make(0.0f);
    // The first of these updates activates and the other 99 tick. A period of 0 means no automatic
    // trigger, not one on each update.
    for (int i = 0; i < 100; ++i)
        r->Update(1.0f);
    EXPECT_EQ(r->GetState(), TRequest::kActive);
    EXPECT_EQ(r->GetTriggerCount(), 0);
    r->Trigger();
    EXPECT_EQ(r->GetState(), TRequest::kTriggered);
    EXPECT_EQ(r->GetTriggerCount(), 1);
}

// Operations outside their states change nothing and report nothing.
TEST_F(TRequestTest, OperationsOutsideTheirStatesDoNothing)
{
    struct Case
    {
        const char* what;
        float delay;
        // Plain function pointers suffice, as the lambdas in the table capture nothing. `prepare`
        // brings the request into the state where `act` must have no effect.
        void (*prepare)(TRequest&);
        void (*act)(TRequest&);
        int32_t state;
    } cases[] = {
        {"rearm while active", 0.0f, [](TRequest&) {}, [](TRequest& r) { r.Rearm(); }, TRequest::kActive},
        {"trigger while pending", 1.0f, [](TRequest&) {}, [](TRequest& r) { r.Trigger(); }, TRequest::kPending},
        {"trigger while triggered", 0.0f, [](TRequest& r) { r.Trigger(); }, [](TRequest& r) { r.Trigger(); },
         TRequest::kTriggered},
        {"second complete", 0.0f, [](TRequest& r) { r.Complete(); }, [](TRequest& r) { r.Complete(); },
         TRequest::kCompleted},
        {"cancel after complete", 0.0f, [](TRequest& r) { r.Complete(); }, [](TRequest& r) { r.Cancel(); },
         TRequest::kCompleted},
        {"second cancel", 1.0f, [](TRequest& r) { r.Cancel(); }, [](TRequest& r) { r.Cancel(); }, TRequest::kCancelled},
        {"update after the end", 0.0f, [](TRequest& r) { r.Cancel(); }, [](TRequest& r) { r.Update(1.0f); },
         TRequest::kCancelled},
    };
    for (const auto& c : cases) {
        auto r = Make(c.delay);
        c.prepare(*r);
        // The count is read after `prepare`, which may itself have triggered once, and Take() then
        // drops the events it caused. What remains is the work of `act` alone.
        const int32_t count = r->GetTriggerCount();
        Take();
        c.act(*r);
        EXPECT_TRUE(Take().empty()) << c.what;
        EXPECT_EQ(r->GetState(), c.state) << c.what;
        EXPECT_EQ(r->GetTriggerCount(), count) << c.what;
    }
}

TEST_F(TRequestTest, EndingAPendingRequestNeverReportsItsActivation)
{
    auto completed = Make(1.0f);
    completed->Complete();
    EXPECT_EQ(Take(), (Events{"hook:completed@4", "cb:completed@4"}));
    auto cancelled = Make(1.0f);
    cancelled->Cancel();
    EXPECT_EQ(Take(), (Events{"hook:cancelled@3", "cb:cancelled@3"}));
    // Five steps of 1.0 go well past the delay of 1.0, so an activation that was only postponed
    // would show up here.
    for (int i = 0; i < 5; ++i) {
        completed->Update(1.0f);
        cancelled->Update(1.0f);
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(completed->IsFinished());
    EXPECT_TRUE(cancelled->IsFinished());
}

TEST_F(TRequestTest, EmptyCallbacksAreSkippedAndTheHooksStillRun)
{
    auto r = Make(0.0f, false);
    r->SetPeriod(1.0f);
    r->Update(0.1f);
    r->Update(1.0f);
    r->Rearm();
    r->Complete();
    // The hooks come in the same order and with the same states as in a request with callbacks
    // bound.
    EXPECT_EQ(Take(),
              (Events{"hook:activated@1", "hook:tick@1", "hook:triggered@2", "hook:rearmed@1", "hook:completed@4"}));
    EXPECT_FALSE(r->GetOnTick());
}

// Callbacks see the new state and may change it again; they stay bound and run again on a re-armed request.
TEST_F(TRequestTest, CallbacksMayChangeTheStateAgain)
{
    auto r = Make(0.0f);
    r->SetPeriod(1.0f);
    // This replaces the callback from Bind(). It rearms from inside the trigger report, so the
    // request is active again before Update() returns.
    r->SetOnTriggered([this](const std::shared_ptr<TRequest>& request) {
        events.push_back("cb:triggered@" + std::to_string(request->GetState()));
        request->Rearm();
    });
    r->Update(0.1f);
    r->Update(1.0f);
    r->Update(1.0f);
    EXPECT_EQ(r->GetTriggerCount(), 2);
    EXPECT_EQ(r->GetState(), TRequest::kActive);
    Events expected = {"hook:activated@1", "cb:activated@1"};
    // Each update of 1.0 is one full period and gives the same six entries. The rearm entries
    // follow the trigger ones because the callback logs itself before it calls Rearm().
    for (int i = 0; i < 2; ++i)
        for (const char* e :
             {"hook:tick@1", "cb:tick@1", "hook:triggered@2", "cb:triggered@2", "hook:rearmed@1", "cb:rearmed@1"})
            expected.push_back(e);
    EXPECT_EQ(Take(), expected);

    // A tick that completes the request stops the period from triggering in the same update.
    auto served = Make(0.0f);
    served->SetPeriod(0.5f);
    served->SetOnTick([](const std::shared_ptr<TRequest>& request, float) { request->Complete(); });
    served->Update(0.1f);
    // The step of 1.0 is beyond the period of 0.5, but the state has to be looked at again after
    // the tick: the request is completed by then and must not become triggered.
    served->Update(1.0f);
    EXPECT_EQ(served->GetState(), TRequest::kCompleted);
    EXPECT_EQ(served->GetTriggerCount(), 0);
}

TEST_F(TRequestTest, ACallbackMayBindAnotherInItsPlaceWhileItRuns)
{
    auto r = Make(0.0f);
    auto owner = std::make_shared<int>(0);
    // The lambda still uses `owner` and `this` after it has unbound itself. The request must
    // therefore run a function object that survives the rebinding, such as a copy, or these
    // captures would be gone. The test's own `owner` is what lets the count be read afterwards.
    r->SetOnActivated([this, owner](const std::shared_ptr<TRequest>& request) {
        request->SetOnActivated(nullptr); // destroys the bound function object, and with it this lambda's captures
        *owner += 1;
        events.push_back("first");
    });
    r->Update(0.1f);
    EXPECT_EQ(*owner, 1);
    EXPECT_EQ(Take(), (Events{"hook:activated@1", "first"}));
}

// A request whose self reference does not lock hands nobody an empty request: its hooks run, its callbacks are
// skipped.
TEST_F(TRequestTest, WithoutALockableSelfTheCallbacksAreSkipped)
{
    auto r = std::make_shared<RecordingRequest>(events);
    // Make() is passed over here because it would give the request a working self reference; this
    // one gets an empty one.
    r->Init({}, {}, {}, nullptr, 0.0f);
    Bind(*r);
    r->Update(0.1f);
    r->Complete();
    EXPECT_EQ(Take(), (Events{"hook:activated@1", "hook:completed@4"}));

    // During destruction the self reference has expired.
    {
        // Leaving the block drops the last shared pointer, and the destructor cancels. The
        // callbacks are bound, but weak references have already expired by then, so the hook alone
        // is logged. No activation appears, as the request was never updated.
        auto dying = Make(0.0f);
        dying->cancelOnDestroy = true;
    }
    EXPECT_EQ(Take(), (Events{"hook:cancelled@3"}));
}

TEST_F(TRequestTest, GettersReturnWhatInitStored)
{
    struct Source : TRequestSource
    {
    };
    auto source = std::make_shared<Source>();
    auto r = std::make_shared<TRequest>();
    r->Init(r, {}, source, nullptr, 0.0f);
    EXPECT_EQ(r->GetSource(), source);
    EXPECT_FALSE(r->GetGame());
    EXPECT_FALSE(r->GetItem());
    // This conversion compiles only while TRequest derives publicly from TItemSource, which is the
    // real point of the check.
    std::shared_ptr<TItemSource> asItemSource = r;
    EXPECT_TRUE(asItemSource);
}

TEST_F(TRequestTest, VisualRequestShowsOnActivationUnlessTheCallbackEndedIt)
{
    auto shown = Make(0.0f);
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_FALSE(shown->GetShowOnActivate());
    shown->SetShowOnActivate(true);
    shown->Update(0.1f);
    // Showing comes after the activation callback and not before it, which gives that callback the
    // chance to end the request first.
    EXPECT_EQ(Take(), (Events{"hook:activated@1", "cb:activated@1", "hook:shown@1", "cb:shown@1"}));
    EXPECT_TRUE(shown->IsVisible());

    auto served = Make(0.0f);
    served->SetShowOnActivate(true);
    // The callback completes the request, so it is no longer active when its turn to be shown
    // comes. It stays invisible, and no shown or hidden entry is logged.
    served->SetOnActivated([](const std::shared_ptr<TRequest>& request) { request->Complete(); });
    served->Update(0.1f);
    EXPECT_FALSE(served->IsVisible());
    EXPECT_EQ(Take(), (Events{"hook:activated@1", "hook:completed@4", "cb:completed@4"}));

    // Init clears the flags without a callback.
    shown->Init(shown, {}, {}, nullptr, 0.0f);
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_FALSE(shown->GetShowOnActivate());
    EXPECT_TRUE(Take().empty());
}

TEST_F(TRequestTest, VisualRequestHidesBeforeItsEndIsReported)
{
    struct Case
    {
        const char* what;
        bool hideOnFinish;
        bool visible;
        bool cancel;
        Events expected;
    } cases[] = {
        {"visible, completed",
         true,
         true,
         false,
         {"hook:hidden@4", "cb:hidden@4", "hook:completed@4", "cb:completed@4"}},
        {"visible, cancelled",
         true,
         true,
         true,
         {"hook:hidden@3", "cb:hidden@3", "hook:cancelled@3", "cb:cancelled@3"}},
        {"invisible, completed", true, false, false, {"hook:completed@4", "cb:completed@4"}},
        {"not hiding", false, true, false, {"hook:completed@4", "cb:completed@4"}},
    };
    for (const auto& c : cases) {
        auto r = Make(0.0f);
        EXPECT_FALSE(r->GetHideOnFinish()) << "off until set";
        r->SetHideOnFinish(c.hideOnFinish);
        // Making the request visible logs entries of its own, which the next Take() throws away so
        // that the table lists only what the end causes.
        r->SetVisible(c.visible);
        Take();
        if (c.cancel)
            r->Cancel();
        else
            r->Complete();
        // The hidden entries already carry the final state, 4 or 3, so the state changes first,
        // then the hiding is reported, then the end.
        EXPECT_EQ(Take(), c.expected) << c.what;
        EXPECT_EQ(r->IsVisible(), c.visible && !c.hideOnFinish) << c.what;
    }
}

TEST_F(TRequestTest, SetVisibleReportsOnlyChanges)
{
    auto r = Make(0.0f);
    r->SetVisible(true);
    r->SetVisible(true);
    r->SetVisible(false);
    r->SetVisible(false);
    // Four calls make two changes. Visibility does not wait for an update, and since none runs
    // here the activation is not reported either.
    EXPECT_EQ(Take(), (Events{"hook:shown@1", "cb:shown@1", "hook:hidden@1", "cb:hidden@1"}));
}

} // namespace
