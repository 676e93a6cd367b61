// The headless runner plays as the game does in its window: the player bot plays the start of a shift once drawn by
// the OpenGL back end into a window and once through the null renderer with the pictures decoded on the CPU, and the
// level ends up alike, guest for guest (their rooms, states and places), point for point.
#include "Game/HotelBot.h"

#include "tests/Game/HotelWindowTestSupport.h"

#include <regex>

namespace {

class HotelBotWindowTest : public NimboTest::HotelWindowTest
{
protected:
    // The first seconds of the demo's second shift with the bot's seed; the level described at their end.
    std::string Play(Murkwell::THeadlessOptions options)
    {
        options.folders = {DemoData(), NIMBO_BINARY_DIR};
        options.loadResources = true;
        options.stage = 1;
        options.seed = 5;
        run = Murkwell::THeadlessLevel::Start(options);
        const auto hotel = run ? std::dynamic_pointer_cast<THotelImpl>(run->GetGame()) : nullptr;
        if (!hotel)
            return "did not start";
        Murkwell::THotelBot::TOptions bot;
        bot.seed = 5;
        Murkwell::THotelBot player(*run, bot);
        while (run->GetTime() < 25.0f) {
            player.Act();
            run->Step();
        }
        const std::string description = Murkwell::THotelBot::DescribeLevel(*hotel);
        run.reset();
        return description;
    }
};

TEST_F(HotelBotWindowTest, TheHeadlessShiftIsTheShiftInTheWindow)
{
    const std::string window = Play(WindowOptions());
    const std::string headless = Play({});
    EXPECT_EQ(window, headless);
    // The bot got on with the shift: a guest has its room.
    EXPECT_TRUE(std::regex_search(headless, std::regex("room [0-9]"))) << headless;
}

} // namespace
