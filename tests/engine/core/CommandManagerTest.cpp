/*
 * Steps command lists by hand and checks what runs, in which step and in what order. A command
 * first uses up its delay, then runs its action or tick in each step until its duration is spent,
 * then runs its completions and leaves the list. Adding and removing during a step are deferred,
 * and callbacks may even destroy the list that is stepping them. Callers can hold a command by
 * shared pointer, so it can outlive its place in the list.
 */
#include "engine/core/CommandManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// What one command did, step by step.
struct Trace
{
    std::vector<float> ticks;
    int actions = 0;
    int completions = 0;
};

// The callbacks keep a reference to the trace, so the trace must outlive every step of the list.
TCommandManager::CommandPtr AddTraced(TCommandManager& list, Trace& trace, float duration, float delay)
{
    auto command = list.AddTicking([&trace](float used) { trace.ticks.push_back(used); }, duration, delay);
    command->AddCompletion([&trace] { ++trace.completions; });
    return command;
}

} // namespace

TEST(TCommandManager, DelayThenDurationTraces)
{
    // Time left over from the delay goes to the duration in the same step. In the first case, step
    // 2 spends 0.1 on the delay and ticks with 0.3, and step 4 ticks with the 0.3 still left
    // rather than the full 0.4. A delay that ends exactly on a frame still gives a tick of 0 in
    // that step.
    struct Case
    {
        const char* name;
        float delay, duration, frame;
        std::vector<std::vector<float>> ticksPerStep; // empty: no tick in that step
        int completionStep;                           // the step (from 1) that runs the completions
    } cases[] = {
        {"delay 0.5, duration 1, frames 0.4", 0.5f, 1.0f, 0.4f, {{}, {0.3f}, {0.4f}, {0.3f}}, 4},
        {"no delay, no duration", 0.0f, 0.0f, 0.25f, {{0.0f}}, 1},
        {"no delay, frames of 0.3", 0.0f, 1.0f, 0.3f, {{0.3f}, {0.3f}, {0.3f}, {0.1f}}, 4},
        {"delay ends exactly on a frame", 0.5f, 0.5f, 0.25f, {{}, {0.0f}, {0.25f}, {0.25f}}, 4},
        {"duration inside one frame after the delay", 0.1f, 0.05f, 0.5f, {{0.05f}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandManager list;
        Trace trace;
        AddTraced(list, trace, c.duration, c.delay);
        for (std::size_t step = 1; step <= c.ticksPerStep.size(); ++step) {
            std::size_t before = trace.ticks.size();
            list.Update(c.frame);
            const auto& expected = c.ticksPerStep[step - 1];
            ASSERT_EQ(trace.ticks.size() - before, expected.size()) << "step " << step;
            if (!expected.empty()) {
                EXPECT_NEAR(trace.ticks.back(), expected[0], 1e-5f) << "step " << step;
            }
            EXPECT_EQ(trace.completions, step >= std::size_t(c.completionStep) ? 1 : 0) << "step " << step;
            // The command leaves the list in the same step that runs its completions.
            EXPECT_EQ(list.GetCount(), step >= std::size_t(c.completionStep) ? 0u : 1u) << "step " << step;
        }
    }
}

TEST(TCommandManager, ActionRunsEveryStepOnceTheDelayHasPassed)
{
    TCommandManager list;
    int once = 0, repeated = 0;
    list.Add([&] { ++once; }, 0.0f, 0.3f);
    list.Add([&] { ++repeated; }, 0.5f, 0.0f);
    for (int i = 0; i < 5; ++i)
        list.Update(0.2f);
    // The delay of 0.3 is used up in the second step, and with no duration the action runs just
    // that once.
    EXPECT_EQ(once, 1);
    // The duration goes 0.5, 0.3, 0.1, -0.1, so the third step is the last to run the action.
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(TCommandManager, CommandsAddedDuringAStepWaitForTheNextStep)
{
    TCommandManager list;
    int added = 0;
    bool appended = false;
    list.Add(
        [&] {
            // The action runs in both steps, and the flag keeps the second from adding another
            // hundred.
            if (appended)
                return;
            appended = true;
            // Enough to move the list's storage while it is being stepped.
            for (int i = 0; i < 100; ++i)
                list.Add([&] { ++added; }, 0.0f, 0.0f);
        },
        0.1f, 0.0f);
    list.Update(0.05f);
    EXPECT_EQ(added, 0);
    // The first command still has half its duration left and stays beside the 100 new ones.
    EXPECT_EQ(list.GetCount(), 101u);
    list.Update(0.05f);
    EXPECT_EQ(added, 100);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(TCommandManager, InactiveCommandIsErasedWithoutCompletions)
{
    TCommandManager list;
    Trace trace;
    auto command = AddTraced(list, trace, 5.0f, 0.0f);
    command->SetActive(false);
    // Switching a command off finishes it at once, but it stays in the list until the next Update
    // erases it.
    EXPECT_TRUE(command->IsFinished());
    list.Update(0.1f);
    EXPECT_TRUE(trace.ticks.empty());
    EXPECT_EQ(trace.completions, 0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(TCommandManager, FinishedCommandsLeaveTheOthersInOrder)
{
    TCommandManager list;
    std::string order;
    list.Add([&] { order += 'a'; }, 1.0f, 0.0f);
    list.Add([&] { order += 'b'; }, 0.0f, 0.0f);
    list.Add([&] { order += 'c'; }, 1.0f, 0.0f);
    list.Add([&] { order += 'd'; }, 0.0f, 0.0f);
    list.Add([&] { order += 'e'; }, 1.0f, 0.0f);
    list.Update(0.1f);
    EXPECT_EQ(list.GetCount(), 3u);
    list.Update(0.1f);
    // The first step runs all five in order; b and d have no duration and drop out, which leaves
    // a, c, e for the second.
    EXPECT_EQ(order, "abcdeace");
}

TEST(TCommandManager, QueuedRemovalsComeOutAfterTheStep)
{
    TCommandManager list;
    int kept = 0, removed = 0;
    auto keep = list.Add([&] { ++kept; }, 10.0f, 0.0f);
    auto drop = list.Add([&] { ++removed; }, 10.0f, 0.0f);
    list.QueueRemoval(drop);
    // A null removal is ignored.
    list.QueueRemoval(nullptr);
    list.Update(0.1f);
    EXPECT_EQ(removed, 1); // stepped once more before it is taken out
    EXPECT_EQ(list.GetCount(), 1u);
    list.Update(0.1f);
    EXPECT_EQ(removed, 1);
    list.QueueRemoveAll();
    list.Update(0.1f);
    // Removing everything is deferred as well, so this command still runs in the third step.
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(drop->IsFinished()); // the caller's pointer still works
}

TEST(TCommandManager, ListDestroyedByItsOwnCallbackStopsStepping)
{
    auto list = std::make_unique<TCommandManager>();
    int later = 0, completions = 0;
    // The action deletes the list while its Update is still running. Update must then leave the
    // list's members and the later command alone, yet still complete the current command, which
    // the shared pointer held here keeps alive.
    auto survivor = list->Add([&] { list.reset(); }, 0.0f, 0.0f);
    survivor->AddCompletion([&] { ++completions; });
    list->Add([&] { ++later; }, 0.0f, 0.0f);
    list->Update(0.1f);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(survivor->IsFinished());
}

TEST(TCommandManager, ListOwnedOnlyByACommandDiesSafelyWhenThatCommandEnds)
{
    auto list = std::make_shared<TCommandManager>();
    TCommandManager* raw = list.get();
    std::weak_ptr<TCommandManager> watch = list;
    // The list owns commands whose actions own the list, so once the local pointers are gone only
    // this cycle keeps it alive. The first command ends and the second is removed within one
    // Update, which releases the last reference during that call.
    raw->Add([keep = list] {}, 0.0f, 0.0f);
    auto removedLater = raw->Add([keep = list] {}, 10.0f, 0.0f);
    raw->QueueRemoval(removedLater);
    // This pointer would keep the command, and through its capture the list, alive past the
    // Update.
    removedLater.reset();
    list.reset();
    raw->Update(0.1f);
    EXPECT_TRUE(watch.expired());
}

TEST(TCommandManager, NamesAndEmptyInserts)
{
    TCommandManager list;
    EXPECT_EQ(list.AddNamed([] {}, "retry", 0.0f, 0.05f)->GetName(), "retry");
    EXPECT_EQ(list.AddNamed(
                      "spawn", [] {}, 0.0f, 0.05f)
                  ->GetName(),
              "spawn");
    EXPECT_EQ(list.Add([] {}, 0.0f, 0.0f)->GetName(), "");
    EXPECT_EQ(list.Insert(nullptr), nullptr);
    // The null insert added nothing, so only the three real commands count.
    EXPECT_EQ(list.GetCount(), 3u);
    // An empty action is allowed: stepping the command just finishes it.
    auto own = std::make_shared<TCommand>(TCommand::Action(), 0.0f, 0.0f);
    EXPECT_EQ(list.Insert(own), own);
    list.Update(0.1f);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(TCommand, CompletionsRunOnceWhenSteppedAgain)
{
    int completions = 0;
    TCommand command(TCommand::Action([] {}), 0.1f, 0.0f);
    command.AddCompletion([&] { ++completions; });
    command.AddCompletion(nullptr);
    command.Update(0.2f);
    command.Update(0.2f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(command.IsFinished());
    // The overshoot is not clamped to 0: the first step alone takes 0.1 - 0.2 = -0.1.
    EXPECT_LT(command.GetDuration(), 0.0f);
}
