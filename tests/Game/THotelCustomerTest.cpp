// Hotel guests in a headless level: arrival on the schedule, their kinds, patience at the reception, moods, the
// guest's states and its removal, and spawning in endless mode.

#include "Common/Item.h"
#include "Common/Patience.h"
#include "Common/Reception.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/LuggageStore.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "menus/MenuBase.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Murkwell::THeadlessOptions;

// Two waiting places, three luggage slots; four guests, three due at once and one after the level's time.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="60" Customers="0,ClientA,0,ClientB,0,ClientA,100,ClientA"/>
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="ClientACfg" Template="Guest" Patience="4" PatiencePenalty="1" Requests="1,Food,2,Drink(0),3,Cat"/>
    <struct name="ClientBCfg" Template="Guest" Patience="30" PatiencePenalty="5" Requests="1,Food" Tag="Zombie"/>
    <struct name="ClientCCfg" Template="Guest" Patience="30" PatiencePenalty="10" Requests="1,Food" Tag="Scientist"/>
    <struct name="ClientDCfg" Template="Guest" Requests="1,Food" Tag="devil"/>
    <struct name="ClientECfg" Template="Guest" Requests="1,Food" Tag="Devil "/>
    <struct name="ClientFCfg" Template="Guest" Requests="1,Food" Tag="Dracula"/>
    <struct name="ClientGCfg" Template="Guest" Requests="1,Food" CatTemplate="NoSuchCat"/>)x";

const char* const kLibrary = R"x(
    <clip name="Guest">
      <clip name="AnimIdle">
        <clip name="Normal"><FilledRect name="Body" width="10" height="20"/></clip>
        <clip name="Irritated"><FilledRect name="Body" width="10" height="20"/></clip>
        <clip name="Angry"><FilledRect name="Body" width="10" height="20"/></clip>
      </clip>
      <clip name="AnimSorrow"><FilledRect name="Body" width="10" height="20"/></clip>
      <clip name="AnimJoy"><FilledRect name="Body" width="10" height="20"/></clip>
      <clip name="Health">
        <clip name="H0"><FilledRect name="Icon" width="4" height="4"/><FilledRect name="HalfIcon" width="2" height="4"/></clip>
        <clip name="H1"><FilledRect name="Icon" width="4" height="4"/><FilledRect name="HalfIcon" width="2" height="4"/></clip>
        <clip name="H2"><FilledRect name="Icon" width="4" height="4"/><FilledRect name="HalfIcon" width="2" height="4"/></clip>
        <clip name="H3"><FilledRect name="Icon" width="4" height="4"/><FilledRect name="HalfIcon" width="2" height="4"/></clip>
        <clip name="H4"><FilledRect name="Icon" width="4" height="4"/><FilledRect name="HalfIcon" width="2" height="4"/></clip>
      </clip>
      <clip name="Particle"/>
    </clip>)x";

const char* const kRoot = R"x(
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"><FilledRect name="Body" width="10" height="20"/></clip></clip>
    </clip>
    <clip name="LuggageStore"><clip name="Slot01"/><clip name="Slot02"/><clip name="Slot03"/></clip>
    <clip name="HUD"><clip name="Health"/></clip>
    <clip name="EndOfShift"/>
    <graph name="Ways">
      <node name="Lobby" id="StartDef" transx="100" transy="500"/>
      <node name="Desk1" id="Reception00Slot01" transx="150" transy="500"/>
      <node name="Desk2" id="Reception00Slot02" transx="200" transy="500"/>
      <node name="Bag1" id="LuggageSlot01" transx="10" transy="500"/>
      <node name="Bag2" id="LuggageSlot02" transx="20" transy="500"/>
      <node name="Bag3" id="LuggageSlot03" transx="30" transy="500"/>
      <node name="Laundry" id="LaundryDef" transx="300" transy="500"/>
    </graph>)x";

