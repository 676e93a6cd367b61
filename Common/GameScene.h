#pragma once
// The level scene and the application as a level's objects reach them through the game: each link may be gone.

#include "Common/GameBase.h"
#include "Common/IGame.h"

#include <memory>

inline std::shared_ptr<Nimbo::Scene> GameSceneOf(const std::shared_ptr<IGame>& game)
{
    std::shared_ptr<TGameBase> screen = game ? game->GetGameScreen() : nullptr;
    return screen ? screen->GetScene() : nullptr;
}

inline std::shared_ptr<TApplication> GameApplicationOf(const std::shared_ptr<IGame>& game)
{
    std::shared_ptr<TGameBase> screen = game ? game->GetGameScreen() : nullptr;
    return screen ? screen->GetApplication() : nullptr;
}
