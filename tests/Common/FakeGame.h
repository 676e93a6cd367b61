#pragma once
// Test doubles for the level side of the games, shaped as the hotel and the boarding house fill them: a bare game
// screen holding a loaded level scene, and a level that answers the game interface with that screen and a
// configuration built over it.

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/Config.h"
#include "engine/content/Scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NimboTest {

// A game screen without a game of its own: Load runs as the widget manager would run it, then the level scene
// "properties\level\<levelName>.xml" is read with the variant mask.
class SceneGameScreen : public TGameBase
{
public:
    static std::shared_ptr<SceneGameScreen> Make(const std::shared_ptr<TApplication>& app, const std::string& levelName,
                                                 std::uint32_t mask = 0xFFFFFFFFu)
    {
        auto screen = std::make_shared<SceneGameScreen>();
        if (!screen->Create(screen, app, ""))
            return {};
        screen->SetLevelName(levelName);
        screen->Load();
        screen->levelLoaded = screen->LoadLevelScene(mask);
        return screen;
    }

    bool levelLoaded = false;
};

// A level that keeps what it is told. The screen is held weakly, as a level holds its owner.
class FakeGame : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override { return screen.lock(); }
    std::shared_ptr<TConfig> GetConfig() override { return config; }
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override { return {}; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return {}; }
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string& name, const std::shared_ptr<TRequest>& request) override
    {
        requests.emplace_back(name, request);
    }
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    void OnSuspend() override { ++suspends; }
    void Retry() override { ++retries; }
    bool CanRetry() override { return canRetry; }
    void AddPoints(int value) override { points += value; }
    void AddStars(int value) override { stars += value; }

    std::weak_ptr<TGameBase> screen;
    std::shared_ptr<TConfig> config;
    std::vector<std::pair<std::string, std::shared_ptr<TRequest>>> requests;
    int suspends = 0;
    int retries = 0;
    bool canRetry = true;
    int points = 0;
    int stars = 0;
};

// Builds a configuration of the given kind over the game, as the games' factories do, and hands it to the game.
template <class Config = TConfig> std::shared_ptr<Config> LoadConfig(const std::shared_ptr<FakeGame>& game)
{
    auto config = std::make_shared<Config>();
    config->Load(config, game);
    if (game)
        game->config = config;
    return config;
}

} // namespace NimboTest
