/*
 * Loads configurations from small level scenes and checks which records are kept, under which key
 * and in which maps. The fixture writes the variables into a scene file in a mounted folder,
 * builds a game screen from it and gives that screen to a fake game, from which LoadConfig makes
 * the configuration. GameConfig supplies the hooks that recognise customer and game-specific keys
 * and create their records. Stage and endless mode are set on the application, because the
 * configuration takes them from there.
 */
#include "app/Config.h"

#include "app/GameRecords.h"
#include "app/GameTables.h"
#include "engine/content/Variable.h"

#include "tests/Common/FakeGame.h"
#include "tests/app/GameProfileTestSupport.h"
#include "tests/engine/core/PakTestSupport.h"

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <optional>

using NimboTest::FakeGame;
using NimboTest::LoadConfig;
using NimboTest::SceneGameScreen;

namespace {

// A customer that knows the request names of the games' table, as the hotel's customer record does.
class TableCustomerConfig : public TCustomerConfig
{
public:
    bool FindRequestType(const std::string& name, int& kind) const override
    {
        return FindRequestTypeByName(kind, name);
    }
};

// A record whose reader lets a failed strict conversion escape.
class ThrowingConfig : public TUpgradeConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override
    {
        // The base reader goes first, so a record without a valid name is refused normally before
        // any conversion can throw.
        if (!TUpgradeConfig::Load(variable))
            return false;
        std::string text;
        variable->GetString("Value", text, "");
        // lexical_cast needs the whole text to be a number: 7 passes, while seven leaves Load
        // through an exception instead of a false result.
        return boost::lexical_cast<int>(text) >= 0;
    }
};

// Customers begin with "Client"; game-specific records with "Special" (upgrade records) or "Strict".
class GameConfig : public TConfig
{
public:
    bool IsCustomerKey(const std::string& key) override { return key.rfind("Client", 0) == 0; }
    std::shared_ptr<TBaseConfig> CreateCustomerConfig(const std::string&) override
    {
        return std::make_shared<TableCustomerConfig>();
    }
    bool IsGameSpecificKey(const std::string& key) override
    {
        return key.rfind("Special", 0) == 0 || key.rfind("Strict", 0) == 0;
    }
    std::shared_ptr<TBaseConfig> CreateGameSpecificConfig(const std::string& key) override
    {
        // Keys that begin with Strict take the second return. Both classes derive from
        // TUpgradeConfig, so both count as upgrade records.
        if (key.rfind("Special", 0) == 0)
            return std::make_shared<TUpgradeConfig>();
        return std::make_shared<ThrowingConfig>();
    }
};

class TConfigTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        // Scenes written by a test come from the temporary folder; the second mount adds the
        // source tree's data, where the demo level Level_00 lies.
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
    }
    void TearDown() override
    {
        // The screen is released before the pak layer and the application go down.
        screen.reset();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // A level scene with these variables and an empty root, shown on a screen that the game answers with.
    std::shared_ptr<FakeGame> GameOn(const std::string& variables)
    {
        NimboTest::WriteFile(data.Path() / "properties/level/Level_90.xml",
                             "<scene>\n<variables>\n" + variables + "\n</variables>\n<root>\n</root>\n</scene>\n");
        return GameOnLevel("Level_90");
    }
    std::shared_ptr<FakeGame> GameOnLevel(const std::string& level)
    {
        screen = SceneGameScreen::Make(app, level);
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // reported here and the test goes on.
        EXPECT_TRUE(screen && screen->levelLoaded) << level;
        auto game = std::make_shared<FakeGame>();
        game->screen = screen;
        return game;
    }

    NimboTest::TempDir data;
    std::shared_ptr<SceneGameScreen> screen;
};

