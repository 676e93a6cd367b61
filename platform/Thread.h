#pragma once
// Threads that are created held and started by Resume, with Windows-style priorities, over C++17 and POSIX.
// Tests install a FakeThreadFactory whose threads run their body on the resuming thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Nimbo::Platform {

// Windows thread priority values, as the engine asks for them.
constexpr int kPriorityIdle = -15;
constexpr int kPriorityLowest = -2;
constexpr int kPriorityBelowNormal = -1;
constexpr int kPriorityNormal = 0;
constexpr int kPriorityAboveNormal = 1;
constexpr int kPriorityHighest = 2;

// The nice value offset that stands for a Windows priority, relative to the creating thread's nice value.
int NiceOffsetForPriority(int priority);

class Thread
{
public:
    virtual ~Thread() = default;

    // False when the system refused the priority (raising it needs privileges an ordinary user lacks);
    // the thread then keeps the priority it inherited. Only meaningful before Resume.
    virtual bool SetPriority(int priority) = 0;
    virtual void Resume() = 0;
    // Waits until the body has returned. A thread never resumed is resumed without running its body.
    virtual void Join() = 0;
};

class ThreadFactory
{
public:
    virtual ~ThreadFactory() = default;
    // A thread that runs the body once resumed, or null when none could be created.
    // Destroying a resumed thread without Join lets it run on by itself.
    virtual std::unique_ptr<Thread> CreateSuspended(std::function<void()> body) = 0;
};

class PosixThreadFactory final : public ThreadFactory
{
public:
    std::unique_ptr<Thread> CreateSuspended(std::function<void()> body) override;
};

// Records what was asked of each thread; Resume runs the body at once on the calling thread.
class FakeThreadFactory final : public ThreadFactory
{
public:
    struct Record
    {
        bool prioritySet = false;
        int priority = 0;
        bool resumed = false;
        bool joined = false;
    };

    bool failCreation = false;
    bool refusePriority = false;

    std::unique_ptr<Thread> CreateSuspended(std::function<void()> body) override;
    std::vector<Record> Records() const;

private:
    friend class FakeThread;
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

// Frees what SDL keeps for the calling thread (the current GL context and window, the last error text). SDL frees it
// by itself only for threads it started, so each thread of ours that may have called SDL calls this last.
void ReleaseThreadLocalState();

// The factory the engine starts its threads with: POSIX threads unless a test installed another one.
// SetSystemThreads(nullptr) restores the real factory. The installed factory must outlive its use.
ThreadFactory& SystemThreads();
void SetSystemThreads(ThreadFactory* factory);

} // namespace Nimbo::Platform
