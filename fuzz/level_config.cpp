// A level scene read as a game's configuration: its "Cfg" variables built into records, filed by kind and looked up.
#include "FuzzSupport.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "app/GameTables.h"
#include "engine/content/Scene.h"

#include <filesystem>

namespace {

// Customers as the hotel names them, with the request names of the games' table.
class TableCustomerConfig : public TCustomerConfig
{
public:
    // Answers from the shared request table; note that the table function takes the result first
    // and the name second.
    bool FindRequestType(const std::string& name, int& kind) const override
    {
        return FindRequestTypeByName(kind, name);
    }
};

class FuzzConfig : public TConfig
{
public:
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "Client01" passes and "MyClient" does not.
    bool IsCustomerKey(const std::string& key) override { return key.rfind("Client", 0) == 0; }
    std::shared_ptr<TBaseConfig> CreateCustomerConfig(const std::string&) override
    {
        return std::make_shared<TableCustomerConfig>();
    }
};

// Offers nothing but the screen; the other getters return empty pointers and the notifications do
// nothing, so code given this game must cope with both.
class FuzzGame : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override { return screen; }
    std::shared_ptr<TConfig> GetConfig() override { return {}; }
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override { return {}; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return {}; }
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string&, const std::shared_ptr<TRequest>&) override {}
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    void OnSuspend() override {}
    void Retry() override {}
    void AddPoints(int) override {}
    void AddStars(int) override {}

    std::shared_ptr<TGameBase> screen;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process. create_directories returns false when the
    // folder already exists, hence the "|| true" that keeps the value meaningful.
    static const bool folder =
        std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level") || true;
    (void)folder;
    NimboFuzz::PutFile("properties/level/Level_00.xml", data, size);

    auto game = std::make_shared<FuzzGame>();
    // The screen is handed its own shared pointer, so it has to be owned by one before Create is
    // called.
    game->screen = std::make_shared<TGameBase>();
    if (!game->screen->Create(game->screen, nullptr, ""))
        return 0;
    game->screen->SetLevelName("Level_00");
    game->screen->Load();
    // Passes a value with all 32 bits set.
    game->screen->LoadLevelScene(0xFFFFFFFFu);

    auto config = std::make_shared<FuzzConfig>();
    // The scene is loaded before this call because the configuration reaches it through the game's
    // screen.
    config->Load(config, game);
    for (const auto& entry : config->GetRecordList())
        config->FindConfig(entry.first);
    // The keys come from the character map but are looked up as customers, so a null result is
    // possible and is skipped.
    for (const auto& entry : config->GetCharacterMap())
        if (auto customer = config->FindCustomerConfig(entry.first))
            customer->GetRequests();
    config->FindElevatorConfig(0);
    config->GetCurrentLevelConfig();
    return 0;
}
