#pragma once
// The debug console: a thread of its own that writes coloured records to standard error. Callers block until their
// record is written, so records from several threads appear in the order they were handed over.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Nimbo {

struct ConsoleRecord
{
    std::string sourceFile; // at most 259 bytes
    std::int32_t line = 0;
    std::string function; // at most 511 bytes
    std::int32_t level = 0;
    std::wstring message; // at most 1023 characters
    std::uint32_t sentMs = 0;
};

class Console
{
public:
    // The process's console, started on first use; empty when it could not start or has been shut down.
    static std::shared_ptr<Console> Instance();
    // A console of its own, outside the process's one; empty when its thread could not start.
    static std::shared_ptr<Console> Start();

    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Hands one record to the console thread and returns once it has been written.
    void SendRecord(const char* sourceFile, int line, const char* function, int level, const std::wstring& message);
    // Writes one record; runs on the console thread.
    void AppendRecord(const ConsoleRecord& record);

    // A terminal cannot be hidden: the flag is kept for callers, records are written either way.
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

private:
    Console() = default;
    void ThreadMain();
    void SetTextColor(std::uint32_t rgb);

    struct Pending
    {
        const ConsoleRecord* record;
        bool done;
    };

    bool m_ready = false;
    bool m_finished = false;
    bool m_colour = false; // standard error is a terminal
    std::atomic<bool> m_visible{false};
    std::uint32_t m_startTick = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Pending*> m_queue;
    bool m_stopping = false;
    std::string m_line; // the line being built by AppendRecord
};

} // namespace Nimbo
