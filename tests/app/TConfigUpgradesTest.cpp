// The games' configurations over real level scenes: the demo level's hotel and boarding-house records, upgrade
// levels in the player's profile, availability in a stage and the clips of the owned level.

#include "app/BoardingHouseConfig.h"
#include "app/HotelConfig.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"

#include "tests/Common/FakeGame.h"
#include "tests/app/GameProfileTestSupport.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

using NimboTest::FakeGame;
using NimboTest::SceneGameScreen;

namespace {

// Accepts every manifest, so the engine base's start-up runs through without real data, and makes an empty particle
// system for the level scene's particle clips.
class AcceptingResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
    // Hands the lookup on to the creating call, so each request gets a new, empty system and no
    // two scene clips share one by id.
    std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem(const std::string& id) override
    {
        return CreateParticleSystem(id);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string&) override
    {
        return std::make_shared<Pfx::pfxParticleSystem>();
    }
};

// A started application with a player's profile open; level scenes come from the demo data or from a scratch level.
class TConfigUpgradesTest : public Nimbo::Test::GameProfileTest
{
protected:
    // The order matters. The file system must be up before the mounts, and the accepting resource
    // manager must be in place before Init, because start-up loads its manifests through it. The
    // profile comes last, as the profile manager is taken from the started application. A failed
    // ASSERT leaves SetUp at once and the test body is not run.
    void SetUp() override
    {
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        // The temporary directory holds the scratch levels that GameOn writes, while the source
        // tree's data directory holds the demo level. Both have to be mounted for the two ways of
        // making a game.
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
        system->m_resourceManager = std::make_shared<AcceptingResources>();
        ASSERT_TRUE(app->Init());
        profile = app->GetProfileManager()->CreateProfile(L"Ann");
        ASSERT_TRUE(profile);
    }
    // Configurations go first, while the application, the profile and the file system are still
    // up, because a configuration with its save flag set writes its levels into the profile as it
    // ends. Games, screens and the profile pointer are dropped before Shutdown for the same
    // reason: nothing may outlive what it uses.
    void TearDown() override
    {
        for (const auto& game : games)
            game->config.reset();
        games.clear();
        screens.clear();
        profile.reset();
        app->Shutdown();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // Uses EXPECT and not ASSERT because the function returns a value, which a fatal assertion
    // does not allow. The mask selects the stages that the scene is made for; its default has
    // every bit set.
    std::shared_ptr<FakeGame> GameOnLevel(const std::string& level, std::uint32_t mask = 0xFFFFFFFFu)
    {
        auto screen = SceneGameScreen::Make(app, level, mask);
        EXPECT_TRUE(screen && screen->levelLoaded) << level;
        screens.push_back(screen);
        auto game = std::make_shared<FakeGame>();
        game->screen = screen;
        // A level owns its screen's configuration and the configuration links back weakly; the test keeps both.
        games.push_back(game);
        return game;
    }
    // Writes a scratch level into the mounted temporary directory and loads it. The variables
    // become the records that a configuration reads, and the root holds the clips. The file name
    // is fixed, so a second call in one test replaces the file of the first.
    std::shared_ptr<FakeGame> GameOn(const std::string& variables, const std::string& root,
                                     std::uint32_t mask = 0xFFFFFFFFu)
    {
        NimboTest::WriteFile(data.Path() / "properties/level/Level_91.xml", "<scene>\n<variables>\n" + variables +
                                                                                "\n</variables>\n<root>\n" + root +
                                                                                "\n</root>\n</scene>\n");
        return GameOnLevel("Level_91", mask);
    }
    // The configuration ends up with two owners, the game and the caller's pointer. A test that
    // wants it to end early must therefore go through Release, as dropping its own pointer is not
    // enough.
    template <class Config> std::shared_ptr<Config> Make(const std::shared_ptr<FakeGame>& game)
    {
        auto config = Config::Create(game);
        game->config = config;
        return config;
    }
    std::shared_ptr<THotelConfig> HotelOnDemo(std::uint32_t mask = 0xFFFFFFFFu)
    {
        return Make<THotelConfig>(GameOnLevel("Level_00", mask));
    }
    // Ends a configuration as its level does when the level goes.
    template <class Config> void Release(std::shared_ptr<Config>& config)
    {
        // The game's reference and the caller's must both go before the destructor runs and writes
        // the levels. The parameter is a reference so that the caller's own pointer becomes null;
        // a copy would keep the configuration alive.
        for (const auto& game : games)
            if (game->config == config)
                game->config.reset();
        config.reset();
    }
    // Follows the fixture's own player, whichever profile is current, so it still names Ann's file
    // after a test has switched to another player.
    std::string ProfileFile() const { return manager->GetProfileBaseName(profile->GetId()) + ".xml"; }

    NimboTest::TempDir data;
    std::vector<std::shared_ptr<SceneGameScreen>> screens;
    std::vector<std::shared_ptr<FakeGame>> games;
    std::shared_ptr<TProfile> profile;
};

// Keeps the map's own iteration order. The expected lists are compared whole, so an extra, a
// missing or a misplaced key fails the test.
template <class Map> std::vector<std::string> Keys(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

using Strings = std::vector<std::string>;

// Looks each demo record up by its key and checks its fields, then checks which kinds of record
// the hotel refuses and which ones land in its upgrade map.
TEST_F(TConfigUpgradesTest, TheDemoHotelFilesGuestsIntrudersRoomsAndUpgrades)
{
    auto config = HotelOnDemo();

    auto room = config->FindRoomConfig("HotelRoom03");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->GetRoomNumber(), 3);
    EXPECT_EQ(room->GetColor().Get(), TColorKind::kBlue);
    EXPECT_EQ(room->GetCapacity(), 2);
    EXPECT_EQ(config->FindRoomConfig("HotelRoom01")->GetColor().Get(), TColorKind::kRed);

    // One row for each intruder: the range of waiting times, the trap's deploy time and the trap's
    // name. The huckster has an empty trap name and still reports a deploy time of 3.
    const struct
    {
        const char* name;
        float minTime, maxTime, deploy;
        const char* trap;
    } intruders[] = {{"Cat", 25, 40, 3, "Mousetrap"}, {"Granny", 15, 20, 4, "Bell"}, {"Huckster", 15, 20, 3, ""}};
    for (const auto& c : intruders) {
        auto intruder = config->FindIntruderConfig(c.name);
        ASSERT_TRUE(intruder) << c.name;
        EXPECT_FLOAT_EQ(intruder->GetMinTime(), c.minTime) << c.name;
        EXPECT_FLOAT_EQ(intruder->GetMaxTime(), c.maxTime) << c.name;
        EXPECT_FLOAT_EQ(intruder->GetTrapDeployTime(), c.deploy) << c.name;
        EXPECT_EQ(intruder->GetTrap(), c.trap) << c.name;
    }
    // The floor is read through the derived type, so this also checks that the key chose the
    // granny's own kind of record.
    EXPECT_EQ(std::dynamic_pointer_cast<THotelGrannyIntruderConfig>(config->FindIntruderConfig("Granny"))->GetFloor(),
              1);
    EXPECT_TRUE(std::dynamic_pointer_cast<THotelCatIntruderConfig>(config->FindIntruderConfig("Cat")));
    // The player is a character of the configuration but must not turn up as an intruder.
    EXPECT_FALSE(config->FindIntruderConfig("Player"));

    auto devil = std::dynamic_pointer_cast<THotelCustomerConfig>(config->FindCustomerConfig("ClientDevil"));
    ASSERT_TRUE(devil);
    EXPECT_EQ(devil->GetOccupancy(), 2);
    EXPECT_EQ(devil->GetTag(), "Devil");
    // Fatal, because the loop below indexes three requests. They are compared by position, so
    // their order in the record counts as well.
    ASSERT_EQ(devil->GetRequests().size(), 3u);
    const int kinds[] = {7, 6, 5};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(devil->GetRequests()[k].GetKind(), kinds[k]) << k;
    EXPECT_FLOAT_EQ(devil->GetRequests()[0].GetFactor(), 0.75f);
    // Compares pointers: the general character lookup must give the same record object as the
    // customer lookup, not a second one built from the same data.
    EXPECT_EQ(config->FindCharacterConfig("ClientDevil"), devil);
    EXPECT_EQ(
        std::dynamic_pointer_cast<THotelCustomerConfig>(config->FindCustomerConfig("ClientWizard"))->GetCatTemplate(),
        "WizardCat");

    // The hotel takes items as plain items and knows no visitors.
    EXPECT_TRUE(config->FindItemConfig("Lamp"));
    EXPECT_FALSE(config->FindConfig("VisitorAnn"));
    // Upgrades of different kinds share one map: characters, a guest, an elevator, a room and
    // items. ClientDevil is a record too, but is not among them.
    EXPECT_EQ(Keys(config->GetUpgradeMap()),
              (Strings{"Cat", "ClientVampire", "Elevator00", "HotelRoom03", "Lamp", "Player", "Rug"}));
}

// Each scratch record probes one rule of how a name chooses its kind. Records are named with a Cfg
// ending and looked up without it, so HotelRoom03Cfg is found as HotelRoom03.
TEST_F(TConfigUpgradesTest, TheHotelTellsItsRoomsFromPlainRoomsAndTriesNoOtherKindForAGuest)
{
    auto config = Make<THotelConfig>(GameOn(R"xml(
        <struct name="HotelRoom03Cfg" Color="yellow"/>
        <struct name="HotelRoom04Cfg"/>
        <struct name="Room03Cfg" Color="red"/>
        <struct name="ClientRoom5Cfg" Template="Bat" Requests="5,NoSuchRequest"/>
        <struct name="CatnapCfg" Trap="Net"/>)xml",
                                            ""));
    EXPECT_EQ(config->FindRoomConfig("HotelRoom03")->GetColor().Get(), TColorKind::kYellow);
    // A plain room is a room of the configuration but not a hotel room; a hotel room needs its colour.
    EXPECT_FALSE(config->FindRoomConfig("Room03"));
    // The qualified name calls the base class's lookup directly, past the hotel's narrower one. It
    // shows that the plain room was read and is merely not offered as a hotel room.
    EXPECT_TRUE(config->TConfig::FindRoomConfig("Room03"));
    EXPECT_FALSE(config->FindConfig("HotelRoom04"));
    // The key also contains Room5, yet once the guest record is refused for its unknown request,
    // the entry is not tried again as a room.
    EXPECT_FALSE(config->FindConfig("ClientRoom5"));
    // Intruder kinds go by the beginning of the key.
    EXPECT_EQ(config->FindIntruderConfig("Catnap")->GetTrap(), "Net");
}

