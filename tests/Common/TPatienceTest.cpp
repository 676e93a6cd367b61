/*
 * Exercises an icon meter on clips built in memory, without a scene file. Meter() builds a
 * customer clip with numbered icon groups and wraps the meter clip in a TPatience; the tests then
 * change its count, its last icon or its parent. Shown() turns the resulting visibility into a
 * string with one character per group, and stopped effects are seen through the game's screen,
 * which logs the paths it is given.
 */
#include "Common/Patience.h"

#include "Common/GameBase.h"
#include "engine/content/Clip.h"

#include "tests/Common/FakeGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

class StoppingScreen : public TGameBase
{
public:
    void StopParticleByName(const std::string& path) override { stopped.push_back(path); }
    std::vector<std::string> stopped;
};

class TPatienceTest : public testing::Test
{
protected:
    void SetUp() override { game->screen = screen; }

    // A customer clip with a meter "Health" of `groups` icon groups "Heart<i>"; `half` groups from the first have a
    // "HalfIcon", and the group `noIcon` has no "Icon".
    std::shared_ptr<TPatience> Meter(int groups, int half, int noIcon = -1)
    {
        customer = Clip::CreateDetached("Guest");
        customer->SetPosition(100.0f, 50.0f);
        health = customer->CreateChild(nullptr, "Health");
        health->SetPosition(10.0f, -40.0f);
        for (int i = 0; i < groups; ++i) {
            auto group = health->CreateChild(nullptr, "Heart" + std::to_string(i));
            // The default -1 matches no index, so each group gets its "Icon" unless a test names
            // one to leave out.
            if (i != noIcon)
                group->CreateChild(nullptr, "Icon");
            if (i < half)
                group->CreateChild(nullptr, "HalfIcon");
            group->CreateChild(nullptr, "Particle");
        }
        return TPatience::Create(game, health);
    }
    // "1" for a shown full icon, "h" for a shown half, "." for neither.
    static std::string Shown(const TPatience& meter)
    {
        std::string out;
        for (int i = 0; i < meter.GetMaxIcons(); ++i) {
            const auto half = meter.GetHalfIcon(i);
            const auto icon = meter.GetIcon(i);
            // The half is asked first, so a group showing both of its icons would read "h" and not
            // "1".
            out += half && half->IsVisible() ? 'h' : icon && icon->IsVisible() ? '1' : '.';
        }
        return out;
    }

    std::shared_ptr<StoppingScreen> screen = std::make_shared<StoppingScreen>();
    std::shared_ptr<NimboTest::FakeGame> game = std::make_shared<NimboTest::FakeGame>();
    std::shared_ptr<Clip> customer;
    std::shared_ptr<Clip> health;
};

TEST_F(TPatienceTest, LoweringHidesIconsAndStopsTheirEffectsRaisingRestartsNone)
{
    auto meter = Meter(5, 5);
    EXPECT_EQ(meter->GetIconCount(), 5);
    EXPECT_EQ(Shown(*meter), "11111") << "half icons start hidden";
    meter->SetIconCount(3);
    EXPECT_EQ(Shown(*meter), "111..");
    // The paths run from the customer's clip name down to the effect, lowest group first, and only
    // for the groups that went out.
    EXPECT_EQ(screen->stopped,
              (std::vector<std::string>{"Guest.Health.Heart3.Particle", "Guest.Health.Heart4.Particle"}));
    meter->SetIconCount(5);
    EXPECT_EQ(Shown(*meter), "11111");
    EXPECT_EQ(screen->stopped.size(), 2u);
    // 6 is more than the five groups and -1 is below zero. Both leave the count as it was; a -1
    // clamped to 0 would have emptied the meter.
    for (int ignored : {6, -1}) {
        meter->SetIconCount(ignored);
        EXPECT_EQ(meter->GetIconCount(), 5);
        EXPECT_EQ(Shown(*meter), "11111");
    }
}

