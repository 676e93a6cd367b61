#pragma once
// The list of timed commands that its owner steps once per frame. Main thread only.

#include "engine/core/Command.h"

#include <memory>

namespace Nimbo {

class TCommandManager
{
public:
    using CommandPtr = std::shared_ptr<TCommand>;

    TCommandManager();
    // Safe from inside one of its own callbacks: the step in progress stops touching the list.
    ~TCommandManager();
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    CommandPtr Add(TCommand::Action action, float duration, float delay);
    CommandPtr AddNamed(TCommand::Action action, const std::string& name, float duration, float delay);
    // The same with the name first, as some callers write it.
    CommandPtr AddNamed(const std::string& name, TCommand::Action action, float duration, float delay);
    CommandPtr AddTicking(TCommand::Tick tick, float duration, float delay);
    // An empty pointer is not listed and comes back empty.
    CommandPtr Insert(CommandPtr command);

    // Taken out after the current step, finished or not.
    void QueueRemoval(CommandPtr command);
    void QueueRemoveAll();

    void Update(float dt);
    // Steps the commands listed when the step begins; commands added meanwhile wait for the next step.
    void UpdateCommands(float dt);

    std::size_t GetCount() const { return m_commands.size(); }
    bool IsBusy() const { return m_busy; }

private:
    std::vector<CommandPtr> m_commands;
    std::vector<CommandPtr> m_removals;
    bool m_busy = false;
    // Cleared by the destructor; a step in progress holds a copy and stops once it reads false.
    std::shared_ptr<bool> m_alive;
};

} // namespace Nimbo
