#pragma once
// A level's configuration: the struct variables of the level scene whose names end in "Cfg", turned into typed
// records and filed by kind and name. Each game derives its own container that adds the record kinds only it knows
// through the six factory operations; lookups never create records and answer empty for what is missing.

#include <map>
#include <memory>
#include <string>

class IGame;
class TApplication;
class TBaseConfig;
class TCharacterConfig;
class TCustomerConfig;
class TElevatorConfig;
class TItemConfig;
class TLevelConfig;
class TProfileManager;
class TRoomConfig;
class TUpgradeConfig;
namespace Nimbo {
class Scene;
class Variable;
} // namespace Nimbo

class TConfig
{
public:
    using ElevatorMap = std::map<int, std::shared_ptr<TElevatorConfig>>;
    using CharacterMap = std::map<std::string, std::shared_ptr<TCharacterConfig>>;
    using ItemMap = std::map<std::string, std::shared_ptr<TItemConfig>>;
    using LevelMap = std::map<std::string, std::shared_ptr<TLevelConfig>>;
    using RoomMap = std::map<std::string, std::shared_ptr<TRoomConfig>>;
    using UpgradeMap = std::map<std::string, std::shared_ptr<TUpgradeConfig>>;
    using RecordMap = std::map<std::string, std::shared_ptr<TBaseConfig>>;

    TConfig();
    virtual ~TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    // Called once by the game's factory right after construction: builds every record from the scene of the
    // game's screen. Without a game, a screen or a scene the configuration stays empty.
    virtual void Load(const std::shared_ptr<TConfig>& self, const std::shared_ptr<IGame>& game);

    // The factories of the record kinds that differ between the games; the base knows rooms only.
    virtual bool IsCustomerKey(const std::string& key);
    virtual std::shared_ptr<TBaseConfig> CreateCustomerConfig(const std::string& key);
    virtual bool IsRoomKey(const std::string& key);
    virtual std::shared_ptr<TBaseConfig> CreateRoomConfig(const std::string& key);
    virtual bool IsGameSpecificKey(const std::string& key);
    virtual std::shared_ptr<TBaseConfig> CreateGameSpecificConfig(const std::string& key);

    std::shared_ptr<TBaseConfig> FindConfig(const std::string& name) const;
    std::shared_ptr<TCharacterConfig> FindCharacterConfig(const std::string& name) const;
    // Empty when the name is missing or names a character that is not a customer.
    std::shared_ptr<TCustomerConfig> FindCustomerConfig(const std::string& name) const;
    std::shared_ptr<TItemConfig> FindItemConfig(const std::string& name) const;
    std::shared_ptr<TRoomConfig> FindRoomConfig(const std::string& name) const;
    std::shared_ptr<TElevatorConfig> FindElevatorConfig(int index) const;
    // The stage record of the application's current stage, found by stage number inside this level's scene.
    std::shared_ptr<TLevelConfig> GetCurrentLevelConfig() const;

    UpgradeMap& GetUpgradeMap() { return m_upgrades; }
    const UpgradeMap& GetUpgradeMap() const { return m_upgrades; }
    RecordMap& GetRecordList() { return m_records; }
    const RecordMap& GetRecordList() const { return m_records; }
    const ElevatorMap& GetElevatorMap() const { return m_elevators; }
    const CharacterMap& GetCharacterMap() const { return m_characters; }
    const ItemMap& GetItemMap() const { return m_items; }
    const LevelMap& GetLevelMap() const { return m_levels; }
    const RoomMap& GetRoomMap() const { return m_rooms; }

    std::shared_ptr<TConfig> GetSelf() const { return m_self.lock(); }
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    // The application's endless mode when the configuration was loaded.
    bool IsEndless() const { return m_endless; }

protected:
    // The application through the game's screen; empty when any link is missing.
    std::shared_ptr<TApplication> GetApplication() const;

    std::weak_ptr<TConfig> m_self;
    std::weak_ptr<IGame> m_game;

private:
    void LoadRecord(const std::string& key, const std::shared_ptr<Nimbo::Variable>& variable);
    // Runs the record's Load; a number that does not convert inside it drops the record with a warning.
    static bool LoadChecked(TBaseConfig& record, const std::string& key,
                            const std::shared_ptr<Nimbo::Variable>& variable);
    // Files a record with upgrade levels (at least one, unless always is set) in the upgrade map.
    void AddUpgrade(const std::string& key, const std::shared_ptr<TBaseConfig>& record, bool always);

    ElevatorMap m_elevators;
    CharacterMap m_characters;
    ItemMap m_items;
    LevelMap m_levels;
    RoomMap m_rooms;
    UpgradeMap m_upgrades;
    RecordMap m_records;
    bool m_endless = false;

    // Upgrade levels in the player's profile.
public:
    // Reads every upgrade record's owned level from the current profile: "Common." + record key for global
    // upgrades, else the current level's name + "." + record key. In endless mode every record starts from its reset
    // level, nothing is read and the profile is saved. Without a profile nothing is read and no level is owned.
    void LoadUpgradeLevels();
    // Writes the owned levels (outside endless mode) and saves the profile. Levels are written only into the player's
    // profile they were read from: when another player's profile is current by then, nothing is written.
    void SaveUpgradeLevels();
    void SaveUpgradeLevelsIfEnabled();
    // When set, the levels are written as the configuration is destroyed.
    bool IsUpgradeDirty() const { return m_saveUpgrades; }
    void SetUpgradeDirty(bool dirty) { m_saveUpgrades = dirty; }
    // The profile key of the upgrade record filed under key.
    std::string GetUpgradeKey(const std::string& key, const TUpgradeConfig& record) const;

private:
    std::weak_ptr<TProfileManager> m_profileManager;
    // The id of the profile the levels were read from; ids are never reused for another player.
    std::wstring m_upgradeProfileId;
    std::string m_levelKey;
    bool m_saveUpgrades = false;
};