TEST_F(TPatienceTest, TheLastIconShowsAsAHalfUntilTheNextCount)
{
    auto meter = Meter(3, 2);
    meter->SetIconCount(2);
    meter->SetLastIconHalf(true);
    EXPECT_EQ(Shown(*meter), "1h.");
    meter->SetLastIconHalf(false);
    EXPECT_EQ(Shown(*meter), "1h.") << "a shown half stays";
    // Setting the same count again is not without effect: it is what turns the half in group 1
    // back into a full icon.
    meter->SetIconCount(2);
    EXPECT_EQ(Shown(*meter), "11.");

    meter->SetIconCount(3);
    meter->SetLastIconHalf(true);
    EXPECT_EQ(Shown(*meter), "111") << "group 2 has no half icon";
    meter->SetIconCount(0);
    // With a count of 0 there is no last icon, so nothing may light up here.
    meter->SetLastIconHalf(true);
    EXPECT_EQ(Shown(*meter), "...");
}

// A group without "Icon" used to take its effect's path from the missing icon.
TEST_F(TPatienceTest, AGroupWithoutIconIsSkippedButItsEffectStillStops)
{
    auto meter = Meter(3, 0, 1);
    EXPECT_FALSE(meter->GetIcon(1));
    meter->SetIconCount(0);
    EXPECT_EQ(Shown(*meter), "...");
    EXPECT_EQ(screen->stopped, (std::vector<std::string>{"Guest.Health.Heart0.Particle", "Guest.Health.Heart1.Particle",
                                                         "Guest.Health.Heart2.Particle"}));
    meter->SetIconCount(3);
    EXPECT_EQ(Shown(*meter), "1.1");
    EXPECT_FALSE(TPatience::Create(game, nullptr)) << "no meter clip, no meter";
}

TEST_F(TPatienceTest, ItMovesBetweenClipsWithoutMovingOnScreen)
{
    auto meter = Meter(2, 0);
    auto room = Clip::CreateDetached("Room");
    room->SetPosition(300.0f, 200.0f);
    auto bed = room->CreateChild(nullptr, "Bed");
    bed->SetPosition(-20.0f, 30.0f);
    // The meter clip starts at (100 + 10, 50 - 40) = (110, 10) in world units, and both attaches
    // have to keep it there.
    const auto home = health->GetWorldPosition();

    meter->ReturnToOwner();
    EXPECT_EQ(health->GetParent(), customer) << "at home already";
    meter->AttachTo(room);
    EXPECT_EQ(health->GetParent(), room);
    EXPECT_EQ(meter->GetOwner(), customer);
    meter->AttachTo(bed);
    EXPECT_EQ(health->GetParent(), bed);
    EXPECT_EQ(meter->GetOwner(), customer) << "the second attach returned home first";
    // Only "Bed" is left in the room: the meter clip moved on and did not stay behind as a second
    // child.
    EXPECT_EQ(room->GetChildCount(), 1);
    EXPECT_FLOAT_EQ(health->GetWorldPosition().x, home.x);
    EXPECT_FLOAT_EQ(health->GetWorldPosition().y, home.y);
    meter->ReturnToOwner();
    EXPECT_EQ(health->GetParent(), customer);
    EXPECT_FALSE(meter->GetOwner());
    EXPECT_FLOAT_EQ(health->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(health->GetPosition().y, -40.0f);

    // The position is taken in world units: 500 less the customer's 100 gives a local x of 400.
    // The home position is kept apart from it, so its y still reads -40 afterwards.
    meter->SetPosition({500.0f, 60.0f});
    EXPECT_FLOAT_EQ(health->GetPosition().x, 400.0f);
    meter->SetVisible(false);
    EXPECT_FALSE(meter->IsVisible());
    EXPECT_FLOAT_EQ(meter->GetHomePosition().y, -40.0f);
}

} // namespace
