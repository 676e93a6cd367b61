// The tutorial of a level scene as the hotel screen runs it: its steps read from the scene's "Tutorial" clip, its
// two buttons from the scene's variables, then started and driven by the Next button, the game's actions, the
// timed advances and the Skip button.
#include "FuzzSupport.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/Tutorial.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/ui/ButtonController.h"

#include <filesystem>

namespace {

// Supplies the tutorial with a loaded screen and a command manager, the two services it gets from
// this game. The entry point loads the scene, attaches it to the button controller, then runs two
// tutorials one after the other. Each is started with Next, driven by a repeating cycle of four
// actions and finally skipped. Time passes only when the command manager is updated by hand, and
// both tutorials share that manager.
class FuzzGame : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override { return screen; }
    std::shared_ptr<TConfig> GetConfig() override { return {}; }
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override { return {}; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return commands; }
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string&, const std::shared_ptr<TRequest>&) override {}
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    void OnSuspend() override {}
    void Retry() override {}
    void AddPoints(int) override {}
    void AddStars(int) override {}

    std::shared_ptr<TGameBase> screen;
    std::shared_ptr<Nimbo::TCommandManager> commands = std::make_shared<Nimbo::TCommandManager>();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder =
        std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level") || true;
    (void)folder;
    NimboFuzz::PutFile("properties/level/Level_00.xml", data, size);

    NimboFuzz::DecodingSystem system;
    auto game = std::make_shared<FuzzGame>();
    game->screen = std::make_shared<TGameBase>();
    if (!game->screen->Create(game->screen, nullptr, ""))
        return 0;
    game->screen->SetLevelName("Level_00");
    game->screen->Load();
    game->screen->LoadLevelScene(1u);
    // Done before any tutorial is created, since its buttons come from the scene the controller
    // holds.
    if (auto scene = game->screen->GetScene())
        game->screen->GetButtonController()->AttachScene(scene);

    int ended = 0;
    for (const char* id : {"", "Upgrades"}) {
        auto tutorial = TTutorial::Create(game, id);
        if (!tutorial)
            continue;
        tutorial->Next([&ended] { ++ended; });
        // Twelve turns give three rounds of the four cases, fewer if the tutorial finishes first;
        // the limit also ends a tutorial that never finishes.
        for (int i = 0; i < 12 && !tutorial->IsFinished(); ++i) {
            tutorial->GetCurrentAction();
            tutorial->IsStepHidden();
            switch (i % 4) {
            case 0:
                tutorial->OnNextButton();
                break;
            case 1:
                tutorial->HideAll();
                tutorial->Next();
                break;
            case 2:
                // Moves the clock on by 1.5 in one step, so commands waiting on time can come due
                // without a real wait.
                game->commands->Update(1.5f);
                break;
            default:
                tutorial->Advance([&ended] { ++ended; });
                break;
            }
        }
        // Called even when the loop ended because the tutorial had finished, so skipping is tried
        // in both states.
        tutorial->OnSkipButton();
        // Gives commands still queued by this tutorial time to run before the next one starts on
        // the same manager.
        game->commands->Update(5.0f);
    }
    return 0;
}