class THotelCustomerTest : public NimboTest::HeadlessLevelTest
{
protected:
    bool Start(THeadlessOptions options = {}, const std::string& variables = kVariables,
               const std::string& root = kRoot)
    {
        if (!StartOn(SceneText(variables, root, kLibrary), options))
            return false;
        hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        // The player has answered the tutorial question: a level's tutorial starts at once.
        if (const auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile())
            profile->AsGameProfile()->SetTutorialAll(false, true);
        return hotel && run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f);
    }
    // A guest made from the template by hand, as the spawning makes one, without a place.
    std::shared_ptr<THotelCustomer> Make(const std::string& record, const std::string& name = "Manual")
    {
        const auto scene = run->GetScreen()->GetScene();
        auto clip = scene->GetRoot()->FindChild("Characters")->AddCopyOf(scene->FindClip("_library.Guest"));
        clip->SetName(name);
        return THotelCustomer::Create(hotel, clip, hotel->GetHotelConfig()->FindCustomerConfig(record));
    }
    std::shared_ptr<THotelRequest> ReceptionRequest(const std::shared_ptr<THotelCustomer>& guest) const
    {
        return guest->GetCurrentRequest();
    }

    std::shared_ptr<THotelImpl> hotel;
};

// In endless mode a record's guest comes again under the same clip name, possibly while the earlier one is still
// in the hotel: each keeps its own requests, which run, run down and are served for it alone.
TEST_F(THotelCustomerTest, AGuestArrivingAgainBesideItsNamesakeKeepsItsRequestsApart)
{
    THeadlessOptions options;
    options.endless = true;
    const char* const variables = R"x(
        <struct name="Level00Cfg" Time="2" Customers="0,ClientB"/>
        <struct name="CharacterPlayerCfg" Speed="100"/>
        <struct name="ClientBCfg" Template="Guest" Patience="30" PatiencePenalty="5" Requests="1,Food"/>)x";
    ASSERT_TRUE(Start(options, variables));
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetCustomers().size() == 2; }, 10.0f));
    const auto first = hotel->GetCustomers()[0];
    const auto second = hotel->GetCustomers()[1];
    EXPECT_EQ(first->GetClip()->GetName(), second->GetClip()->GetName());
    EXPECT_NE(first->GetRequestKey(), second->GetRequestKey());
    run->Run(1.0f);
    for (const auto& guest : {first, second}) {
        const auto request = guest->GetCurrentRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetItem()->GetKind(), kRequestReception);
        EXPECT_EQ(hotel->FindActiveRequest(guest->GetRequestKey()).get(), request.get());
        EXPECT_LT(request->GetRemainingPeriod(), request->GetPeriod()) << "its patience runs down";
    }
}

TEST_F(THotelCustomerTest, GuestsArriveOnScheduleWhilePlacesLastAndBeforeTheLevelsTime)
{
    ASSERT_TRUE(Start());
    run->Step();
    // Two places: the first two records come in schedule order, the third waits.
    ASSERT_EQ(hotel->GetCustomers().size(), 2u);
    EXPECT_EQ(hotel->GetCustomers()[0]->GetClip()->GetName(), "Customer00");
    EXPECT_EQ(hotel->GetCustomers()[1]->GetClip()->GetName(), "Customer01");
    EXPECT_EQ(hotel->GetCustomers()[0]->GetPlace()->number, 1);
    EXPECT_EQ(hotel->GetCustomers()[1]->GetPlace()->number, 2);
    EXPECT_EQ(hotel->GetLuggageStore()->GetSlots().size(), 3u);
    ASSERT_EQ(hotel->GetSchedule().size(), 2u);
    EXPECT_EQ(hotel->GetSchedule().front()->mIndex, 2);
    EXPECT_FALSE(hotel->GetSchedule().front()->mSpawned);
    for (const auto& guest : hotel->GetCustomers()) {
        EXPECT_EQ(guest->GetState(), ARRIVAL);
        ASSERT_TRUE(guest->GetCurrentRequest());
        EXPECT_EQ(guest->GetCurrentRequest()->GetItem()->GetKind(), kRequestReception);
        EXPECT_EQ(hotel->GetRequests().at(guest->GetClip()->GetName()).front(), guest->GetCurrentRequest());
    }

    // The first guest (patience 4 s) loses its hearts at the reception and leaves; the waiting record takes its
    // place. The record due after the level's time never comes.
    std::weak_ptr<THotelCustomer> first = hotel->GetCustomers()[0];
    ASSERT_TRUE(run->RunUntil([&] { return first.expired(); }, 40.0f));
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetSchedule().size() == 1u; }, 1.0f));
    EXPECT_EQ(hotel->GetCustomers().back()->GetClip()->GetName(), "Customer02");
    EXPECT_FALSE(run->GetScreen()->GetScene()->FindClip("_root.Characters.Customer00"));
    run->Run(70.0f);
    ASSERT_EQ(hotel->GetSchedule().size(), 1u);
    EXPECT_EQ(hotel->GetSchedule().front()->mIndex, 3);
    const std::string log = LogText();
    EXPECT_NE(log.find("Customer00( 1): In reception at slot 1"), std::string::npos);
    EXPECT_NE(log.find("Customer00( 0): Destroyed"), std::string::npos);
}

