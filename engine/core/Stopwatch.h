#pragma once
// Measures elapsed time in milliseconds on the high-resolution counter.

#include <cstdint>

namespace Nimbo {

class Stopwatch
{
public:
    Stopwatch() = default;

    void Reset();
    void Start();
    // Elapsed time up to now; also while running.
    void UpdateElapsed();
    // Keeps the elapsed time of the first stop when already stopped.
    void Stop();

    double GetElapsedMs() const { return m_elapsedMs; }
    bool IsRunning() const { return m_running; }

private:
    std::int64_t m_start = 0;
    double m_elapsedMs = 0.0;
    bool m_running = false;
};

} // namespace Nimbo
