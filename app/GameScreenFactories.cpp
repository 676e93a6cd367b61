#include "app/GameScreenFactories.h"

#include "Game/HotelGame.h"
#include "boarding/BoardingHouseGame.h"

std::shared_ptr<Nimbo::Widget> CreateHotelGameScreen(const std::shared_ptr<NimboAppBase>& base,
                                                     const std::string& layout)
{
    return THotelGame::CreateScreen(base, layout);
}

std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>& app,
                                                             const std::string& layout)
{
    return CreateBoardingHouseGame(app, layout);
}
