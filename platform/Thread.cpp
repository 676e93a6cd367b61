/*
 * Runs bodies on threads that start at once but wait at a gate until their handle is resumed,
 * cancelled or destroyed. Creation returns only after the new thread has published its kernel id,
 * which SetPriority then uses to change that thread's nice value. Handle and thread share the
 * gate, so either may end first. The fake factory starts no thread: it records the calls and runs
 * the body inside Resume. SystemThreads picks between the two through one atomic pointer.
 */
#include "platform/Thread.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace Nimbo::Platform {

// A higher priority means a lower nice value. Anything under kPriorityLowest, such as
// kPriorityIdle at -15, gives 19; anything above kPriorityAboveNormal gives -10.
int NiceOffsetForPriority(int priority)
{
    if (priority < kPriorityLowest)
        return 19;
    switch (priority) {
    case kPriorityLowest:
        return 10;
    case kPriorityBelowNormal:
        return 5;
    case kPriorityNormal:
        return 0;
    case kPriorityAboveNormal:
        return -5;
    default:
        return -10;
    }
}

namespace {

// What the thread and its handle share: the start gate and the thread's kernel id.
struct Gate
{
    std::mutex mutex;
    // Serves two waits, the creator's for ready and the thread's for open, so each wait checks its
    // own flag.
    std::condition_variable changed;
    bool ready = false; // the thread has published its id and waits at the gate
    bool open = false;
    // Set together with open: the thread wakes as if resumed, but leaves without running its body.
    bool cancelled = false;
    pid_t tid = 0;
};

class PosixThread final : public Thread
{
public:
    PosixThread(std::thread thread, std::shared_ptr<Gate> gate) : m_thread(std::move(thread)), m_gate(std::move(gate))
    {
    }

    ~PosixThread() override
    {
        // A thread still held would otherwise wait at the gate forever. The detach below is needed
        // because destroying a joinable std::thread ends the process.
        if (!Opened())
            Cancel();
        if (m_thread.joinable())
            m_thread.detach();
    }

    bool SetPriority(int priority) override
    {
        int offset = NiceOffsetForPriority(priority);
        if (offset == 0)
            return true;
        pid_t tid;
        {
            std::lock_guard<std::mutex> lock(m_gate->mutex);
            tid = m_gate->tid;
        }
        // -1 is a valid nice value as well as the error result, so only errno tells them apart,
        // and it must be cleared first.
        errno = 0;
        int base = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (base == -1 && errno != 0)
            return false;
        // Kept within the nice range: a base of 15 with kPriorityLowest makes 25, which becomes
        // 19.
        int nice = std::max(-20, std::min(19, base + offset));
        return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
    }

    void Resume() override
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->changed.notify_all();
    }

    void Join() override
    {
        if (!Opened())
            Cancel();
        // A thread joining itself would never finish waiting, so that call returns at once.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    bool Opened()
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        return m_gate->open;
    }

    void Cancel()
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->cancelled = true;
        m_gate->open = true;
        m_gate->changed.notify_all();
    }

    std::thread m_thread;
    // The thread's closure holds a second reference, which keeps the gate alive after a detach.
    std::shared_ptr<Gate> m_gate;
};

void RunHeld(const std::shared_ptr<Gate>& gate, const std::function<void()>& body)
{
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->tid = static_cast<pid_t>(syscall(SYS_gettid));
        gate->ready = true;
        gate->changed.notify_all();
        // Waiting gives up the mutex, which lets the creator see ready and Resume set open. If
        // open is already set, the wait ends immediately.
        gate->changed.wait(lock, [&] { return gate->open; });
        if (gate->cancelled)
            return;
    }
    // An exception must not end the process from a thread; the engine's own entry reports its failures.
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "thread ended by an unknown exception\n");
    }
    ReleaseThreadLocalState();
}

PosixThreadFactory& RealFactory()
{
    static PosixThreadFactory factory;
    return factory;
}

std::atomic<ThreadFactory*> g_installed{nullptr};

} // namespace

void ReleaseThreadLocalState()
{
    SDL_TLSCleanup();
}

std::unique_ptr<Thread> PosixThreadFactory::CreateSuspended(std::function<void()> body)
{
    auto gate = std::make_shared<Gate>();
    std::thread thread;
    try {
        thread = std::thread([gate, body = std::move(body)] { RunHeld(gate, body); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    {
        // The priority is set on the kernel thread, so its id must be known before Resume.
        std::unique_lock<std::mutex> lock(gate->mutex);
        // An id of 0 would make the priority calls act on the calling thread instead.
        gate->changed.wait(lock, [&] { return gate->ready; });
    }
    return std::make_unique<PosixThread>(std::move(thread), gate);
}

class FakeThread final : public Thread
{
public:
    FakeThread(FakeThreadFactory& owner, std::size_t index, std::function<void()> body)
        : m_owner(owner), m_index(index), m_body(std::move(body))
    {
    }

    bool SetPriority(int priority) override
    {
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        if (m_owner.refusePriority)
            return false;
        m_owner.m_records[m_index].prioritySet = true;
        m_owner.m_records[m_index].priority = priority;
        return true;
    }

    void Resume() override
    {
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_owner.m_records[m_index].resumed = true;
        }
        // Taken out before the call, so a second Resume runs nothing. The factory's lock is
        // already released, so the body may itself create threads or read the records.
        auto body = std::move(m_body);
        m_body = nullptr;
        if (body)
            body();
    }

    void Join() override
    {
        // There is nothing to wait for, as Resume returns only after the body has.
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        m_owner.m_records[m_index].joined = true;
    }

private:
    FakeThreadFactory& m_owner;
    // An index stays valid when m_records grows and moves its elements; a pointer would not.
    std::size_t m_index;
    std::function<void()> m_body;
};

std::unique_ptr<Thread> FakeThreadFactory::CreateSuspended(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A refused creation adds no record, so records match the created threads in order.
    if (failCreation)
        return nullptr;
    m_records.emplace_back();
    return std::make_unique<FakeThread>(*this, m_records.size() - 1, std::move(body));
}

std::vector<FakeThreadFactory::Record> FakeThreadFactory::Records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

ThreadFactory& SystemThreads()
{
    // Pairs with the release store in SetSystemThreads, so a factory set up before it was
    // installed is seen complete here.
    ThreadFactory* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : RealFactory();
}

void SetSystemThreads(ThreadFactory* factory)
{
    g_installed.store(factory, std::memory_order_release);
}

} // namespace Nimbo::Platform
