#pragma once
// The hotel's employee: the character the player steers to the targets of queued actions. It walks, animates,
// rides the elevator and counts the shift's points through its bases; here it takes its speed from the "Player"
// record and stops at the next node once the level asks it to.

#include "Common/PlayerCharacter.h"

#include <memory>

class THotelImpl;

class THotelPlayer : public TPlayerCharacter
{
public:
    enum
    {
        kPlayerKind = 5
    };

    // Empty when the character cannot be set up on the clip.
    static std::shared_ptr<THotelPlayer> Create(const std::shared_ptr<IGame>& game,
                                                const std::shared_ptr<Nimbo::Clip>& clip);

    virtual bool InitFromClip(const std::weak_ptr<THotelPlayer>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip);

    void Update(float seconds) override;
    int GetKind() const override { return kPlayerKind; }
    // The "Player" record's speed times its bought upgrade; 0 without the record.
    float GetSpeed() const override;
    void OnStateChanged() override {}

    // Ends the walk at the node just reached while the level asks the player to stop.
    virtual bool OnNodeReached(const std::shared_ptr<TCharacter>& character, const Node& from, const Node& to,
                               const Node& next);
    // What the chest holds; the character carries nothing until it has its chests.
    virtual bool HasItemOfKind(int /*kind*/) const { return false; }

    std::shared_ptr<THotelPlayer> GetSelf() const { return m_hotelSelf.lock(); }

protected:
    // The level this character walks in, when it is a hotel level.
    std::shared_ptr<THotelImpl> GetHotel() const;

private:
    std::weak_ptr<THotelPlayer> m_hotelSelf;
};