// Reads the same demo level as the hotel test but through the other configuration class, so the
// differences come from the class and not from the data.
TEST_F(TConfigUpgradesTest, TheDemoBoardingHouseFilesItemsAndVisitors)
{
    auto config = Make<TBoardingHouseConfig>(GameOnLevel("Level_00"));

    // Here the item keeps its Item prefix in the key, whereas the hotel files the same kind of
    // entry as Lamp.
    auto lamp = std::dynamic_pointer_cast<TBoardingHouseItemConfig>(config->FindConfig("ItemLamp"));
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->GetHintAlign(), "left");
    EXPECT_EQ(lamp->GetX(), 300);
    EXPECT_EQ(lamp->GetY(), 180);
    EXPECT_EQ(lamp->GetNextUpgradeCost(), 30);
    // The plain item lookup finds the lamp under neither name and the item map stays empty, since
    // items are filed here as a kind of their own, reached through FindConfig.
    EXPECT_FALSE(config->FindItemConfig("ItemLamp"));
    EXPECT_FALSE(config->FindItemConfig("Lamp"));
    EXPECT_TRUE(config->GetItemMap().empty());

    auto ann = std::dynamic_pointer_cast<TBoardingHouseVisitorConfig>(config->FindCharacterConfig("VisitorAnn"));
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->GetTemplate(), "Ann");
    // A visitor without a template, the hotel's guests and hotel rooms are no records here.
    for (const char* name : {"VisitorBen", "ClientDevil", "Cat", "HotelRoom03"})
        EXPECT_FALSE(config->FindConfig(name)) << name;
    // ClientVampire and HotelRoom03, which the hotel lists for this level, are absent because
    // their records were not accepted here.
    EXPECT_EQ(Keys(config->GetUpgradeMap()), (Strings{"Elevator00", "ItemLamp", "ItemRug", "Player"}));
}

