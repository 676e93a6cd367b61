/*
 * Writes log records as coloured, time-stamped lines through one console thread. Instance starts
 * that thread on first use; SendRecord then queues a record and blocks until the thread has
 * written it, which is why the queue can hold pointers into the senders' stacks. One mutex guards
 * the queue and the state flags, with m_wake signalling the thread and m_written signalling those
 * who wait for it. Once the console is stopping or finished, a sender writes its record itself.
 */
#include "engine/core/Console.h"

#include "engine/core/TextUtils.h"
#include "platform/Clock.h"
#include "platform/ConsoleStream.h"

#include <atomic>
#include <cstdio>

namespace Nimbo {

namespace {

struct ConsoleHolder
{
    std::mutex lock;
    std::shared_ptr<Console> console;
    bool tried = false;
    ~ConsoleHolder();
};

// Set once the process's console is gone at exit, so late records skip it instead of touching a destroyed holder.
std::atomic<bool> g_consoleGone{false};

ConsoleHolder::~ConsoleHolder()
{
    // Set before the lock is taken and the console released, so that calls to Instance from here
    // on return empty at once.
    g_consoleGone = true;
    std::lock_guard<std::mutex> hold(lock);
    console.reset();
}

ConsoleHolder& Holder()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // sources are initialised.
    static ConsoleHolder holder;
    return holder;
}

std::uint32_t NowMs()
{
    // Cut to 32 bits, which wraps after about 49.7 days; unsigned subtraction still gives the
    // right difference across one wrap.
    return static_cast<std::uint32_t>(Platform::SystemClock().MonotonicMs());
}

std::string Cut(const char* text, size_t limit)
{
    // A std::string must not be built from a null pointer, so null becomes an empty text.
    std::string result = text ? text : "";
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

// Control characters from data texts (C0, DEL and the UTF-8 forms of C1) must not reach a terminal as escape
// sequences.
std::string Printable(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // The two bytes of a C1 character become a single '?': C2 9B is replaced, while C2 A9 is
        // outside the range and passes through unchanged. At the end of the text next is 0, which
        // never matches.
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            result += '?';
            ++i;
        } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            result += '?';
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

constexpr std::uint32_t kSymbolColour = 0xC0C0C0;
constexpr std::uint32_t kDigitColour = 0x80FF00;

struct LevelColours
{
    const char* letter;
    std::uint32_t letterColour, messageColour;
};

LevelColours ColoursOf(int level)
{
    switch (level) {
    case 0:
        return {"D", 0x36FF36, 0x80FF80};
    case 1:
        return {"I", 0x3399FF, 0x8AC5FF};
    case 2:
        return {"W", 0xFFFF2D, 0xFFFF80};
    case 3:
        return {"E", 0xFF4719, 0xFF704D};
    // A level outside 0 to 3 is still written, with a blank for its letter.
    default:
        return {" ", 0xE1E1E1, 0xC0C0C0};
    }
}

} // namespace

std::shared_ptr<Console> Console::Instance()
{
    if (g_consoleGone)
        return {};
    ConsoleHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    if (!holder.console && !holder.tried) {
        // Set before the attempt, so a failed start is not tried again by every later record.
        holder.tried = true;
        holder.console = Start();
    }
    return holder.console;
}

std::shared_ptr<Console> Console::Start()
{
    std::shared_ptr<Console> console(new Console);
    try {
        console->m_thread = std::thread(&Console::ThreadMain, console.get());
    } catch (...) {
        return {};
    }
    std::unique_lock<std::mutex> hold(console->m_lock);
    // The wait releases m_lock so that the thread can set its flags; a console is handed out only
    // after its colour mode and start time are set.
    console->m_written.wait(hold, [&] { return console->m_ready || console->m_finished; });
    if (!console->m_ready)
        return {};
    return console;
}

Console::~Console()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Changed under the lock, so the thread cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void Console::ThreadMain()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_colour = Platform::SystemConsoleStream().IsTerminal();
        m_startTick = NowMs();
        m_ready = true;
    }
    m_written.notify_all();

    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
        // Tested instead of m_stopping: records still queued when the stop comes are written
        // first, so their senders are released.
        if (m_queue.empty())
            break;
        Pending* pending = m_queue.front();
        m_queue.pop_front();
        // Unlocked during the slow write, so other threads can queue meanwhile. The record stays
        // valid because its sender waits for done.
        hold.unlock();
        AppendRecord(*pending->record);
        hold.lock();
        // The last use of pending: once the lock is released, the sender may return and its stack
        // entry is gone.
        pending->done = true;
        m_written.notify_all();
    }
    m_finished = true;
    m_written.notify_all();
}

