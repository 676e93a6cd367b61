/*
 * Fills in the descriptor of one game package and hands it to the game registry during static
 * initialisation. The accessor builds the descriptor on its first call, which the registration at
 * the end makes unless another caller came earlier. Every caller gets a reference to that same
 * object.
 */
#include "app/HotelPackage.h"

#include "app/GameProfile.h"
#include "app/GameScreenFactories.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"

GameDescriptor& HotelPackageDescriptor()
{
    // Built inside the function, so it is complete even when another static object's initialiser
    // asks for it first.
    static GameDescriptor descriptor = [] {
        GameDescriptor d;
        d.title = "Murkwell";
        d.displayTitle = "Murkwell";
        d.publisher = "Orvanta";
        d.dataFolder = "data/hotel";
        d.packageNumber = 1;
        d.localisationFolder = "properties/localized/";
        GameDescriptor::AddTextGroup(d, "Text", 4);
        GameDescriptor::AddTextGroup(d, "TextPlatformSpecific", 5);
        GameDescriptor::AddTextGroup(d, "Url", 7);
        GameDescriptor::AddTextGroup(d, "TextCredits", 0);
        GameDescriptor::AddGameMode(d, 0x10001, "ID_HOTEL_GAME", "", 3, &CreateHotelGameScreen);
        GameDescriptor::AddGameMode(d, 0x10000, "ID_BOARDING_HOUSE_GAME", "", 2, &CreateBoardingHouseGameScreen);
        // Selects the mode added above with CreateHotelGameScreen; a change of that id has to be
        // made here too.
        d.mainGameScreen = 0x10001;
        d.profileNameLength = 8;
        d.unnamedFlag1 = true;
        d.profileFactory = &TGameProfile::Create;
        d.escapeEnabled = true;
        d.confirmExit = true;
        d.iconPath = "../Games/data/hotel/Icon/Icon.ico";
        d.unnamedFlag2 = true;
        d.unnamedFlag3 = true;
        d.unnamedFlag4 = false;
        return d;
    }();
    return descriptor;
}

namespace {
// The executable refers to HotelPackageDescriptor, which keeps this registration linked in.
const bool RegisterHotelPackage = (GameRegistry::Register(&HotelPackageDescriptor()), true);
} // namespace