// One configuration serves all the cases: the current stage's record is asked for again after each
// SetStage, and the getters take the application to learn whether expert mode is on.
TEST_F(TConfigUpgradesTest, StageGoalsTakeTheirHardVariantsInExpertMode)
{
    auto config = HotelOnDemo();
    // Stage 0 gives the same numbers in both modes, stage 1 changes only the goal (800 to 900),
    // stage 2 only the patience (0 to -0.2), and stage 4 all three. A variant that is not set must
    // therefore leave the normal value standing.
    const struct
    {
        int stage;
        bool expert;
        float goal, expertPoints, patience;
    } cases[] = {{0, false, 400, 850, 0},  {0, true, 400, 850, 0},     {1, false, 800, 1000, 0},
                 {1, true, 900, 1000, 0},  {2, false, 700, 850, 0},    {2, true, 700, 850, -0.2f},
                 {4, false, 850, 1100, 0}, {4, true, 950, 1250, -0.3f}};
    for (const auto& c : cases) {
        app->SetStage(c.stage);
        app->SetExpertMode(c.expert);
        auto stage = config->GetCurrentLevelConfig();
        ASSERT_TRUE(stage) << c.stage;
        // The message joins stage and mode, so a failure marked 41 is stage 4 in expert mode.
        EXPECT_FLOAT_EQ(stage->GetGoalPoints(app), c.goal) << c.stage << c.expert;
        EXPECT_FLOAT_EQ(stage->GetExpertPoints(app), c.expertPoints) << c.stage << c.expert;
        EXPECT_FLOAT_EQ(stage->GetPatienceModifier(app), c.patience) << c.stage << c.expert;
    }
    app->SetStage(4);
    auto stage = config->GetCurrentLevelConfig();
    EXPECT_EQ(stage->GetCustomerTemplates(),
              (Strings{"ClientVampire", "ClientVampire", "ClientVampire", "ClientVampire", "ClientVampire",
                       "ClientDevil", "ClientWizard", "ClientDevil", "ClientWizard"}));
    // There is one count for each of the nine templates above, so the two lists must stay equally
    // long.
    EXPECT_EQ(stage->GetCustomerCounts(), (std::vector<int>(9, 0))) << "every guest comes to reception 0";
}