TEST_F(THotelCustomerTest, AScheduleOfImpatientGuestsRunsToItsEndAndTheShiftCloses)
{
    std::string variables = kVariables;
    variables.replace(variables.find("Customers=\""), 55, "Customers=\"0,ClientA,1,ClientG,1,ClientA,2,ClientA\"/>");
    ASSERT_TRUE(Start({}, variables));
    // Three guests come and go (two places); the one whose cat template is missing never comes and its record
    // stays claimed, so the shift ends once the time is over and the hotel is empty.
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetSchedule().size() == 1u && hotel->GetCustomers().empty(); },
                              60.0f));
    EXPECT_EQ(hotel->GetSchedule().front()->mName, "ClientG");
    EXPECT_TRUE(hotel->GetSchedule().front()->mSpawned);
    EXPECT_NE(LogText().find("guest 1 (ClientG) could not be created"), std::string::npos);
    EXPECT_EQ(hotel->GetReceptions()[0]->HasFreeSlot(), true);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelFinished; }, 70.0f));
    EXPECT_LT(hotel->GetTimeLeft(), -3.0f);
}

TEST_F(THotelCustomerTest, HeartsDrainWithHalfHeartsMoodsAndPenalties)
{
    ASSERT_TRUE(Start());
    run->Step();
    const auto guest = hotel->GetCustomers()[1]; // patience 30, penalty 5, a meter of 5
    const auto meter = guest->GetPatienceMeter();
    ASSERT_TRUE(meter);
    const auto request = guest->GetCurrentRequest();
    EXPECT_FLOAT_EQ(request->GetPeriod(), 30.0f);
    EXPECT_EQ(meter->GetIconCount(), 5);
    EXPECT_EQ(guest->GetAnimation()->GetName(), "Normal");
    const auto idle = guest->GetClip()->FindChild("AnimIdle");

    run->Run(10.0f);
    EXPECT_FALSE(meter->GetHalfIcon(4)->IsVisible()) << "the first half of a period shows a whole heart";
    run->Run(10.0f);
    EXPECT_TRUE(meter->GetHalfIcon(4)->IsVisible()) << "the second half shows half of it";
    EXPECT_FALSE(meter->GetIcon(4)->IsVisible());

    ASSERT_TRUE(run->RunUntil([&] { return meter->GetIconCount() == 4; }, 11.0f));
    EXPECT_FLOAT_EQ(request->GetPeriod(), 25.0f);
    EXPECT_EQ(guest->GetAnimation()->GetName(), "Irritated");
    EXPECT_TRUE(idle->FindChild("Irritated")->IsVisible());
    EXPECT_FALSE(idle->FindChild("Normal")->IsVisible());
    const auto changes = Nimbo::Clip::ShownChanges();
    EXPECT_TRUE(guest->PlayAnimation(TCharacter::kIdle, guest->GetDirection()));
    EXPECT_EQ(Nimbo::Clip::ShownChanges(), changes) << "the mood shown already is neither hidden nor shown again";
    ASSERT_TRUE(run->RunUntil([&] { return meter->GetIconCount() == 2; }, 50.0f));
    // 30 - 3 x 5: the third heart lost shortens the periods to 15 s.
    EXPECT_FLOAT_EQ(request->GetPeriod(), 15.0f);
    EXPECT_EQ(guest->GetAnimation()->GetName(), "Angry");
}

