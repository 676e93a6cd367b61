#include "app/GameScreenFactories.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/Tutorial.h"
#include "app/Application.h"
#include "app/HotelConfig.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/ui/ButtonController.h"

namespace {

// Stands in for the hotel level until it is built: it reads the level's configuration from the scene as the level
// does while it builds, and answers the rest of the game interface with empty parts.
class TLevelStandIn : public IGame
{
public:
    void Build(const std::shared_ptr<TLevelStandIn>& self, const std::shared_ptr<TGameBase>& screen)
    {
        m_screen = screen;
        m_config = THotelConfig::Create(self);
        // Nothing can buy an upgrade here, so the levels read from the profile are never written back.
        m_config->SetUpgradeDirty(false);
        NIMBO_LOG(Nimbo::LogInfo, "%s: %d configuration records (%d stages, %d characters, %d rooms, %d upgrades)",
                  screen->GetLevelName().c_str(), static_cast<int>(m_config->GetRecordList().size()),
                  static_cast<int>(m_config->GetLevelMap().size()),
                  static_cast<int>(m_config->GetCharacterMap().size()), static_cast<int>(m_config->GetRoomMap().size()),
                  static_cast<int>(m_config->GetUpgradeMap().size()));
        // The level's main tutorial, when its scene has one; it asks first when the profile has no answer.
        m_tutorial = TTutorial::Create(self, "");
        if (m_tutorial)
            m_tutorial->Next();
    }
    void Update(float frameTime) { m_commands->Update(frameTime); }

    std::shared_ptr<TGameBase> GetGameScreen() override { return m_screen.lock(); }
    std::shared_ptr<TConfig> GetConfig() override { return m_config; }
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override { return m_tutorial; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return m_commands; }
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string&, const std::shared_ptr<TRequest>&) override {}
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    void OnSuspend() override {}
    void Retry() override {}
    bool CanRetry() override { return false; }
    void AddPoints(int) override {}
    void AddStars(int) override {}

private:
    std::weak_ptr<TGameBase> m_screen;
    std::shared_ptr<THotelConfig> m_config;
    std::shared_ptr<TTutorial> m_tutorial;
    std::shared_ptr<Nimbo::TCommandManager> m_commands = std::make_shared<Nimbo::TCommandManager>();
};

// Until the hotel's own level is built, its game screen shows the current level's scene: the clips of the stage
// being played (or of endless mode), its particle effects, and Escape for the in-game menu.
class TLevelSceneScreen : public TGameBase
{
public:
    void Load() override
    {
        TGameBase::Load();
        const auto app = GetApplication();
        const bool endless = app && app->IsEndlessMode();
        const int stage = app ? app->GetStage() : 0;
        if (!LoadLevelScene(endless ? 0x400u : 1u << (stage & 31)))
            return;
        // The level scene's own buttons (the tutorial's among them).
        GetButtonController()->AttachScene(GetScene());
        m_level = std::make_shared<TLevelStandIn>();
        m_level->Build(m_level, std::static_pointer_cast<TGameBase>(GetSharedSelf()));
        if (app)
            app->SetCurrentGame(m_level);
    }
    void Update(float frameTime) override
    {
        TGameBase::Update(frameTime);
        if (m_level)
            m_level->Update(frameTime);
    }

private:
    std::shared_ptr<TLevelStandIn> m_level;
};

} // namespace

std::shared_ptr<Nimbo::Widget> CreateHotelGameScreen(const std::shared_ptr<NimboAppBase>& base,
                                                     const std::string& layout)
{
    const auto app = std::dynamic_pointer_cast<TApplication>(base);
    auto screen = std::make_shared<TLevelSceneScreen>();
    if (!screen->Create(screen, app, layout))
        return {};
    screen->SetLevelName(TApplication::FormatLevelName(app ? app->GetLevel() : 0));
    NIMBO_LOG(Nimbo::LogInfo, "hotel game screen on %s (no hotel level yet: the scene only)",
              screen->GetLevelName().c_str());
    return screen;
}

std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>& app,
                                                             const std::string& layout)
{
    return CreateBoardingHouseGame(app, layout);
}
