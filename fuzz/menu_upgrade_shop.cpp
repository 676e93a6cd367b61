// A level scene with its upgrade records and the upgrade shop's layout, as the hotel opens the shop over the level:
// the shop lists the records as buttons from the layout, every button is pointed at (its preview and hint panel),
// clicked (bought) and the list reset, and Escape is pressed. The input is the level scene, then the layout, joined
// by the file marker.
#include "FuzzSupport.h"

#include "Game/HeadlessLevel.h"
#include "Game/HotelImpl.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/ButtonEx.h"
#include "menus/MenuManager.h"
#include "menus/MenuUpgradeDialog.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folders =
        (std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level"),
         std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/menu"), true);
    (void)folders;
    const std::vector<std::string> parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 2);
    NimboFuzz::PutFile("properties/level/Level_00.xml", parts.empty() ? std::string() : parts[0]);
    NimboFuzz::PutFile("properties/menu/MenuUpgradeDialog.xml", parts.size() > 1 ? parts[1] : std::string());

    Murkwell::THeadlessOptions options;
    options.endless = size % 2 == 1;
    auto run = Murkwell::THeadlessLevel::Start(options);
    if (!run)
        return 0;
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    const auto app = run->GetApplication();
    if (!hotel || !app)
        return 0;
    if (const auto profile = app->GetProfileManager()->GetCurrentProfile())
        if (const auto game = profile->AsGameProfile())
            game->SetPoints(static_cast<int>(size % 500));
    hotel->SetState(kHotelShop);
    run->Run(0.1f);

    auto shop = app->GetMenuManager()->GetTopScreenAs<TMenuUpgradeDialog>();
    if (!shop)
        return 0;
    // Copies: every click rebuilds the list.
    const auto buttons = shop->GetButtonController()->GetButtons();
    for (const auto& button : buttons) {
        if (const auto& widget = button->GetWidget())
            widget->SetOver(true);
        run->Step();
        if (const auto& widget = button->GetWidget())
            widget->SetOver(false);
        if (button->GetName() != "BackButton")
            shop->GetButtonController()->OnButtonClick(button->GetId(), 0);
        run->Step();
    }
    if (const auto reset = shop->FindButtonByName("ResetButton"))
        shop->GetButtonController()->OnButtonClick(reset->GetId(), 0);
    run->Key(27);
    run->Run(0.1f);
    return 0;
}
