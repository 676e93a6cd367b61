#include "app/GameScreenFactories.h"

#include "Common/GameBase.h"
#include "app/Application.h"
#include "engine/core/Log.h"

namespace {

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
        LoadLevelScene(endless ? 0x400u : 1u << (stage & 31));
    }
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

// The game screens are not part of this build yet: the factory answers with nothing, which the menus treat as a
// screen that cannot open.
std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>&, const std::string&)
{
    NIMBO_LOG(Nimbo::LogWarning, "the boarding-house game screen is not available");
    return {};
}
