#include "engine/core/Thread.h"

#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"

#include <atomic>
#include <exception>

namespace Nimbo {

namespace {

// Lives on the starter's stack; the new thread copies what it needs before setting the flag.
struct ThreadStartRecord
{
    ThreadFunction function;
    void* argument = nullptr;
    std::atomic<bool> started{false};
};

} // namespace

unsigned ThreadTrampoline(void* recordPointer)
{
    auto* record = static_cast<ThreadStartRecord*>(recordPointer);
    ThreadFunction function = record->function;
    void* argument = record->argument;
    record->started.store(true, std::memory_order_release);
    // From here on the record may already be gone.
    // An exception must not cross the thread's boundary.
    try {
        if (function)
            function(argument);
    } catch (const std::exception& e) {
        NIMBO_LOG(LogError, "thread function ended by an exception: %s", e.what());
    } catch (...) {
        NIMBO_LOG(LogError, "thread function ended by an unknown exception");
    }
    return 0;
}

int MapThreadPriority(int requested)
{
    if (requested < Platform::kPriorityLowest)
        return Platform::kPriorityIdle;
    if (requested > Platform::kPriorityHighest)
        return Platform::kPriorityHighest;
    return requested;
}

bool IsNtPlatform()
{
    return true;
}

ThreadHandle StartThread(ThreadFunction function, void* argument, int priority)
{
    ThreadStartRecord record;
    record.function = std::move(function);
    record.argument = argument;

    ThreadHandle thread = Platform::SystemThreads().CreateSuspended([&record] { ThreadTrampoline(&record); });
    if (!thread) {
        NIMBO_LOG(LogError, "could not create a thread");
        return nullptr;
    }
    // A priority the system refuses (raising it needs privileges) leaves the inherited one; the thread still runs.
    if (IsNtPlatform() && !thread->SetPriority(MapThreadPriority(priority)))
        NIMBO_LOG(LogInfo, "thread priority %d refused by the system; the thread keeps its inherited priority",
                  MapThreadPriority(priority));
    thread->Resume();
    while (!record.started.load(std::memory_order_acquire))
        SleepMs(1);
    return thread;
}

bool StartWorkerThread(ThreadFunction function, void* argument, int priority)
{
    return StartThread(std::move(function), argument, priority) != nullptr;
}

void WaitThread(const ThreadHandle& handle)
{
    if (handle)
        handle->Join();
}

} // namespace Nimbo