// Lists the keys in the map's own order, so the expected lists below are written in sorted order,
// with an empty key first.
template <class Map> std::vector<typename Map::key_type> Keys(const Map& map)
{
    std::vector<typename Map::key_type> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

using Strings = std::vector<std::string>;

TEST_F(TConfigTest, TheDemoLevelFilesItsRecordsUnderTheirKeys)
{
    auto game = GameOnLevel("Level_00");
    auto config = LoadConfig<GameConfig>(game);

    // Ten stages and the endless one.
    EXPECT_EQ(Keys(config->GetLevelMap()),
              (Strings{"Level_00", "Level_01", "Level_02", "Level_03", "Level_04", "Level_05", "Level_06", "Level_07",
                       "Level_08", "Level_09", "Level_10"}));
    EXPECT_EQ(Keys(config->GetElevatorMap()), std::vector<int>{0});
    EXPECT_EQ(Keys(config->GetCharacterMap()),
              (Strings{"ClientDevil", "ClientVampire", "ClientVampireGift", "ClientWizard", "ClientWizardCat",
                       "ClientZombie", "Igor", "Player"}));
    for (const char* key : {"Level_00", "Elevator00", "Player", "Igor", "ClientVampire", "ClientZombie"})
        EXPECT_TRUE(config->FindConfig(key)) << key;
    // Not records: a plain value, and a struct whose name lacks "Cfg".
    EXPECT_FALSE(config->FindConfig("LevelTitle"));
    EXPECT_FALSE(config->FindCharacterConfig("Ghost"));

    // Records carry the name of their "name" field, not the key they are filed under.
    EXPECT_EQ(config->FindCharacterConfig("Player")->GetName(), "CharacterPlayer");
    EXPECT_EQ(config->FindElevatorConfig(0)->GetLiftSpeed(), 240.0f);
    EXPECT_EQ(config->FindCustomerConfig("ClientVampire")->GetTemplate(), "Vampire");
    // The same key is a character but not a customer: the customer look-up has to refuse a record
    // of another type, not just an absent one.
    EXPECT_FALSE(config->FindCustomerConfig("Player"));
    EXPECT_TRUE(config->FindCharacterConfig("Player"));
    // The general look-up and the typed map share one object instead of holding two copies.
    EXPECT_EQ(config->FindConfig("Level_02"), config->GetLevelMap().at("Level_02"));
    EXPECT_EQ(config->GetSelf(), config);
    EXPECT_EQ(config->GetGame(), game);
}

TEST_F(TConfigTest, KeysAreReadAsTheirPrefixesSay)
{
    auto config = LoadConfig<GameConfig>(GameOn(R"x(
        <struct name="Cfg" Customers="0,A"/>
        <struct name="Level3Cfg" Customers="0,A"/>
        <struct name="Level_3Cfg" Customers="0,A"/>
        <struct name="Level123Cfg" Customers="0,A"/>
        <struct name="Elevator1Cfg"/>
        <struct name="ElevatorCfg"/>
        <struct name="Elevator12XCfg"/>
        <struct name="ElevatorX1Cfg"/>
        <struct name="CharacterCfg"/>
        <struct name="ItemLampCfg"/>
        <struct name="Room01Cfg"/>
        <struct name="RoomyCfg"/>
        <struct name="ElevatorRoom5Cfg"/>
        <struct name="ClientBatCfg" Template="Bat" Requests="5,Food"/>
        <struct name="ClientOwlCfg" Template="Owl" Requests="5,NoSuchThing"/>
        <struct name="Unknown7Cfg"/>
        <struct name="CharacterBobCfgX"/>
        <struct name="plainCfg"/>)x"));

    // At most two digits are read, so Level123 becomes stage 12, and Level3 is padded to Level_03.
    EXPECT_EQ(Keys(config->GetLevelMap()), (Strings{"Level_03", "Level_12"}));
    // The index ends at the first character that is no digit, so Elevator12X is filed as 12.
    // ElevatorCfg and ElevatorX1Cfg have no digit after the prefix and are dropped.
    EXPECT_EQ(Keys(config->GetElevatorMap()), (std::vector<int>{1, 12}));
    // CharacterCfg leaves an empty key once its prefix is cut off. ClientOwl is missing because
    // its request name is not in the table, while Food lets ClientBat load.
    EXPECT_EQ(Keys(config->GetCharacterMap()), (Strings{"", "ClientBat"}));
    EXPECT_EQ(Keys(config->GetItemMap()), Strings{"Lamp"});
    EXPECT_EQ(Keys(config->GetRoomMap()), (Strings{"Room01", "Roomy"}));
    // In this list elevators stand under their full names, unlike the map above, which uses the
    // index.
    EXPECT_EQ(Keys(config->GetRecordList()), (Strings{"", "ClientBat", "Elevator1", "Elevator12X", "Lamp", "Level_03",
                                                      "Level_12", "Room01", "Roomy"}));
    EXPECT_EQ(config->FindElevatorConfig(12)->GetName(), "Elevator12X");
    EXPECT_EQ(config->FindCharacterConfig("")->GetName(), "Character");
    // An elevator prefix wins over the room it names next; without an index it is no record at all.
    EXPECT_FALSE(config->FindRoomConfig("ElevatorRoom5"));
    EXPECT_FALSE(config->FindConfig("ElevatorRoom5"));
    EXPECT_EQ(config->FindRoomConfig("Room01")->GetRoomNumber(), 1);
}

TEST_F(TConfigTest, TheFirstRecordUnderAKeyStays)
{
    // Level03Cfg comes before Level3Cfg in byte order; both are the stage Level_03.
    app->SetStage(3);
    auto game = GameOn(R"x(
        <struct name="Level3Cfg" Time="30" Customers="0,A"/>
        <struct name="Level03Cfg" Time="20" Customers="0,A"/>)x");
    auto config = LoadConfig(game);

    EXPECT_EQ(Keys(config->GetLevelMap()), Strings{"Level_03"});
    ASSERT_TRUE(config->GetCurrentLevelConfig());
    // 20 belongs to Level03Cfg although the scene lists Level3Cfg first, so the order of names
    // decides and not the order in the file.
    EXPECT_EQ(config->GetCurrentLevelConfig()->GetTimeLimit(), 20.0f);
    EXPECT_EQ(config->FindConfig("Level_03"), config->GetCurrentLevelConfig());
}

TEST(TBaseConfigTest, TheNameFieldMustEndInCfg)
{
    // The ending is cut once and is case-sensitive, so CfgBobCfg keeps its front part and BobCFG
    // is refused. The field must be spelled name in lower case. A refused record keeps an empty
    // name.
    const struct
    {
        const char* field;
        const char* value;
        bool loads;
        const char* name;
    } cases[] = {{"name", "CharacterBobCfg", true, "CharacterBob"},
                 {"name", "Cfg", true, ""},
                 {"name", "CfgBobCfg", true, "CfgBob"},
                 {"name", "BobCfgX", false, ""},
                 {"name", "BobCFG", false, ""},
                 {"name", "Bob", false, ""},
                 {"name", "", false, ""},
                 {"Name", "BobCfg", false, ""}};
    for (const auto& c : cases) {
        auto variable = std::make_shared<Nimbo::Variable>();
        variable->fields = std::make_shared<Nimbo::Variable::Fields>(Nimbo::Variable::Fields{{c.field, c.value}});
        TBaseConfig record;
        EXPECT_EQ(record.Load(variable), c.loads) << c.value;
        EXPECT_EQ(record.GetName(), c.name) << c.value;
    }
    EXPECT_FALSE(TBaseConfig().Load(nullptr));
}

TEST_F(TConfigTest, TheUpgradeMapTakesRecordsWithLevelsAndEveryGameSpecificUpgradeRecord)
{
    auto config = LoadConfig<GameConfig>(GameOn(R"x(
        <struct name="CharacterFastCfg" Speed="2" Upgrades="100,(value=1.5)"/>
        <struct name="CharacterSlowCfg" Speed="1"/>
        <struct name="Elevator00Cfg" Upgrades="50,(value=2)"/>
        <struct name="Level00Cfg" Customers="0,A"/>
        <struct name="SpecialBellCfg"/>)x"));

    // The text 100,(value=1.5) makes one level, which puts Fast into the upgrade map. Slow has
    // none and stays a plain character; SpecialBell has none either but enters as a game-specific
    // upgrade record.
    ASSERT_EQ(config->FindCharacterConfig("Fast")->GetLevelCount(), 1);
    EXPECT_EQ(Keys(config->GetUpgradeMap()), (Strings{"Elevator00", "Fast", "SpecialBell"}));
    EXPECT_TRUE(config->FindCharacterConfig("Slow"));
    EXPECT_EQ(config->GetUpgradeMap().at("Fast"), config->FindCharacterConfig("Fast"));
    EXPECT_TRUE(config->FindConfig("SpecialBell"));
}

TEST_F(TConfigTest, ARecordWhoseNumberThrowsIsDroppedAndTheLevelStillBuilds)
{
    auto config = LoadConfig<GameConfig>(GameOn(R"x(
        <struct name="StrictACfg" Value="7"/>
        <struct name="StrictBCfg" Value="seven"/>
        <struct name="CharacterPlayerCfg"/>)x"));

    // The exception for StrictB has to be caught for that record alone, so the records beside it
    // still load.
    EXPECT_TRUE(config->FindConfig("StrictA"));
    EXPECT_FALSE(config->FindConfig("StrictB"));
    EXPECT_EQ(config->GetUpgradeMap().count("StrictB"), 0u);
    EXPECT_TRUE(config->FindCharacterConfig("Player"));
}

TEST_F(TConfigTest, TheCurrentStageAndEndlessModeComeFromTheApplication)
{
    // Both values are set before the load, because the configuration reads the endless flag at
    // that time.
    app->SetStage(2);
    app->SetEndlessMode(true);
    auto game = GameOnLevel("Level_00");
    auto config = LoadConfig(game);
    EXPECT_TRUE(config->IsEndless());
    ASSERT_TRUE(config->GetCurrentLevelConfig());
    EXPECT_EQ(config->GetCurrentLevelConfig()->GetName(), "Level02");

    // The stage is asked at each look-up; a stage without a record finds nothing.
    app->SetStage(4);
    EXPECT_EQ(config->GetCurrentLevelConfig()->GetName(), "Level04");
    app->SetStage(10);
    EXPECT_EQ(config->GetCurrentLevelConfig()->GetName(), "Level10") << "the endless stage";
    app->SetStage(11);
    EXPECT_FALSE(config->GetCurrentLevelConfig());
    app->SetEndlessMode(false);
    // The flag was copied at the load, so switching the mode off afterwards changes nothing here,
    // unlike the stage, which follows the application.
    EXPECT_TRUE(config->IsEndless());
}

TEST_F(TConfigTest, WithoutAGameScreenOrSceneTheConfigurationIsEmpty)
{
    auto bareScreen = std::make_shared<TGameBase>(); // never created: no scene, no application
    struct Case
    {
        const char* what;
        std::shared_ptr<FakeGame> game;
    };
    std::vector<Case> cases = {{"no game", nullptr}, {"no screen", std::make_shared<FakeGame>()}};
    // This game does have a screen, so the look-up gets one step further than in the case before
    // and stops at the missing scene.
    cases.push_back({"no scene", std::make_shared<FakeGame>()});
    cases.back().game->screen = bareScreen;

    for (const auto& c : cases) {
        // Loading must still return a usable object in all three cases, since the look-ups below
        // are called on it without a null check.
        auto config = LoadConfig(c.game);
        EXPECT_TRUE(config->GetRecordList().empty()) << c.what;
        EXPECT_FALSE(config->GetCurrentLevelConfig()) << c.what;
        EXPECT_FALSE(config->IsEndless()) << c.what;
        EXPECT_FALSE(config->FindConfig("")) << c.what;
        EXPECT_FALSE(config->FindElevatorConfig(0)) << c.what;
    }
}

} // namespace
