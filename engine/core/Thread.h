#pragma once
// Starting threads and waiting for them.

#include "platform/Thread.h"

#include <functional>
#include <memory>

namespace Nimbo {

// Takes one pointer-sized argument; any result is ignored.
using ThreadFunction = std::function<void(void*)>;
// Owned by the caller; dropping it lets the thread run on by itself.
using ThreadHandle = std::unique_ptr<Platform::Thread>;

// The Windows priority for a requested level: below -2 idle (-15), 2 or more highest (2), else unchanged.
int MapThreadPriority(int requested);

// Returns once the new thread is running (not once its function has done anything); null when none started.
ThreadHandle StartThread(ThreadFunction function, void* argument, int priority);
// As StartThread, without keeping the handle; true when the thread started.
bool StartWorkerThread(ThreadFunction function, void* argument, int priority);
// Waits without limit for the thread to end; an empty handle returns at once.
void WaitThread(const ThreadHandle& handle);
// Only old consumer Windows left priorities alone; every system we run on takes them.
bool IsNtPlatform();

} // namespace Nimbo
