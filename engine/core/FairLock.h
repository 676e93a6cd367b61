#pragma once
// A re-entrant lock that serves the threads waiting for it in the order they came. A thread that lets it go and
// asks again at once queues behind those already waiting, so a thread that takes it for a series of short steps
// (the resource loader, one picture a step) never shuts another out for longer than one step.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Nimbo {

class FairRecursiveLock
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> hold(m_state);
        const std::thread::id self = std::this_thread::get_id();
        if (m_depth > 0 && m_owner == self) {
            ++m_depth;
            return;
        }
        const std::uint64_t ticket = m_nextTicket++;
        m_turn.wait(hold, [&] { return m_serving == ticket; });
        m_owner = self;
        m_depth = 1;
    }

    void unlock()
    {
        std::lock_guard<std::mutex> hold(m_state);
        if (--m_depth > 0)
            return;
        m_owner = std::thread::id();
        ++m_serving;
        m_turn.notify_all();
    }

    // The threads waiting for the lock now, its holder not counted.
    int Waiting() const
    {
        std::lock_guard<std::mutex> hold(m_state);
        return int(m_nextTicket - m_serving) - (m_depth > 0 ? 1 : 0);
    }

private:
    mutable std::mutex m_state;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    std::thread::id m_owner;
    int m_depth = 0;
};

} // namespace Nimbo