// Follows the levels through a whole life cycle: bought, saved by hand, saved when the
// configuration ends, read again by a new one, and left alone when the save flag is cleared.
TEST_F(TConfigUpgradesTest, BuyingALevelWritesItsProfileKeyAndChangesTheSpeeds)
{
    // Set before the configuration is made, because the number becomes part of the per-level keys:
    // 3 gives Level_03.Elevator00.
    app->SetLevel(3);
    auto config = HotelOnDemo();
    {
        auto player = config->FindCharacterConfig("Player");
        auto lift = config->FindElevatorConfig(0);
        // Levels that cost nothing are owned from the start.
        EXPECT_EQ(player->GetLevel(), 0);
        EXPECT_FLOAT_EQ(player->GetEffectiveSpeed(), 220.0f);
        // The lamp's first level has a price, so it starts at -1, which stands for no level owned.
        EXPECT_EQ(config->GetUpgradeMap().at("Lamp")->GetLevel(), -1);

        // Takes the player from level 0 to level 1, and with it the speed from 220 to 275; level 2
        // gives 330 further down.
        player->SetLevel(player->GetNextLevelIndex());
        lift->SetLevel(lift->GetNextLevelIndex());
        EXPECT_FLOAT_EQ(player->GetEffectiveSpeed(), 275.0f);
        EXPECT_FLOAT_EQ(lift->GetEffectiveLiftSpeed(), 360.0f);
        EXPECT_FLOAT_EQ(lift->GetEffectiveDoorSpeed(), 270.0f);
        // Writes every record and not just the two that changed: the room's free level is stored
        // as 0 and the lamp and rug as -1.
        config->SaveUpgradeLevels();
        // Global upgrades are shared by every level, the others belong to this level.
        EXPECT_EQ(Stored(ProfileFile(), "Common.Player"), L"1");
        EXPECT_EQ(Stored(ProfileFile(), "Level_03.Elevator00"), L"1");
        EXPECT_EQ(Stored(ProfileFile(), "Level_03.HotelRoom03"), L"0");
        EXPECT_EQ(Stored(ProfileFile(), "Common.Lamp"), L"-1");
        EXPECT_EQ(Stored(ProfileFile(), "Level_03.Rug"), L"-1");

        // A configuration that goes with its save flag set writes what changed since.
        player->SetLevel(2);
    }
    // No save is called for level 2. It reaches the file through the configuration's end alone.
    Release(config);
    EXPECT_EQ(Stored(ProfileFile(), "Common.Player"), L"2");

    auto again = HotelOnDemo();
    EXPECT_FLOAT_EQ(again->FindCharacterConfig("Player")->GetEffectiveSpeed(), 330.0f);
    EXPECT_FLOAT_EQ(again->FindElevatorConfig(0)->GetEffectiveLiftSpeed(), 360.0f);
    // With the flag cleared, the level 0 set next is lost on release and the profile keeps 2. The
    // default of -9 is no level of the record, so a missing key could not pass for a stored one.
    again->SetUpgradeDirty(false);
    again->FindCharacterConfig("Player")->SetLevel(0);
    Release(again);
    EXPECT_EQ(profile->GetInt("Common.Player", -9), 2);

    // Another level keeps its own per-level upgrades.
    app->SetLevel(4);
    auto other = HotelOnDemo();
    // Level_04.Elevator00 has not been stored, so the elevator is back at its free level 0, while
    // the player's shared key still gives 2.
    EXPECT_EQ(other->FindElevatorConfig(0)->GetLevel(), 0);
    EXPECT_EQ(other->FindCharacterConfig("Player")->GetLevel(), 2);
}

