/*
 * Reads the steady clock for milliseconds and a microsecond counter, sleeps the calling thread,
 * and turns epoch seconds into a local date. Callers reach a clock through SystemClock, which
 * loads an atomic pointer on each call and falls back to a function-local real clock while that
 * pointer is null.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <thread>

namespace Nimbo::Platform {

namespace {

// Microseconds keep (now - start) * 1000 inside 64 bits for centuries, as the stopwatch computes it.
using CounterUnit = std::chrono::microseconds;

MonotonicClock& RealClock()
{
    static MonotonicClock clock;
    return clock;
}

std::atomic<Clock*> g_installed{nullptr};

} // namespace

std::uint64_t MonotonicClock::MonotonicMs()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t MonotonicClock::Counter()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::int64_t>(std::chrono::duration_cast<CounterUnit>(now).count());
}

std::int64_t MonotonicClock::CounterFrequency()
{
    // A microsecond's period is 1/1000000 of a second, so this gives 1000000 ticks per second and
    // stays in step with CounterUnit.
    return CounterUnit::period::den / CounterUnit::period::num;
}

void MonotonicClock::SleepMs(std::uint32_t ms)
{
    // Sleep(0) gives up the rest of the time slice.
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& SystemClock()
{
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : RealClock();
}

void SetSystemClock(Clock* clock)
{
    // Pairs with the acquire load in SystemClock: a thread that sees the new pointer also sees the
    // writes that built the clock.
    g_installed.store(clock, std::memory_order_release);
}

bool LocalCalendarDate(std::int64_t secondsSince1970, CalendarDate& date)
{
    // Where time_t is narrower than 64 bits, the cast below would turn an out-of-range moment into
    // a different one.
    if (secondsSince1970 < std::numeric_limits<std::time_t>::min() ||
        secondsSince1970 > std::numeric_limits<std::time_t>::max())
        return false;
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return false;
    // tm_year counts from 1900, so 124 means 2024; the sum is made in long long because it could
    // pass the range of int.
    const long long year = local.tm_year + 1900LL;
    if (year > std::numeric_limits<int>::max())
        return false;
    date.day = local.tm_mday;
    date.month = local.tm_mon + 1;
    date.year = static_cast<int>(year);
    return true;
}

} // namespace Nimbo::Platform
