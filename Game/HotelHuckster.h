#pragma once
// The huckster: an intruder of the level scene (a child of "Characters" whose name begins with "Huckster") who,
// after a random wait, comes in at an "Entrance" node of floor 00, walks to a "Trap" node, waits there for its
// record's "TrapDeployTime", sets up a trap that blocks the floor and hides. When the trap has been taken away it
// shows itself again and walks back to an entrance. It stops coming once a step falls due with 10 seconds or less of
// the shift left. Main thread only.

#include "Game/HotelIntruder.h"

class THotelTrap;

class THotelHucksterIntruder : public THotelIntruder
{
public:
    static constexpr float kLastVisitTime = 10.0f;

    // Empty (logged) when the clip names no huckster record.
    static std::shared_ptr<THotelHucksterIntruder> Create(const std::shared_ptr<IGame>& game,
                                                          const std::shared_ptr<Nimbo::Clip>& clip);

    using THotelIntruder::Update;
    void Update(float dt, float timeLeft) override;
    // The trap node it walks to or has set its trap on.
    Node GetTarget() const override { return mTarget; }
    // Its wait stops counting down until it leaves.
    void Hold() override { mBusy = true; }
    // Shows itself and walks back to an entrance; nothing without a target or while walking.
    void Leave() override;
    // A targeted huckster shows no hover mark.
    void OnHoverChanged() override;
    virtual bool InitFromClip(const std::shared_ptr<THotelHucksterIntruder>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip);

    // The player pressed it for an action; its standing trap is marked the same way.
    void SetTargeted(bool targeted);
    bool IsTargeted() const { return mTargeted; }
    bool IsBusy() const { return mBusy; }
    float GetWait() const { return mWait; }
    std::shared_ptr<THotelTrap> GetTrap() const { return mTrap.lock(); }
    std::shared_ptr<THotelHucksterIntruder> GetSelf() const { return mSelf.lock(); }

private:
    void SetUpTrap();
    // One "Entrance" node of floor 00 at random; empty when there is none.
    Node ChooseEntrance() const;
    // One "Trap" node at random, another one than the excluded node when there is a choice; empty when none.
    Node ChooseTrapNode(const Node& excluded) const;

    std::weak_ptr<THotelHucksterIntruder> mSelf;
    float mWait = 0.0f;
    Node mTarget;
    std::weak_ptr<THotelTrap> mTrap;
    bool mBusy = false;
    bool mTargeted = false;
};