TEST_F(THotelCustomerTest, APenaltyAtOrBelowZeroIsOneSecond)
{
    ASSERT_TRUE(Start());
    run->Step();
    const auto guest = Make("ClientC"); // patience 30, penalty 10
    ASSERT_TRUE(guest);
    guest->StartRequest(kRequestFood, -1.0f);
    const auto request = guest->GetCurrentRequest();
    guest->GetPatienceMeter()->SetIconCount(3);
    guest->SetState(REQUEST);
    request->Update(0.01f);
    request->Trigger();
    EXPECT_EQ(guest->GetPatienceMeter()->GetIconCount(), 2);
    EXPECT_FLOAT_EQ(request->GetPeriod(), 1.0f);
    EXPECT_NE(LogText().find("Resulting patience is 0.00, setting to one second."), std::string::npos);
}

TEST_F(THotelCustomerTest, KindsComeFromTheTagAndTheQueueFromTheRecord)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* record;
        bool devil, dracula, zombie, scientist;
        int replays;
    };
    for (const Case& c : {Case{"ClientA", false, false, false, false, 5}, Case{"ClientB", false, false, true, false, 3},
                          Case{"ClientC", false, false, false, true, 5}, Case{"ClientD", false, false, false, false, 5},
                          Case{"ClientE", false, false, false, false, 5}, Case{"ClientF", false, true, false, false, 5}}) {
        const auto guest = Make(c.record);
        ASSERT_TRUE(guest) << c.record;
        EXPECT_EQ(guest->IsDevil(), c.devil) << c.record;
        EXPECT_EQ(guest->IsDracula(), c.dracula) << c.record;
        EXPECT_EQ(guest->IsZombie(), c.zombie) << c.record;
        EXPECT_EQ(guest->IsScientist(), c.scientist) << c.record;
        EXPECT_EQ(guest->GetCheckoutReplays(), c.replays) << c.record;
        EXPECT_EQ(guest->GetState(), ARRIVAL);
        EXPECT_TRUE(guest->GetParticleClip());
    }
    // Food passes its draw; Drink(0) almost never does; a guest without a cat never asks for it.
    const auto guest = Make("ClientA");
    ASSERT_EQ(guest->GetRequestQueue().size(), 1u);
    EXPECT_EQ(guest->GetRequestQueue().front().GetKind(), kRequestFood);
    // A cat template the library lacks: no guest.
    EXPECT_FALSE(Make("ClientG"));
}

TEST_F(THotelCustomerTest, StatesRunTheirEntryWorkOnceAndRemovalHappensOnce)
{
    ASSERT_TRUE(Start());
    run->Step();
    // Without a waiting place, arrival starts no request and builds no hit areas.
    const auto guest = Make("ClientA", "Loner");
    guest->SetState(ARRIVAL);
    EXPECT_FALSE(guest->GetCurrentRequest());
    EXPECT_FALSE(guest->HasHitAreas());

    // A check-out leaves the laundry once; its animation (no picture that ends) finishes 1.5 s later from the
    // level's commands, without taking the guest's own timer.
    bool timerRan = false;
    guest->SetPatience(5.0f, [&] { timerRan = true; });
    guest->SetState(CHECKED_OUT);
    guest->SetState(CHECKED_OUT);
    EXPECT_EQ(guest->GetAction(), TCharacter::kJoy);
    ASSERT_EQ(hotel->GetRequests().at("Loner").size(), 1u);
    EXPECT_EQ(guest->GetCurrentRequest()->GetItem()->GetKind(), kRequestLaundry);
    EXPECT_FLOAT_EQ(guest->GetPatience(), 5.0f);
    for (int i = 0; i < 100; ++i) {
        hotel->GetCommandList()->Update(0.02f);
        guest->Update(0.02f);
    }
    EXPECT_TRUE(guest->IsRemoved());
    EXPECT_EQ(guest->GetAction(), TCharacter::kNone);
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(hotel->GetRequests().at("Loner").front()->GetState(), TRequest::kCancelled);

    // Lost a second time: nothing at all happens, not even the choice of its animation.
    const auto other = Make("ClientA", "Other");
    other->SetState(LOST);
    EXPECT_EQ(other->GetAction(), TCharacter::kSorrow);
    other->SetAction(TCharacter::kIdle, TCharacter::kNone);
    other->SetState(LOST);
    EXPECT_EQ(other->GetAction(), TCharacter::kIdle);
}

