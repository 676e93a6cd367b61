#pragma once
// A running level as its game screen, the application, the menus and the level's own objects reach it. The hotel and
// the boarding house implement it; the level is owned by its game screen and everyone else holds it weakly.

#include <memory>
#include <string>

class TGameBase;
class TConfig;
class TCharacter;
class TTutorial;
class TElevator;
class TRequest;
namespace Nimbo {
class TCommandManager;
}

class IGame
{
public:
    virtual ~IGame() = default;

    virtual std::shared_ptr<TGameBase> GetGameScreen() = 0;
    virtual std::shared_ptr<TConfig> GetConfig() = 0;
    // Empty where the level has no player character.
    virtual std::shared_ptr<TCharacter> GetPlayer() = 0;
    virtual std::shared_ptr<TTutorial> GetTutorial() = 0;
    // The level's own timed commands, stepped by the level.
    virtual std::shared_ptr<Nimbo::TCommandManager> GetCommandList() = 0;
    virtual std::shared_ptr<TElevator> GetElevator(int index) = 0;
    virtual void RegisterRequest(const std::string& name, const std::shared_ptr<TRequest>& request) = 0;
    virtual void ReleaseObject(const std::shared_ptr<void>& object) = 0;
    // The application lost the input focus.
    virtual void OnSuspend() = 0;
    virtual void Retry() = 0;
    virtual bool CanRetry() { return true; }
    virtual void AddPoints(int points) = 0;
    virtual void AddStars(int stars) = 0;
};
