#pragma once
// The factories the hotel package stores for its two game modes.

#include <memory>
#include <string>

class NimboAppBase;
namespace Nimbo {
class Widget;
}

std::shared_ptr<Nimbo::Widget> CreateHotelGameScreen(const std::shared_ptr<NimboAppBase>& app,
                                                     const std::string& layout);
std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGameScreen(const std::shared_ptr<NimboAppBase>& app,
                                                             const std::string& layout);
