/*
 * Builds the hotel's floating point texts. Create hands an effect back only after Init, which
 * receives the effect's own shared pointer, has succeeded. When a line's value kind needs a text,
 * FormatValue passes it to PointsTextKey, which looks it up in one table.
 */
#include "Game/HotelPointEffect.h"

namespace {

// The position in this table is the point kind: 0 gives COMMON_LUGGAGE_POINTS and 23 gives
// COMMON_CAT. Inserting or moving an entry renumbers the kinds after it.
const char* const kPointKeys[] = {
    "COMMON_LUGGAGE_POINTS",       "COMMON_MEALS_POINTS",         "COMMON_DRINKS_POINTS",
    "COMMON_LABORATORY_POINTS",    "COMMON_PERFUME_POINTS",       "COMMON_CHARM_POINTS",
    "COMMON_LAUNDRY_POINTS",       "COMMON_BOOKS_POINTS",         "COMMON_TRASH_POINTS",
    "COMMON_FAST_SERVICE_POINTS",  "COMMON_COLOR_MACHING_POINTS", "COMMON_CHECKOUT_POINTS",
    "COMMON_IGOR_POINTS",          "COMMON_SLEEPWALK_POINTS",     "COMMON_GIFT_POINTS",
    "COMMON_WAKINGUP_POINTS",      "COMMON_COMBING_POINTS",       "COMMON_FLASHER_POINTS",
    "COMMON_TIP_POINTS",           "COMMON_GOAL_REACHED_POINTS",  "COMMON_EXPERT_REACHED_POINTS",
    "COMMON_CUSTOMER_LOST_POINTS", "COMMON_GO",                   "COMMON_CAT"};

} // namespace

std::shared_ptr<TPointEffect> THotelPointEffect::Create(const std::shared_ptr<IGame>& game, float x, float y,
                                                        const std::string& templateName, int mode)
{
    auto effect = std::make_shared<THotelPointEffect>();
    if (!effect->Init(effect, game, x, y, templateName, mode))
        return nullptr;
    return effect;
}

THotelPointEffect::~THotelPointEffect() = default;

std::string THotelPointEffect::PointsTextKey(int pointKind)
{
    // Taken from the table itself, so a key added at the end is accepted without another change.
    const int count = static_cast<int>(sizeof(kPointKeys) / sizeof(kPointKeys[0]));
    return pointKind >= 0 && pointKind < count ? kPointKeys[pointKind] : "UNKNOWN";
}
