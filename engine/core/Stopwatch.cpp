/*
 * Measures elapsed milliseconds from the platform's tick counter; Start marks the beginning and
 * Stop freezes the result.
 */
#include "engine/core/Stopwatch.h"

#include "platform/Clock.h"

namespace Nimbo {

void Stopwatch::Reset()
{
    m_start = 0;
    m_elapsedMs = 0.0;
    m_running = false;
}

void Stopwatch::Start()
{
    m_running = true;
    m_start = Platform::SystemClock().Counter();
}

void Stopwatch::UpdateElapsed()
{
    Platform::Clock& clock = Platform::SystemClock();
    // At 10,000,000 ticks per second, 25,000 ticks become 25,000,000 / 10,000,000 = 2.5 ms.
    std::int64_t ticks = (clock.Counter() - m_start) * 1000;
    m_elapsedMs = static_cast<double>(ticks) / static_cast<double>(clock.CounterFrequency());
}

void Stopwatch::Stop()
{
    if (!m_running)
        return;
    UpdateElapsed();
    m_running = false;
}

} // namespace Nimbo
