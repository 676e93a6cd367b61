/*
 * Checks the mapping from thread priorities to nice offsets, then the life of a thread made
 * suspended, on real POSIX threads and on a fake that records the calls. A body is handed over at
 * creation and held back until Resume; what it leaves in captured variables is read after Join.
 */
#include "platform/Thread.h"

#include <SDL.h>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Nimbo::Platform;

namespace {

int OwnNice()
{
    // Linux keeps a nice value per thread, so asking by thread id gives the caller's own, not the
    // whole process's.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

} // namespace

TEST(Thread, NiceOffsetsFollowTheWindowsPriorityLevels)
{
    struct Case
    {
        // Raw numbers stand beside the named levels: -3 gets the same 19 as idle, and 7 the same
        // -10 as highest.
        int priority, offset;
    } cases[] = {{kPriorityIdle, 19},     {-3, 19},
                 {kPriorityLowest, 10},   {kPriorityBelowNormal, 5},
                 {kPriorityNormal, 0},    {kPriorityAboveNormal, -5},
                 {kPriorityHighest, -10}, {7, -10}};
    for (const auto& c : cases)
        EXPECT_EQ(NiceOffsetForPriority(c.priority), c.offset) << c.priority;
}

TEST(Thread, BodyRunsOnlyAfterResumeAndJoinWaitsForIt)
{
    PosixThreadFactory factory;
    std::atomic<int> runs{0};
    auto thread = factory.CreateSuspended([&] { ++runs; });
    ASSERT_TRUE(thread);
    EXPECT_EQ(runs.load(), 0);
    thread->Resume();
    thread->Join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, ThreadDroppedBeforeResumeNeverRunsItsBody)
{
    PosixThreadFactory factory;
    std::atomic<int> runs{0};
    factory.CreateSuspended([&] { ++runs; }).reset();
    auto joined = factory.CreateSuspended([&] { ++runs; });
    // Join without Resume must return rather than wait for a body that never starts.
    joined->Join();
    EXPECT_EQ(runs.load(), 0);
}

TEST(Thread, LowerPriorityIsAppliedToTheNewThreadOnly)
{
    PosixThreadFactory factory;
    int before = OwnNice();
    // -100 lies outside the nice range of -20 to 19, so a body that never ran cannot match.
    std::atomic<int> seen{-100};
    auto thread = factory.CreateSuspended([&] { seen = OwnNice(); });
    EXPECT_TRUE(thread->SetPriority(kPriorityLowest));
    thread->Resume();
    thread->Join();
    // Nice stops at 19: from 0 the thread gets 10, from 12 it gets 19 and not 22.
    EXPECT_EQ(seen.load(), std::min(19, before + 10));
    EXPECT_EQ(OwnNice(), before);
}

TEST(Thread, ExceptionInBodyDoesNotEndTheProcess)
{
    PosixThreadFactory factory;
    // An exception that escapes a thread's function ends the process, so getting past Join shows
    // it was caught inside.
    auto thread = factory.CreateSuspended([] { throw std::runtime_error("boom"); });
    thread->Resume();
    thread->Join();
    SUCCEED();
}

// SDL keeps storage for each thread that calls it and frees it by itself only for threads it started: a thread of
// ours that set an SDL error (or made a GL context current) ends without leaving that storage behind.
TEST(Thread, AThreadThatCalledSdlLeavesNoneOfItsStorage)
{
    PosixThreadFactory factory;
    // The count covers the whole process, so it is taken before the thread exists and compared
    // once Join has returned.
    const int before = SDL_GetNumAllocations();
    auto thread = factory.CreateSuspended([] { SDL_SetError("%s", "set on a thread of ours"); });
    ASSERT_TRUE(thread);
    thread->Resume();
    thread->Join();
    EXPECT_EQ(SDL_GetNumAllocations(), before);
}

TEST(Thread, FakeFactoryRecordsAndRunsOnResume)
{
    FakeThreadFactory fake;
    int runs = 0;
    auto thread = fake.CreateSuspended([&] { ++runs; });
    EXPECT_TRUE(thread->SetPriority(kPriorityHighest));
    thread->Resume();
    thread->Join();
    EXPECT_EQ(runs, 1);
    auto records = fake.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].prioritySet && records[0].resumed && records[0].joined);
    EXPECT_EQ(records[0].priority, kPriorityHighest);

    fake.refusePriority = true;
    EXPECT_FALSE(fake.CreateSuspended([] {})->SetPriority(kPriorityLowest));
    fake.failCreation = true;
    EXPECT_EQ(fake.CreateSuspended([] {}), nullptr);
}
