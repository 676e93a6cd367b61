/*
 * Checks the lock functions, the scoped holder and the atomic word operations. Single-thread tests
 * fix the exact results, and the threaded ones compare totals that a lost update would lower.
 * Whether a section is held is asked from a second thread, because its owner could enter again.
 */
#include "engine/core/Lock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Nimbo;

namespace {

// True when another thread could take the section right now.
bool FreeForOtherThreads(CriticalSection* section)
{
    bool taken = false;
    std::thread([&] {
        taken = section->TryEnter();
        // A successful try is undone at once, so the probe leaves the section as it found it.
        if (taken)
            section->Leave();
    }).join();
    return taken;
}

} // namespace

TEST(Lock, ReentrantWithinOneThreadExclusiveBetweenThreads)
{
    CriticalSection section;
    InitLock(&section);
    EnterLock(&section);
    EnterLock(&section);
    // Two entries need two leaves; after this one the section is still held.
    LeaveLock(&section);
    EXPECT_FALSE(FreeForOtherThreads(&section));
    LeaveLock(&section);
    EXPECT_TRUE(FreeForOtherThreads(&section));
    DeleteLock(&section);
}

TEST(Lock, HolderReleasedEarlyLeavesOnlyOnce)
{
    CriticalSection section;
    EnterLock(&section);
    {
        LockHolder holder(&section);
        // The destructor still runs after this. If it left again, it would use up the outer entry.
        holder.Release();
    }
    // The outer entry must still hold the section.
    EXPECT_FALSE(FreeForOtherThreads(&section));
    LeaveLock(&section);
    EXPECT_TRUE(FreeForOtherThreads(&section));
}

TEST(Lock, HoldersKeepACounterExactAcrossThreads)
{
    CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                LockHolder holder(&section);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 20000);
}

TEST(Lock, CompareExchangeChangesOnlyAnExpectedWord)
{
    std::int32_t word = 0;
    struct Case
    {
        // The cases share one word and run in order, each starting from the "after" of the one
        // before: 0, 1, 1, 1, 5. The last expects 7, finds 5 and changes nothing.
        std::int32_t expected, value, found, after;
    } cases[] = {{0, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {1, 5, 1, 5}, {7, 9, 5, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(AtomicCompareExchange(&word, c.expected, c.value), c.found);
        EXPECT_EQ(word, c.after);
    }
    EXPECT_EQ(AtomicExchange(&word, -3), 5);
    EXPECT_EQ(word, -3);
}

TEST(Lock, InterlockedOperationsCountExactlyAcrossThreads)
{
    std::int32_t word = 0;
    std::int32_t busy = 0;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                // Exchanging 0 for 0 never changes the word, so this serves as an atomic read.
                std::int32_t seen = AtomicCompareExchange(&word, 0, 0);
                while (AtomicCompareExchange(&word, seen, seen + 1) != seen)
                    seen = AtomicCompareExchange(&word, 0, 0);
                // A busy flag taken by exchange is held by one thread at a time.
                if (AtomicExchange(&busy, 1) == 0) {
                    // Other threads can only write 1 over 1 while the flag is held, so another
                    // value means that a second holder cleared it.
                    if (AtomicCompareExchange(&busy, 1, 1) != 1)
                        ++overlaps;
                    AtomicExchange(&busy, 0);
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(word, 20000);
    EXPECT_EQ(overlaps.load(), 0);
}
