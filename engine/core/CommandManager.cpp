/*
 * Owns a list of timed commands, steps them in the order they were added, and drops the finished
 * ones and those queued for removal. Callbacks run in the middle of a step and may add commands,
 * queue removals or destroy the manager, so a step erases nothing until its callbacks have
 * returned and checks the shared alive flag before touching members again.
 */
#include "engine/core/CommandManager.h"

#include <algorithm>

namespace Nimbo {

TCommandManager::TCommandManager() : m_alive(std::make_shared<bool>(true)) {}

TCommandManager::~TCommandManager()
{
    *m_alive = false;
    // Commands live on as long as someone else holds them; the one being stepped is held by the step.
    if (m_busy)
        QueueRemoveAll();
    else
        m_commands.clear();
}

TCommandManager::CommandPtr TCommandManager::Add(TCommand::Action action, float duration, float delay)
{
    return Insert(std::make_shared<TCommand>(std::move(action), duration, delay));
}

TCommandManager::CommandPtr TCommandManager::AddNamed(TCommand::Action action, const std::string& name, float duration,
                                                      float delay)
{
    CommandPtr command = std::make_shared<TCommand>(std::move(action), duration, delay);
    command->SetName(name);
    return Insert(command);
}

TCommandManager::CommandPtr TCommandManager::AddNamed(const std::string& name, TCommand::Action action, float duration,
                                                      float delay)
{
    return AddNamed(std::move(action), name, duration, delay);
}

TCommandManager::CommandPtr TCommandManager::AddTicking(TCommand::Tick tick, float duration, float delay)
{
    return Insert(std::make_shared<TCommand>(std::move(tick), duration, delay));
}

TCommandManager::CommandPtr TCommandManager::Insert(CommandPtr command)
{
    if (command)
        m_commands.push_back(command);
    return command;
}

void TCommandManager::QueueRemoval(CommandPtr command)
{
    // The queue is emptied by Update alone; a call to UpdateCommands leaves it waiting.
    m_removals.push_back(std::move(command));
}

void TCommandManager::QueueRemoveAll()
{
    // Takes the commands listed now; one added after this call is not removed by it.
    m_removals.insert(m_removals.end(), m_commands.begin(), m_commands.end());
}

void TCommandManager::UpdateCommands(float dt)
{
    // This copy keeps the flag readable after a callback has destroyed the manager, when m_alive
    // itself is gone.
    std::shared_ptr<bool> alive = m_alive;
    // Erased commands die after the list is settled: their callbacks' captures may own this manager.
    std::vector<CommandPtr> erased;
    m_busy = true;
    const std::size_t count = m_commands.size();
    for (std::size_t i = 0; i < count && i < m_commands.size(); ++i) {
        // Held by a copy, as a callback may grow the list and move its elements, or destroy the
        // manager and with it the list.
        CommandPtr command = m_commands[i];
        // An inactive command is not stepped, but the base IsFinished reports it finished, so the
        // pass below drops it without running its completions.
        if (command->IsActive())
            command->Update(dt);
        if (!*alive)
            return;
    }
    // Walks backwards so that an erase shifts only entries already checked. With 3 commands at the
    // start and 1 added meanwhile, it checks 2, 1, 0 and leaves the new one at 3.
    for (std::size_t i = std::min(count, m_commands.size()); i-- > 0;) {
        if (m_commands[i]->IsFinished()) {
            erased.push_back(std::move(m_commands[i]));
            m_commands.erase(m_commands.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_busy = false;
}

void TCommandManager::Update(float dt)
{
    std::shared_ptr<bool> alive = m_alive;
    UpdateCommands(dt);
    if (!*alive)
        return;
    std::vector<CommandPtr> removals;
    // Swapped out first, so a removal queued while the erased commands are destroyed goes into the
    // emptied member list and waits for the next Update.
    removals.swap(m_removals);
    std::vector<CommandPtr> erased;
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
        auto found = std::find(m_commands.begin(), m_commands.end(), *it);
        // A command that finished in this step, or was queued twice, is no longer listed and is
        // passed over.
        if (found != m_commands.end()) {
            erased.push_back(std::move(*found));
            m_commands.erase(found);
        }
    }
}

} // namespace Nimbo
