#include "app/GameScreenFactories.h"

#include "engine/core/Log.h"

// The game screens are not part of this build yet: the factories answer with nothing, which the
// menus treat as a screen that cannot open.
std::shared_ptr<Nimbo::Widget> CreateHotelGameScreen(const std::shared_ptr<NimboAppBase>&, const std::string&)
{
    NIMBO_LOG(Nimbo::LogWarning, "the hotel game screen is not available");
    return {};
}

std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>&, const std::string&)
{
    NIMBO_LOG(Nimbo::LogWarning, "the boarding-house game screen is not available");
    return {};
}
