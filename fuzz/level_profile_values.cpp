// A player's profile file as the game takes it: listed and opened as the current profile when the application
// starts ("Profile_01.xml" is the input), its progress keys read as the menus and levels read them, and the
// upgrade levels of a level's configuration taken from it, bought further, applied and written back.
#include "FuzzSupport.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Renderer/NullRenderer.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/HotelConfig.h"
#include "app/HotelPackage.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/CurrentProfile.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/PathUtils.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/System.h"

#include <filesystem>

namespace {

// Upgrade records of every kind the profile keeps levels for: for the whole game and per level.
const char kLevel[] = R"xml(<scene>
  <variables>
    <struct name="CharacterPlayerCfg" Speed="220" GlobalUpgrades="-1,(value=1),150,(value=1.25),300,(value=1.5)"/>
    <struct name="Elevator00Cfg" LiftSpeed="240" DoorSpeed="180" Upgrades="-1,(value=1),200,(value=1.5)"/>
    <struct name="HotelRoom03Cfg" Color="blue" Capacity="2" Dependency="Player"
            Upgrades="-1,(clip=Room.Plain),120,(clip=Room.Deluxe,value=20,group=11)"/>
    <struct name="ItemLampCfg" GlobalUpgrades="30,(clip=Lamp.Level1),60,(clip=Lamp.Level2)"/>
    <struct name="ItemRugCfg" Upgrades="45,(clip=Rug,value=2)"/>
  </variables>
  <root>
    <clip name="Room"><clip name="Plain"/><clip name="Deluxe"/></clip>
    <clip name="Lamp"><clip name="Level1"/><clip name="Level2"/></clip>
    <clip name="Rug"/>
  </root>
</scene>
)xml";

// Fills the base class's service pointers in the constructor, so CreateServices has nothing left
// to do. The renderer is the null one, which lets the application start without a window.
class ProfileSystem : public Nimbo::System
{
public:
    ProfileSystem()
    {
        m_renderer = std::make_shared<Nimbo::NullRenderer>();
        m_resourceManager = std::make_shared<Nimbo::ResourceManager>();
        m_configuration = std::make_shared<Nimbo::ProfileManager>(1);
    }
    void CreateServices() override {}
    void SetApplication(std::shared_ptr<NimboAppBase> application) { m_application = std::move(application); }
    // The unchecked cast holds because the constructor stores a ProfileManager in this pointer;
    // putting another type there would break it.
    std::shared_ptr<Nimbo::ProfileManager> Configuration() const
    {
        return std::static_pointer_cast<Nimbo::ProfileManager>(m_configuration);
    }
};

// Carries a screen and a configuration, both assigned by PlayLevel as they become ready. Until
// then, and for the other getters throughout, callers receive empty pointers.
class FuzzGame : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override { return screen; }
    std::shared_ptr<TConfig> GetConfig() override { return config; }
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
    std::shared_ptr<TConfig> config;
};

// Calls the getters for their parsing and range handling and drops the results. The stage read for
// each level from 0 to 9 is fed back into the expert query, so a stage number taken from the file
// is used as an argument too.
void ReadProgress(TGameProfile& profile)
{
    profile.GetLevel();
    profile.GetPoints();
    profile.GetSpecialPointCount();
    profile.GetProgress();
    profile.GetExpertMode();
    profile.IsTutorialAllSkipped();
    profile.IsTutorialAllAsked();
    profile.IsTutorialSkipped("Upgrades");
    profile.IsDifficultySelected();
    profile.GetSpecialStageMinimumPoints();
    profile.IsSpecialStageVisited();
    for (int level = 0; level < 10; ++level) {
        const int stage = profile.GetStage(level);
        profile.GetPointCount(level);
        profile.IsStageExpert(level, stage);
    }
}

// Runs one level's upgrades from load to save. The level number is set on the application first,
// and the screen is created with that application, so both are in place when the configuration is
// built. The scene is the same Level_00 whatever the number, so only the levels kept in the
// profile can differ between calls.
void PlayLevel(const std::shared_ptr<TApplication>& app, int level)
{
    app->SetLevel(level);
    auto game = std::make_shared<FuzzGame>();
    game->screen = std::make_shared<TGameBase>();
    if (!game->screen->Create(game->screen, app, ""))
        return;
    game->screen->SetLevelName("Level_00");
    game->screen->Load();
    game->screen->LoadLevelScene(1u);
    auto config = THotelConfig::Create(game);
    if (!config)
        return;
    // Assigned before the loop because the records are given the game and can ask it for its
    // configuration.
    game->config = config;
    for (const auto& [key, record] : config->GetUpgradeMap()) {
        record->GetLevel();
        record->GetCurrentUpgrade();
        record->GetNextUpgradeCost();
        record->IsAvailableInScene(game);
        // Moves the record to the index it reports as next, then applies it, so the effective
        // speeds read below are taken after the upgrades.
        record->SetLevel(record->GetNextLevelIndex());
        record->ApplyUpgrades(game);
    }
    if (auto player = config->FindCharacterConfig("Player"))
        player->GetEffectiveSpeed();
    if (auto lift = config->FindElevatorConfig(0))
        lift->GetEffectiveLiftSpeed();
    // Saving comes after the loop so that the raised levels are what gets written.
    config->SaveUpgradeLevels();
    // The configuration was created from the game and the game now holds it; dropping this link
    // keeps the two from holding each other alive after the function returns.
    game->config.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The level scene never changes, so it is written once per process, while the profile below is
    // written again for each input.
    static const bool once = [] {
        std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level");
        NimboFuzz::PutFile("properties/level/Level_00.xml", kLevel);
        // Referenced here so the package and its registration are linked in.
        return GameRegistry::Find(HotelPackageDescriptor().title) != nullptr;
    }();
    (void)once;
    const std::string folder = NimboFuzz::ScratchFolder() + "/home";
    // With an error code remove_all reports failure instead of throwing. Clearing the folder keeps
    // files saved by one input from affecting the next.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    NimboFuzz::PutFile("home/Profile_01.xml", data, size);
    // Must precede the configuration load and Init, which look for their files in the data folder.
    Nimbo::SetDataFolder(std::wstring(folder.begin(), folder.end()));
    {
        ProfileSystem system;
        system.Configuration()->LoadGlobalConfig();
        // The game is selected before the application is created and deselected once it has shut
        // down.
        GameRegistry::Select("Murkwell");
        auto app = TApplication::Create();
        system.SetApplication(app);
        if (app && app->Init()) {
            auto profiles = app->GetProfileManager();
            auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
            // Goes on only if there is a manager, a current profile and a game profile behind it;
            // an input that yields none of these still reaches Shutdown.
            if (auto profile = current ? current->AsGameProfile() : nullptr) {
                ReadProgress(*profile);
                PlayLevel(app, profile->GetLevel());
                // The first call uses whatever level the file states; this one adds a fixed level,
                // run after the first has saved its upgrades.
                PlayLevel(app, 3);
            }
            app->Shutdown();
        }
        // Drops the system's reference to the application; the local one, declared after the
        // system, is released before the system is destroyed.
        system.SetApplication(nullptr);
        GameRegistry::Select("");
    }
    // Clears the process-wide current profile so the next input does not start with this one's.
    Nimbo::SetCurrentProfile(nullptr);
    // Back to no data folder, so no other target writes logs.
    Nimbo::SetDataFolder(L"");
    return 0;
}
