/*
 * Checks how threads are started, waited for and given a priority, first against a fake factory
 * that records each request and can refuse it, then on real threads. The fixture installs the fake
 * factory and console before a test and removes both afterwards, so they never outlive it as the
 * system services. Under the fake the tests read results straight after the start call, while the
 * real-thread tests must wait on the handle first.
 */
#include "engine/core/Thread.h"

#include "platform/Clock.h"
#include "platform/ConsoleStream.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Nimbo;

namespace {

// Installs the fake thread factory for one test.
struct FakeThreads : ::testing::Test
{
    Platform::FakeThreadFactory factory;
    Platform::FakeConsoleStream console;
    void SetUp() override
    {
        Platform::SetSystemThreads(&factory);
        Platform::SetSystemConsoleStream(&console);
    }
    void TearDown() override
    {
        Platform::SetSystemThreads(nullptr);
        Platform::SetSystemConsoleStream(nullptr);
    }
};

} // namespace

TEST_F(FakeThreads, RequestedPriorityIsMappedBeforeTheThreadRuns)
{
    struct Case
    {
        // Requests from -2 to 2 pass unchanged; -3 and lower become -15, and 9 is cut to 2.
        int requested, applied;
    } cases[] = {{-7, -15}, {-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {9, 2}};
    for (auto c : cases) {
        int seen = 0;
        // The argument points into the loop's own copy of the case, which lives for this round
        // only, so the function has to be done with it by then.
        ThreadHandle handle =
            StartThread([&](void* arg) { seen = *static_cast<int*>(arg); }, &c.requested, c.requested);
        ASSERT_TRUE(handle);
        EXPECT_EQ(seen, c.requested);
    }
    auto records = factory.Records();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].prioritySet && records[i].resumed);
        EXPECT_EQ(records[i].priority, cases[i].applied) << "requested " << cases[i].requested;
    }
}

TEST_F(FakeThreads, RefusedPriorityStillStartsTheThread)
{
    factory.refusePriority = true;
    bool ran = false;
    EXPECT_TRUE(StartWorkerThread([&](void*) { ran = true; }, nullptr, 2));
    EXPECT_TRUE(ran);
    EXPECT_NE(console.written.find("thread priority 2 refused"), std::string::npos) << console.written;
}

TEST_F(FakeThreads, FailedCreationGivesNoHandle)
{
    factory.failCreation = true;
    bool ran = false;
    EXPECT_EQ(StartThread([&](void*) { ran = true; }, nullptr, 0), nullptr);
    EXPECT_FALSE(StartWorkerThread([&](void*) { ran = true; }, nullptr, 0));
    EXPECT_FALSE(ran);
    EXPECT_NE(console.written.find("could not create a thread"), std::string::npos) << console.written;
    // Waiting on the null handle that a failed start gives has to return.
    WaitThread(nullptr);
}

TEST_F(FakeThreads, ExceptionInTheThreadFunctionIsLoggedNotThrown)
{
    EXPECT_TRUE(StartThread([](void*) { throw std::runtime_error("loader broke"); }, nullptr, 0));
    EXPECT_NE(console.written.find("loader broke"), std::string::npos) << console.written;
}

TEST(Thread, ThreadThatReturnsAtOnceStillGivesItsHandle)
{
    std::atomic<int> calls{0};
    ThreadHandle handle = StartThread([&](void*) { ++calls; }, nullptr, 0);
    ASSERT_TRUE(handle);
    WaitThread(handle);
    EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, ArgumentReachesTheFunctionAndWaitSeesItsWork)
{
    // Each thread writes its own element, and the waits come before the reads, so no lock is
    // needed.
    int shared[3] = {0, 0, 0};
    ThreadHandle handles[3];
    for (int i = 0; i < 3; ++i)
        handles[i] = StartThread([i](void* arg) { static_cast<int*>(arg)[i] = i + 10; }, shared, -1);
    for (auto& h : handles)
        WaitThread(h);
    EXPECT_EQ(shared[0], 10);
    EXPECT_EQ(shared[1], 11);
    EXPECT_EQ(shared[2], 12);
}

TEST(Thread, StartReturnsOnceTheThreadRunsEvenUnderAFakeClock)
{
    // The starter polls with 1 ms sleeps; a fake clock turns them into advances instead of hanging.
    Platform::FakeClock clock;
    Platform::SetSystemClock(&clock);
    std::atomic<bool> release{false};
    ThreadHandle handle = StartThread(
        [&](void*) {
            while (!release.load())
                std::this_thread::yield();
        },
        nullptr, 0);
    // Set only after StartThread has returned: a start that waited for the function to finish
    // would hang here.
    release = true;
    // The thread uses the local flag, so it must end before the test leaves.
    WaitThread(handle);
    Platform::SetSystemClock(nullptr);
    EXPECT_TRUE(handle);
}
