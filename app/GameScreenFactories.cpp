#include "app/GameScreenFactories.h"

#include "Game/HotelGame.h"
#include "engine/core/Log.h"

std::shared_ptr<Nimbo::Widget> CreateHotelGameScreen(const std::shared_ptr<NimboAppBase>& base,
                                                     const std::string& layout)
{
    return THotelGame::CreateScreen(base, layout);
}

// The boarding house is not part of this build yet: the factory answers with nothing, which the menus treat as a
// screen that cannot open.
std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>&, const std::string&)
{
    NIMBO_LOG(Nimbo::LogWarning, "the boarding-house game screen is not available");
    return {};
}