// A stored 7 is not brought down to the highest level. The record keeps the raw number for writing
// back but acts as if no level were owned, so the speed falls back to the base value of 220.
TEST_F(TConfigUpgradesTest, AStoredLevelIsClampedWhenUsed)
{
    profile->SetInt("Common.Player", 7);
    auto config = HotelOnDemo();
    auto player = config->FindCharacterConfig("Player");
    EXPECT_EQ(player->GetStoredLevel(), 7);
    EXPECT_EQ(player->GetLevel(), -1);
    EXPECT_EQ(player->GetNextLevelIndex(), -1);
    EXPECT_FLOAT_EQ(player->GetEffectiveSpeed(), 220.0f);
    // Written back as it was read.
    config->SaveUpgradeLevels();
    EXPECT_EQ(profile->GetInt("Common.Player", -9), 7);
}

// A number outside the record's levels is checked when it is read: the game owns no level of it and offers none
// (no overflow when the next level is asked for), the log names it, and it is written back as it was read.
TEST_F(TConfigUpgradesTest, StoredLevelsOutsideTheRecordAreCheckedWhenRead)
{
    // The player's levels run from 0 to 2, so 3 is the first number past the end and -2 the first
    // below the "not owned" value -1. The largest int would overflow if one were added to it. The
    // smallest is written as a subtraction because 2147483648 does not fit an int.
    for (const int stored : {3, 7, 2147483647, -2, -2147483647 - 1}) {
        profile->SetInt("Common.Player", stored);
        auto config = HotelOnDemo();
        auto player = config->FindCharacterConfig("Player");
        EXPECT_EQ(player->GetLevel(), -1) << stored;
        EXPECT_EQ(player->GetNextLevelIndex(), -1) << stored;
        EXPECT_EQ(player->GetNextUpgrade(), nullptr) << stored;
        EXPECT_EQ(player->GetNextUpgradeCost(), -1) << stored;
        EXPECT_FLOAT_EQ(player->GetEffectiveSpeed(), 220.0f) << stored;
        // The text includes the number and the word after it, so a line logged in an earlier round
        // cannot satisfy a later one: "level -2 of" does not match the line for -2147483648.
        EXPECT_NE(ReadBytes("log.txt").find("Upgrade level " + std::to_string(stored) + " of \"Common.Player\""),
                  std::string::npos)
            << stored;
        config->SaveUpgradeLevels();
        // The default 5 differs from all the stored values, so a key that was dropped would show
        // up.
        EXPECT_EQ(profile->GetInt("Common.Player", 5), stored);
        // Ended before the next round sets its number, because a configuration writes its levels
        // into the profile as it goes.
        Release(config);
    }
}

