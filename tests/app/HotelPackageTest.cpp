/*
 * Pins the contents of the hotel package's descriptor and its entry in the game registry. The
 * first test looks the descriptor up by title without registering anything itself; the second
 * reads the fields, then walks the text groups and game modes in their stored order.
 */
#include "app/HotelPackage.h"

#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"

#include <gtest/gtest.h>

#include <string>

TEST(HotelPackage, RegisteredBeforeMainUnderItsTitle)
{
    // Compares addresses, so the registry must hold the very object that the accessor returns, not
    // an equal copy.
    EXPECT_EQ(GameRegistry::Find("Murkwell"), &HotelPackageDescriptor());
}

TEST(HotelPackage, DescriptorValues)
{
    const GameDescriptor& d = HotelPackageDescriptor();
    EXPECT_EQ(d.displayTitle, "Murkwell");
    EXPECT_EQ(d.publisher, "Orvanta");
    EXPECT_EQ(d.dataFolder, "data/hotel");
    EXPECT_EQ(d.versionText, "");
    EXPECT_EQ(d.packageNumber, 1);
    EXPECT_EQ(d.localisationFolder, "properties/localized/");
    EXPECT_EQ(d.mainGameScreen, 0x10001);
    EXPECT_EQ(d.profileNameLength, 8);
    EXPECT_TRUE(d.escapeEnabled);
    EXPECT_TRUE(d.confirmExit);
    EXPECT_STREQ(d.iconPath, "../Games/data/hotel/Icon/Icon.ico");
    EXPECT_TRUE(d.unnamedFlag1 && d.unnamedFlag2 && d.unnamedFlag3);
    EXPECT_FALSE(d.unnamedFlag4);
    EXPECT_EQ(d.extraVersionText, "");
    EXPECT_TRUE(static_cast<bool>(d.profileFactory));

    const std::pair<const char*, int> groups[] = {
        {"Text", 4}, {"TextPlatformSpecific", 5}, {"Url", 7}, {"TextCredits", 0}};
    // A wrong size ends the test before the loop indexes four entries.
    ASSERT_EQ(d.textGroups.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.textGroups[i].name, groups[i].first);
        EXPECT_EQ(d.textGroups[i].number, groups[i].second);
    }

    ASSERT_EQ(d.gameModes.size(), 2u);
    // 65537 is 0x10001, the same number that mainGameScreen holds above.
    EXPECT_EQ(d.gameModes[0].screenNumber, 65537);
    EXPECT_EQ(d.gameModes[0].screenName, "ID_HOTEL_GAME");
    EXPECT_EQ(d.gameModes[0].flags, 3);
    EXPECT_EQ(d.gameModes[1].screenNumber, 65536);
    EXPECT_EQ(d.gameModes[1].screenName, "ID_BOARDING_HOUSE_GAME");
    EXPECT_EQ(d.gameModes[1].flags, 2);
    for (const GameMode& mode : d.gameModes) {
        EXPECT_EQ(mode.layoutPath, "");
        EXPECT_TRUE(static_cast<bool>(mode.factory));
    }
}