void Console::SendRecord(const char* sourceFile, int line, const char* function, int level, const std::wstring& message)
{
    ConsoleRecord record;
    record.sourceFile = Cut(sourceFile, 259);
    record.line = line;
    record.function = Cut(function, 511);
    record.level = level;
    record.message = message.size() > 1023 ? message.substr(0, 1023) : message;
    record.sentMs = NowMs();

    std::unique_lock<std::mutex> hold(m_lock);
    // The console thread must not queue a record of its own, as it would wait for itself for ever.
    // After a stop there may be no thread left to serve the queue.
    if (m_stopping || m_finished || std::this_thread::get_id() == m_thread.get_id()) {
        hold.unlock();
        AppendRecord(record);
        return;
    }
    // Lives on this stack frame, so the function must not return before done is set.
    Pending pending{&record, false};
    m_queue.push_back(&pending);
    m_wake.notify_one();
    m_written.wait(hold, [&] { return pending.done; });
}

void Console::SetTextColor(std::uint32_t rgb)
{
    if (!m_colour)
        return;
    char escape[32];
    // Splits 0xRRGGBB into decimal parts: 0x80FF00 gives 128;255;0.
    std::snprintf(escape, sizeof escape, "\x1b[38;2;%u;%u;%um", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    m_line += escape;
}

void Console::AppendRecord(const ConsoleRecord& record)
{
    // Direct writers can run beside the console thread, and all build their text in m_line; this
    // lock keeps their lines from mixing. It is separate from m_lock, which is not held here.
    static std::mutex appendLock;
    std::lock_guard<std::mutex> hold(appendLock);

    // The time shown is when the console writes the record, as the console measures it.
    std::uint32_t elapsed = NowMs() - m_startTick;
    char minutes[16], seconds[8], hundredths[8];
    // For 83450 ms the three parts are "  1", "23" and "45", shown as [  1:23.45]:.
    std::snprintf(minutes, sizeof minutes, "%3d", static_cast<int>(elapsed / 60000));
    std::snprintf(seconds, sizeof seconds, "%02d", static_cast<int>((elapsed / 1000) % 60));
    std::snprintf(hundredths, sizeof hundredths, "%02d", static_cast<int>((elapsed / 10) % 100));
    LevelColours colours = ColoursOf(record.level);

    m_line.clear();
    // Only the message goes through Printable; the other pieces are made here and contain no
    // control characters.
    const std::pair<std::uint32_t, std::string> pieces[] = {
        {kSymbolColour, "["},  {kDigitColour, minutes},
        {kSymbolColour, ":"},  {kDigitColour, seconds},
        {kSymbolColour, "."},  {kDigitColour, hundredths},
        {kSymbolColour, "]:"}, {colours.letterColour, colours.letter},
        {kSymbolColour, ": "}, {colours.messageColour, Printable(WideToUtf8(record.message))},
    };
    for (const auto& [colour, text] : pieces) {
        SetTextColor(colour);
        m_line += text;
    }
    if (m_colour)
        m_line += "\x1b[0m";
    m_line += "\n";
    // The whole line goes out in one call, colour codes and line end included.
    Platform::SystemConsoleStream().Write(m_line);
}

} // namespace Nimbo
