#pragma once
// A customer's patience as a row of icons in its clip "Health". Each child of that clip is one icon group with the
// full icon "Icon", the half icon "HalfIcon" and possibly the effect "Particle". The meter has no notion of time:
// its owner says how many icons show and whether the last is a half. It can be lent to another clip (the room a
// customer sits in) and returned without moving on screen.

#include "engine/core/NimboVector2.h"

#include <memory>
#include <vector>

class IGame;
namespace Nimbo {
class Clip;
}

class TPatience
{
public:
    // Empty (and a log line) without a meter clip.
    static std::shared_ptr<TPatience> Create(const std::weak_ptr<IGame>& game,
                                             const std::shared_ptr<Nimbo::Clip>& clip);

    TPatience(const std::weak_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip);
    virtual ~TPatience() = default;
    TPatience(const TPatience&) = delete;
    TPatience& operator=(const TPatience&) = delete;

    int GetIconCount() const { return m_count; }
    int GetMaxIcons() const { return static_cast<int>(m_groups.size()); }
    // Counts outside 0 .. GetMaxIcons are ignored. Every lost icon stops its group's effect.
    void SetIconCount(int count);
    // Shows the last shown icon as a half (or full again) when its group has a half icon that is not shown yet.
    void SetLastIconHalf(bool half);
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetPosition(const Nimbo::NimboVector2& position);
    void AttachTo(const std::shared_ptr<Nimbo::Clip>& clip);
    void ReturnToOwner();
    void Noop(float) {}

    std::shared_ptr<Nimbo::Clip> GetClip() const { return m_clip; }
    std::shared_ptr<Nimbo::Clip> GetOwner() const { return m_owner; }
    const Nimbo::NimboVector2& GetHomePosition() const { return m_homePosition; }
    // Empty where the group has none.
    std::shared_ptr<Nimbo::Clip> GetIcon(int index) const;
    std::shared_ptr<Nimbo::Clip> GetHalfIcon(int index) const;

private:
    void Build(const std::weak_ptr<TPatience>& self);

    std::weak_ptr<TPatience> m_self;
    std::weak_ptr<IGame> m_game;
    std::shared_ptr<Nimbo::Clip> m_clip;
    std::vector<std::shared_ptr<Nimbo::Clip>> m_icons;
    std::vector<std::shared_ptr<Nimbo::Clip>> m_halfIcons;
    // The icon groups themselves: the effect's path is taken from the group, so a group without "Icon" still
    // stops its effect.
    std::vector<std::shared_ptr<Nimbo::Clip>> m_groups;
    int m_count = 0;
    Nimbo::NimboVector2 m_homePosition;
    std::shared_ptr<Nimbo::Clip> m_owner;
};
