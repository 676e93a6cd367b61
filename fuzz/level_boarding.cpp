// A level scene built as the boarding house and played for a moment: the level build reads the scene's item and
// visitor records, panels, slots, depth groups and way-finding graph; then, with stars to spend, every button of
// the screen is pressed in turn (items, levels, pages, reset, back) while the visitors walk, and Escape is pressed.
#include "FuzzSupport.h"

#include "Game/HeadlessLevel.h"
#include "app/Application.h"
#include "boarding/BoardingHouse.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/ui/Button.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder =
        std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level") || true;
    (void)folder;
    NimboFuzz::PutFile("properties/level/BoardingHouse.xml", data, size);

    Murkwell::THeadlessOptions options;
    options.screenId = 0x10000;
    // Odd sizes play without a profile: no stars, nothing can be bought.
    if (size % 2 == 1)
        options.profileName.clear();
    auto run = Murkwell::THeadlessLevel::Start(options);
    if (!run)
        return 0;
    run->Run(0.1f);
    auto house = std::dynamic_pointer_cast<TBoardingHouseImpl>(run->GetGame());
    if (!house || !house->GetScreen())
        return 0;
    house->AddStars(500);
    for (int round = 0; round < 3; ++round) {
        const auto screen = house->GetScreen();
        if (!screen)
            break;
        std::vector<std::string> names;
        for (const auto& button : screen->GetButtons())
            if (button && button->GetName() != "PlayButton")
                names.push_back(button->GetName());
        for (const std::string& name : names) {
            const auto current = house->GetScreen();
            const auto button = current ? current->FindButtonByName(name) : nullptr;
            if (!button)
                continue;
            if (button->IsCheckBox()) {
                button->ToggleCheck();
                house->OnButtonCheck(button);
            } else {
                house->OnButtonClick(button);
            }
            run->Step();
        }
        run->Run(2.0f);
    }
    run->Key(27);
    run->Run(0.1f);
    return 0;
}
