// Every stage of the demo data's five levels as a player opens it, the endless stage of each included: the level
// builds, every guest of the stage's schedule is one the level can make (its record and its library template exist),
// the first guest arrives at the reception, and every room's node tells the room's floor.
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRoom.h"
#include "app/Config.h"
#include "app/GameProfile.h"
#include "app/GameRecords.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "menus/MenuBase.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class DemoStagesTest : public NimboTest::HeadlessLevelTest
{
protected:
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
};

TEST_F(DemoStagesTest, EveryStageOfEveryLevelBuildsAndItsFirstGuestArrives)
{
    for (int level = 0; level < 5; ++level) {
        // Stage 10 is the endless shift, which the main menu starts.
        for (int stage = 0; stage <= 10; ++stage) {
            SCOPED_TRACE("level " + std::to_string(level) + " stage " + std::to_string(stage));
            Murkwell::THeadlessOptions options;
            options.level = level;
            options.stage = stage;
            options.endless = stage == 10;
            ASSERT_TRUE(StartDemo(options));
            // A player who skips the tutorials: the first shift's tutorial lets its first guest in itself.
            const auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
            ASSERT_TRUE(profile && profile->AsGameProfile());
            profile->AsGameProfile()->SetTutorialAll(true, true);
            const auto hotel = Hotel();
            ASSERT_TRUE(hotel) << "the level was not built";

            const auto record = hotel->GetConfig() ? hotel->GetConfig()->GetCurrentLevelConfig() : nullptr;
            ASSERT_TRUE(record);
            EXPECT_EQ(hotel->GetSchedule().size(), record->GetCustomerTemplates().size())
                << "a scheduled guest without its record is left out";
            const auto scene = run->GetScreen()->GetScene();
            for (const auto& info : hotel->GetSchedule())
                EXPECT_TRUE(scene->FindClip("_library." + info->mTemplate)) << info->mName << ": " << info->mTemplate;

            ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
            ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetCustomers().empty(); }, 20.0f));
            EXPECT_EQ(hotel->GetCustomers().front()->GetState(), ARRIVAL);
            for (const auto& [number, room] : hotel->GetRooms())
                EXPECT_GE(room->GetFloor(), 0) << "room " << number << ": its node names no floor";
            run.reset();
        }
    }
}

} // namespace