// A level without a laundry: a guest checking out leaves no washing that no one could take away, and goes when its
// animation ends.
TEST_F(THotelCustomerTest, WithoutALaundryACheckOutLeavesNoWashingAndTheGuestGoes)
{
    std::string root = kRoot;
    const std::string laundry = R"(<node name="Laundry" id="LaundryDef" transx="300" transy="500"/>)";
    root.erase(root.find(laundry), laundry.size());
    ASSERT_TRUE(Start({}, kVariables, root));
    run->Step();
    const auto guest = Make("ClientA", "Loner");
    guest->SetState(CHECKED_OUT);
    EXPECT_EQ(guest->GetAction(), TCharacter::kJoy);
    EXPECT_EQ(hotel->GetRequests().count("Loner"), 0u);
    for (int i = 0; i < 100 && !guest->IsRemoved(); ++i) {
        hotel->GetCommandList()->Update(0.02f);
        guest->Update(0.02f);
    }
    EXPECT_TRUE(guest->IsRemoved());
}

TEST_F(THotelCustomerTest, ATutorialLetsOneGuestInAtItsSpawnStepOnly)
{
    std::string variables = kVariables;
    variables.replace(variables.find("Customers=\"0,"), 13, "Customers=\"30,");
    variables += R"x(
    <struct name="TutorialNextButton" clip="TutorialNextHost"/>
    <struct name="TutorialSkipButton" clip="TutorialSkipHost"/>)x";
    const std::string root = std::string(kRoot) + R"x(
    <clip name="TutorialNextHost"/>
    <clip name="TutorialSkipHost"/>
    <clip name="Tutorial">
      <clip name="Hello"><clip name="AutoNext"><clip name="1"/></clip></clip>
      <clip name="Arrive"><clip name="Action"><clip name="SpawnCustomer"/></clip></clip>
      <clip name="Wait"><clip name="AutoNext"><clip name="50"/></clip></clip>
    </clip>)x";
    ASSERT_TRUE(Start({}, variables, root));
    const auto tutorial = hotel->GetTutorial();
    ASSERT_TRUE(tutorial);
    ASSERT_TRUE(run->RunUntil([&] { return tutorial->GetCurrentStep() == 0; }, 1.0f));
    run->Run(0.5f);
    EXPECT_TRUE(hotel->GetCustomers().empty()) << "a step of another action lets nobody in";
    ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetCustomers().empty(); }, 1.0f));
    // The first record with a free place comes, though its time (30 s) lies ahead; the tutorial moves on.
    EXPECT_EQ(hotel->GetCustomers().size(), 1u);
    EXPECT_EQ(hotel->GetCustomers()[0]->GetClip()->GetName(), "Customer00");
    EXPECT_EQ(tutorial->GetCurrentStep(), 2);
    run->Run(5.0f);
    EXPECT_EQ(hotel->GetCustomers().size(), 1u);
    EXPECT_LT(hotel->GetLevelClock(), 0.1f) << "the clock stands while the tutorial runs";
}

TEST_F(THotelCustomerTest, EndlessModePutsEachArrivalBackOneLevelTimeLater)
{
    THeadlessOptions options;
    options.endless = true;
    ASSERT_TRUE(Start(options));
    run->Step();
    ASSERT_EQ(hotel->GetCustomers().size(), 2u);
    // Each arrival goes to the back, due again T = 60 s after its previous due time.
    const auto& schedule = hotel->GetSchedule();
    ASSERT_EQ(schedule.size(), 4u);
    EXPECT_EQ(schedule.back()->mIndex, 1);
    EXPECT_FLOAT_EQ(schedule.back()->mTime, 60.0f);
    EXPECT_FALSE(schedule.back()->mSpawned);
}

TEST_F(THotelCustomerTest, EndlessModeWithoutALevelTimeSpacesNothingByDivision)
{
    THeadlessOptions options;
    options.endless = true;
    std::string variables = kVariables;
    variables.replace(variables.find("Time=\"60\""), 9, "Time=\"0\"");
    ASSERT_TRUE(Start(options, variables));
    run->Run(2.0f);
    for (const auto& info : hotel->GetSchedule())
        EXPECT_TRUE(std::isfinite(info->mTime)) << info->mIndex;
}

} // namespace
