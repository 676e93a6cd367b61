/*
 * Checks the text keys and templates of point effects, and the sound and particles that an item
 * sets off when it is served. The key test needs no level; the others load a small scene first and
 * read what the test screen recorded.
 */
#include "Common/HotelItem.h"
#include "Game/HotelPointEffect.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(THotelPointEffectKeys, EveryPointKindNamesItsTextAndOthersAreUnknown)
{
    // A sample of the kinds from 0 to 23, with one value past each end. Both -1 and 24 have to
    // give UNKNOWN, so an index outside the range must never reach a table.
    const std::pair<int, const char*> keys[] = {{0, "COMMON_LUGGAGE_POINTS"},
                                                {6, "COMMON_LAUNDRY_POINTS"},
                                                {9, "COMMON_FAST_SERVICE_POINTS"},
                                                {10, "COMMON_COLOR_MACHING_POINTS"},
                                                {12, "COMMON_IGOR_POINTS"},
                                                {15, "COMMON_WAKINGUP_POINTS"},
                                                {21, "COMMON_CUSTOMER_LOST_POINTS"},
                                                {22, "COMMON_GO"},
                                                {23, "COMMON_CAT"},
                                                {24, "UNKNOWN"},
                                                {-1, "UNKNOWN"}};
    for (const auto& key : keys)
        EXPECT_EQ(THotelPointEffect::PointsTextKey(key.first), key.second) << key.first;
    THotelPointEffect effect;
    // The effect is made without a level, so no translated text can be found and the key itself
    // comes back. The argument 10 is taken as a point kind, not printed as a number.
    EXPECT_EQ(effect.FormatValue(10), "COMMON_COLOR_MACHING_POINTS");
}

class THotelPointsTest : public HotelTest::HotelObjectTest
{
};

TEST_F(THotelPointsTest, PointEffectsComeFromTheirTemplateOrNotAtAll)
{
    // The third argument holds the templates. LargePointEffects in the scene is the layer for the
    // effects, while LargePointEffect, without the s, is the template that Create is given by
    // name.
    LoadLevel("", R"(<clip name="LargePointEffects"/>)", R"(<clip name="LargePointEffect">
  <clip name="Line00"><text name="Text" sFont="FONT_MEDIUM"/></clip>
  <clip name="Line01" transy="28"><text name="Text" sFont="FONT_MEDIUM"/></clip>
</clip>)");
    auto effect = THotelPointEffect::Create(game, 100.0f, 200.0f, "LargePointEffect", 0);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->IsActive());
    effect->AddValueAndKeyLine(20, 1, Nimbo::Color(255, 255, 255));
    EXPECT_EQ(effect->GetLineCount(), 2);
    // An unknown template gives null instead of an effect without lines, so callers have to check
    // the result.
    EXPECT_FALSE(THotelPointEffect::Create(game, 0.0f, 0.0f, "LargeZoomPointEffect", 1)) << "no such template";
}

TEST_F(THotelPointsTest, AServedItemPlaysTheLaundryOrTheRequestDoneSound)
{
    LoadLevel("", R"(<clip name="Laundry_Particle"/>)");
    // Both laundry kinds have to take the same branch, with one sound and one particle effect
    // each.
    for (int kind : {THotelItem::kLaundryKind, THotelItem::kLaundrySpecialKind}) {
        THotelItem::Create(game, nullptr, kind, nullptr, nullptr)->OnServed();
        EXPECT_EQ(screen->sounds, Strings{"SOUND_MW_ACTION_LAUNDRY"}) << kind;
        EXPECT_EQ(screen->particles, Strings{"_root.Laundry_Particle"}) << kind;
        // The recorded lists grow across the loop; without clearing them the second kind would be
        // compared with two entries.
        screen->sounds.clear();
        screen->particles.clear();
    }
    // Kind 3 stands for the items that are not laundry: another sound, and no particles at all.
    THotelItem::Create(game, nullptr, 3, nullptr, nullptr)->OnServed();
    EXPECT_EQ(screen->sounds, Strings{"SOUND_MW_REQUEST_DONE"});
    EXPECT_TRUE(screen->particles.empty());

    // Without a level nothing happens.
    auto orphan = THotelItem::Create(nullptr, nullptr, THotelItem::kLaundryKind, nullptr, nullptr);
    ASSERT_TRUE(orphan);
    orphan->OnServed();
}

} // namespace