// The profile holds 2, yet the player starts at the free level 0, which shows that nothing was
// read. The marker is set just before the save: it reaches the file while Common.Player stays 2,
// so the profile was saved without the levels.
TEST_F(TConfigUpgradesTest, EndlessModeNeitherReadsNorWritesLevelsYetSavesTheProfile)
{
    profile->SetInt("Common.Player", 2);
    app->SetEndlessMode(true);
    auto config = HotelOnDemo();
    auto player = config->FindCharacterConfig("Player");
    EXPECT_EQ(player->GetLevel(), 0);
    player->SetLevel(1);
    profile->SetInt("Marker", 5);
    config->SaveUpgradeLevels();
    EXPECT_EQ(Stored(ProfileFile(), "Common.Player"), L"2");
    EXPECT_EQ(Stored(ProfileFile(), "Marker"), L"5");
}

// A configuration belongs to the player whose profile was open when it was made. When it ends with
// another player current, its levels are dropped and not written to either of them.
TEST_F(TConfigUpgradesTest, LevelsAreNeverWrittenIntoAnotherPlayersProfile)
{
    profile->SetInt("Common.Player", 1);
    auto config = HotelOnDemo();
    auto annId = profile->GetId();
    config->FindCharacterConfig("Player")->SetLevel(2);

    // Creating a profile makes it current, so Ann's configuration is released below while Bob's
    // entry is the open one.
    auto bob = app->GetProfileManager()->CreateProfile(L"Bob");
    ASSERT_TRUE(bob);
    Release(config);
    EXPECT_FALSE(bob->HasKey("Common.Player"));
    EXPECT_EQ(Stored(manager->GetProfileBaseName(bob->GetId()) + ".xml", "Common.Player"), L"<missing>");

    auto ann = app->GetProfileManager()->OpenProfile(annId);
    ASSERT_TRUE(ann);
    // The 1 set at the start was kept when the profiles were switched; the unsaved 2 went with the
    // configuration.
    EXPECT_EQ(ann->GetInt("Common.Player", -9), 1);

    // The same player's profile opened again is still hers.
    auto later = HotelOnDemo();
    // The level is set before leaving for Bob and released after coming back, so what counts is
    // who is current at the end, not that the profile stayed open throughout.
    later->FindCharacterConfig("Player")->SetLevel(2);
    app->GetProfileManager()->OpenProfile(bob->GetId());
    app->GetProfileManager()->OpenProfile(annId);
    Release(later);
    EXPECT_EQ(Stored(ProfileFile(), "Common.Player"), L"2");
}

// Even records with a free level report -1 as their stored level when no profile is open.
TEST_F(TConfigUpgradesTest, WithoutAProfileNoLevelIsOwnedAndNothingIsWritten)
{
    app->GetProfileManager()->CloseCurrentProfile();
    auto config = HotelOnDemo();
    for (const auto& [key, record] : config->GetUpgradeMap())
        EXPECT_EQ(record->GetStoredLevel(), -1) << key;
    config->FindCharacterConfig("Player")->SetLevel(1);
    // Released while no profile is open, so the level set above has nowhere to go. Opening Ann's
    // profile afterwards must not bring it back.
    Release(config);
    auto ann = app->GetProfileManager()->OpenProfile(profile->GetId());
    ASSERT_TRUE(ann);
    EXPECT_FALSE(ann->HasKey("Common.Player"));
}

