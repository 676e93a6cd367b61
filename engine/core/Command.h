#pragma once
// A timed command: after a delay, an action (and a tick with the time used) at every step for a duration,
// then the completion callbacks once.

#include <functional>
#include <string>
#include <vector>

namespace Nimbo {

class TCommand
{
public:
    using Action = std::function<void()>;
    using Tick = std::function<void(float)>;

    TCommand(Action action, float duration, float delay);
    TCommand(Tick tick, float duration, float delay);
    virtual ~TCommand() = default;

    // One step of dt seconds; the part of a step after the delay runs out already counts for the duration.
    virtual void Update(float dt);
    // Used up (duration and delay at 0 or less) or inactive.
    virtual bool IsFinished();

    void AddCompletion(Action completion) { m_completions.push_back(std::move(completion)); }
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    float GetDuration() const { return m_duration; }
    float GetDelay() const { return m_delay; }

private:
    Action m_action;
    Tick m_tick;
    float m_duration;
    std::vector<Action> m_completions;
    std::string m_name;
    float m_delay;
    bool m_active = true;
};

} // namespace Nimbo
