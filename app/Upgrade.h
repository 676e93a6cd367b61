#pragma once
// Upgrade levels that the player buys with points. A record with levels is a TUpgradeConfig; each level is a TUpgrade
// with a price, the stage variants it belongs to, display texts, numbers its users read (TValueSet) and scene clips
// it shows while it is the owned level (TClipSet). Which level is owned lives in the player's profile (TConfig).

#include "app/BaseConfig.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IGame;
namespace Nimbo {
class Variable;
}

class TSet
{
public:
    virtual ~TSet() = default;
    virtual void Apply(const std::shared_ptr<IGame>&) {}
    virtual void Unapply(const std::shared_ptr<IGame>&) {}
    virtual void SetOwner(const std::weak_ptr<TSet>& self) { m_self = self; }

protected:
    std::weak_ptr<TSet> m_self;
};

// Numbers of a level; their users read them (speed factors, patience bonuses, points), applying does nothing.
class TValueSet : public TSet
{
public:
    static std::shared_ptr<TValueSet> CreateFromList(const std::vector<float>& values);
    virtual void Load(const std::weak_ptr<TSet>& self, const std::vector<float>& values);
    const std::vector<float>& GetValues() const { return m_values; }

private:
    std::vector<float> m_values;
};

// Dotted clip paths below the level scene's root: shown while the level is owned, hidden otherwise.
class TClipSet : public TSet
{
public:
    static std::shared_ptr<TClipSet> CreateFromList(const std::vector<std::string>& names);
    void Apply(const std::shared_ptr<IGame>& game) override;
    void Unapply(const std::shared_ptr<IGame>& game) override;
    virtual void Load(const std::weak_ptr<TSet>& self, const std::vector<std::string>& names);
    const std::vector<std::string>& GetClipNames() const { return m_names; }

private:
    void Show(const std::shared_ptr<IGame>& game, bool shown) const;

    std::vector<std::string> m_names;
};

class TUpgrade
{
public:
    static std::shared_ptr<TUpgrade> Create(int cost, std::uint32_t groupMask, const std::string& title,
                                            const std::string& hint, const std::string& icon,
                                            const std::shared_ptr<TValueSet>& values,
                                            const std::shared_ptr<TClipSet>& clips);
    virtual ~TUpgrade() = default;
    virtual void Apply(const std::shared_ptr<IGame>& game);
    virtual void Unapply(const std::shared_ptr<IGame>& game);
    virtual void Set(const std::weak_ptr<TUpgrade>& self, int cost, std::uint32_t groupMask, const std::string& title,
                     const std::string& hint, const std::string& icon, const std::shared_ptr<TValueSet>& values,
                     const std::shared_ptr<TClipSet>& clips);

    // A negative cost marks a level owned from the start.
    int GetCost() const { return m_cost; }
    std::uint32_t GetGroupMask() const { return m_groupMask; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetHint() const { return m_hint; }
    const std::string& GetIcon() const { return m_icon; }
    std::shared_ptr<TValueSet> GetValueSet() const { return m_values; }
    std::shared_ptr<TClipSet> GetClipSet() const { return m_clips; }

private:
    int m_cost = 0;
    std::uint32_t m_groupMask = 0xFFFFFFFFu;
    std::string m_title;
    std::string m_hint;
    std::string m_icon;
    std::weak_ptr<TUpgrade> m_self;
    std::shared_ptr<TValueSet> m_values;
    std::shared_ptr<TClipSet> m_clips;
};

using TUpgradeList = std::vector<std::shared_ptr<TUpgrade>>;

class TUpgradeConfig : public TBaseConfig
{
public:
    // Reads "GlobalUpgrades", else "Upgrades", as a list of levels "cost,(name=value,...)". A level whose cost is
    // not a number is skipped; a "value" that is not a number drops the whole record with a warning.
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;

    // The level text's levels; false (with a warning) when a "value" does not convert.
    static bool ParseLevels(const std::string& text, TUpgradeList& levels, const std::string& recordName);

    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }
    const TUpgradeList& GetLevels() const { return m_levels; }
    // i when it names a level, else -1.
    int ClampLevel(int level) const;
    int GetLevel() const { return ClampLevel(m_currentLevel); }
    int GetLevelIndex() const { return GetLevel(); }
    int SetLevel(int level);
    // Owns the first level when it is free from the start (negative cost), else nothing.
    void ResetLevel();
    // The level after the current one, or -1; a stored number at or past the last level has none.
    int GetNextLevelIndex() const
    {
        return m_currentLevel >= -1 && m_currentLevel < GetLevelCount() - 1 ? m_currentLevel + 1 : -1;
    }
    std::shared_ptr<TUpgrade> GetCurrentUpgrade() const;
    std::shared_ptr<TUpgrade> GetNextUpgrade() const;
    // -1 when there is no next level.
    int GetNextUpgradeCost() const;
    // The level number as the profile stores it: a number read from the profile that lay outside the record's
    // levels is written back as it was read until the level changes.
    int GetStoredLevel() const { return m_currentLevel == m_checkedLevel ? m_profileLevel : m_currentLevel; }
    void RestoreLevel(int level) { m_currentLevel = m_checkedLevel = m_profileLevel = level; }
    // A level number read from a profile, checked against the record before the game uses it: -1 up to the last
    // level is taken; any other number owns no level and offers none (it stands as one past the last). False when
    // the number lay outside.
    bool RestoreCheckedLevel(int level);

    // Hides the clips of every level, then shows those of the owned level.
    void ApplyUpgrades(const std::shared_ptr<IGame>& game);
    // The dependency is owned and available itself, and every level's clips exist in the level scene and its group
    // mask meets the scene's variant mask. A dependency chain that comes back to a record makes it unavailable.
    bool IsAvailableInScene(const std::shared_ptr<IGame>& game) const;

    const std::string& GetDependency() const { return m_dependency; }
    bool IsGlobal() const { return m_global; }
    const std::string& GetIcon() const { return m_icon; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetHint() const { return m_hint; }
    std::shared_ptr<Nimbo::Variable> GetVariable() const { return m_variable; }

protected:
    // The first value of the owned level's value set; 1 without an owned level or values.
    float GetLevelFactor() const;

private:
    bool IsAvailableInScene(const std::shared_ptr<IGame>& game, std::set<const TUpgradeConfig*>& chain) const;

    int m_currentLevel = -1;
    // The number last read from the profile and what the check made of it.
    int m_profileLevel = -1;
    int m_checkedLevel = -1;
    TUpgradeList m_levels;
    std::shared_ptr<Nimbo::Variable> m_variable;
    std::string m_dependency;
    bool m_global = false;
    std::string m_icon;
    std::string m_title;
    std::string m_hint;
};