// In the mask, bit n stands for stage n: 0x40 is stage 6, where neither upgrade is offered, 0x80
// is stage 7 and adds the room, and 0x100 is stage 8 and adds the lamp.
TEST_F(TConfigUpgradesTest, AnUpgradeIsAvailableInTheStagesItsLevelsBelongTo)
{
    // The demo level's room upgrade belongs to stage 7 on and the endless stage, its lamp to stage 8 on.
    const struct
    {
        std::uint32_t mask;
        bool room, lamp;
    } cases[] = {{1u, false, false},   {0x40u, false, false}, {0x80u, true, false},
                 {0x100u, true, true}, {0x400u, true, true},  {0xFFFFFFFFu, true, true}};
    for (const auto& c : cases) {
        auto config = HotelOnDemo(c.mask);
        // All rounds share one profile, so the -1 given to the player below must not be written
        // there when the configuration ends.
        config->SetUpgradeDirty(false);
        auto game = config->GetGame();
        auto room = config->GetUpgradeMap().at("HotelRoom03");
        EXPECT_EQ(room->IsAvailableInScene(game), c.room) << c.mask;
        // It depends on the player's shoes being owned.
        config->FindCharacterConfig("Player")->SetLevel(-1);
        EXPECT_FALSE(room->IsAvailableInScene(game)) << c.mask;
        // The lamp is checked after the player's level was taken away, which shows that its
        // availability does not hang on that dependency.
        EXPECT_EQ(config->GetUpgradeMap().at("Lamp")->IsAvailableInScene(game), c.lamp) << c.mask;
    }
    // Without a game there is no scene to look in, so the answer is false even for a mask that
    // holds every stage.
    EXPECT_FALSE(HotelOnDemo()->GetUpgradeMap().at("Lamp")->IsAvailableInScene(nullptr));
}

// A and B depend on each other and Self on itself. After leads into the A and B loop without being
// part of it, so a walk that merely watched for its own starting record would not end. Orphan
// names a record that does not exist, and Gone a clip that the scene lacks.
TEST_F(TConfigUpgradesTest, DependencyChainsEndAtMissingRecordsClipsAndCycles)
{
    auto config = Make<THotelConfig>(GameOn(R"xml(
        <struct name="ItemACfg" Dependency="B" Upgrades="-1,()"/>
        <struct name="ItemBCfg" Dependency="A" Upgrades="-1,()"/>
        <struct name="ItemSelfCfg" Dependency="Self" Upgrades="-1,()"/>
        <struct name="ItemAfterCfg" Dependency="A" Upgrades="-1,()"/>
        <struct name="ItemOrphanCfg" Dependency="Nobody" Upgrades="-1,()"/>
        <struct name="ItemBaseCfg" Upgrades="-1,()"/>
        <struct name="ItemTopCfg" Dependency="Base" Upgrades="5,(clip=Sign.Lit),6,(clip=Sign)"/>
        <struct name="ItemGoneCfg" Upgrades="5,(clip=Sign.Missing)"/>)xml",
                                            R"(<clip name="Sign"><clip name="Lit"/></clip>)"));
    config->SetUpgradeDirty(false);
    auto game = config->GetGame();
    const struct
    {
        const char* key;
        bool available;
    } cases[] = {{"A", false},      {"B", false},   {"Self", false}, {"After", false},
                 {"Orphan", false}, {"Base", true}, {"Top", true},   {"Gone", false}};
    for (const auto& c : cases)
        EXPECT_EQ(config->GetUpgradeMap().at(c.key)->IsAvailableInScene(game), c.available) << c.key;
}

// Applying a level must hide the other levels' clips as well as show its own. The cases run in
// order on the same scene, so the step from 1 to -1 proves that a clip already shown is hidden
// again.
TEST_F(TConfigUpgradesTest, OnlyTheOwnedLevelsClipsAreShown)
{
    auto config = HotelOnDemo();
    config->SetUpgradeDirty(false);
    auto game = config->GetGame();
    auto room = config->GetUpgradeMap().at("HotelRoom03");
    auto root = game->GetGameScreen()->GetScene()->GetRoot();
    // The dotted path names a child inside the HotelRoom03 clip, the same form that the records
    // use for their clips.
    auto plain = root->FindChild("HotelRoom03.Plain");
    auto deluxe = root->FindChild("HotelRoom03.Deluxe");
    ASSERT_TRUE(plain && deluxe);

    const struct
    {
        int level;
        bool plainShown, deluxeShown;
    } cases[] = {{0, true, false}, {1, false, true}, {-1, false, false}};
    for (const auto& c : cases) {
        room->SetLevel(c.level);
        room->ApplyUpgrades(game);
        EXPECT_EQ(plain->IsVisible(), c.plainShown) << c.level;
        EXPECT_EQ(deluxe->IsVisible(), c.deluxeShown) << c.level;
    }
    // Both clips are hidden after the last case. Setting the level alone shows nothing, and
    // applying it without a game must leave the scene as it is.
    room->SetLevel(1);
    room->ApplyUpgrades(nullptr);
    EXPECT_FALSE(deluxe->IsVisible());
}

} // namespace
