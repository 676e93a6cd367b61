#pragma once
// Time for the engine: a monotonic millisecond clock, a high-resolution counter and sleeping.
// The real clock reads the monotonic system clock; tests install a FakeClock and move time by hand.

#include <atomic>
#include <cstdint>

namespace Nimbo::Platform {

class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start; never goes back. The OS services cut it to 32 bits.
    virtual std::uint64_t MonotonicMs() = 0;
    // A high-resolution counter (in place of the performance counter) and its ticks per second.
    virtual std::int64_t Counter() = 0;
    virtual std::int64_t CounterFrequency() = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
};

class MonotonicClock final : public Clock
{
public:
    std::uint64_t MonotonicMs() override;
    std::int64_t Counter() override;
    std::int64_t CounterFrequency() override;
    void SleepMs(std::uint32_t ms) override;
};

// Time moves only when told to: by AdvanceMs, SetMs, or by SleepMs (which advances instead of waiting).
class FakeClock final : public Clock
{
public:
    static constexpr std::int64_t kCounterFrequency = 1000000;

    explicit FakeClock(std::uint64_t startMs = 0) : m_micros(startMs * 1000) {}

    std::uint64_t MonotonicMs() override { return m_micros.load() / 1000; }
    std::int64_t Counter() override { return static_cast<std::int64_t>(m_micros.load()); }
    std::int64_t CounterFrequency() override { return kCounterFrequency; }
    void SleepMs(std::uint32_t ms) override { AdvanceMs(ms); }

    void AdvanceMs(std::uint64_t ms) { m_micros += ms * 1000; }
    void AdvanceMicros(std::uint64_t us) { m_micros += us; }
    void SetMs(std::uint64_t ms) { m_micros = ms * 1000; }

private:
    std::atomic<std::uint64_t> m_micros;
};

struct CalendarDate
{
    int day = 0;   // 1 .. 31
    int month = 0; // 1 .. 12
    int year = 0;  // four digits for any date people play on
};

// The local calendar date of a moment in seconds since 1 January 1970, through the re-entrant conversion; false
// when the C library cannot convert it (the date is then left as it was).
bool LocalCalendarDate(std::int64_t secondsSince1970, CalendarDate& date);

// The clock the engine reads. A real monotonic clock unless a test installed another one;
// SetSystemClock(nullptr) restores the real clock. The installed clock must outlive its use.
Clock& SystemClock();
void SetSystemClock(Clock* clock);

} // namespace Nimbo::Platform
