/*
 * Appends text groups and game modes to the given descriptor in call order, without looking for
 * duplicates; the screen factory is moved into its entry.
 */
#include "engine/core/GameDescriptor.h"

#include <utility>

void GameDescriptor::AddTextGroup(GameDescriptor& descriptor, const std::string& name, std::int32_t number)
{
    descriptor.textGroups.push_back(TextGroup{name, number});
}

void GameDescriptor::AddGameMode(GameDescriptor& descriptor, std::int32_t screenNumber, const std::string& screenName,
                                 const std::string& layoutPath, std::int32_t flags, ScreenFactory factory)
{
    descriptor.gameModes.push_back(GameMode{screenNumber, screenName, layoutPath, flags, std::move(factory)});
}
