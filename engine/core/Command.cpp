/*
 * Steps a command through its delay and then its duration, calling back on each step that gets
 * past the delay. A duration of 0 still gives one call, as the callbacks run before the duration
 * is tested.
 */
#include "engine/core/Command.h"

namespace Nimbo {

TCommand::TCommand(Action action, float duration, float delay)
    : m_action(std::move(action)), m_duration(duration), m_delay(delay)
{
}

TCommand::TCommand(Tick tick, float duration, float delay)
    : m_tick(std::move(tick)), m_duration(duration), m_delay(delay)
{
}

void TCommand::Update(float dt)
{
    if (m_delay > 0.0f) {
        m_delay -= dt;
        if (m_delay > 0.0f)
            return;
        // The overshoot becomes the step: delay 0.5 with dt 0.75 leaves -0.25, so 0.25 s count.
        dt = -m_delay;
    }
    m_duration -= dt;
    // The last tick is cut to what was left: duration 0.1 with dt 0.25 gives -0.15, so used is
    // 0.1.
    float used = m_duration < 0.0f ? dt + m_duration : dt;
    if (m_tick)
        m_tick(used);
    if (m_action)
        m_action();
    if (m_duration <= 0.0f && !m_completions.empty()) {
        // Moved out first, so they run once even when the command is stepped again.
        std::vector<Action> completions;
        completions.swap(m_completions);
        for (auto& completion : completions)
            if (completion)
                completion();
    }
}

bool TCommand::IsFinished()
{
    return (m_duration <= 0.0f && m_delay <= 0.0f) || !m_active;
}

} // namespace Nimbo
