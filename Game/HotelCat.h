#pragma once
// A guest's cat: an intruder that belongs to one guest, waits unseen in the guest's room, and runs off from room to
// room once the guest's "Cat" request becomes current. The player presses it (it stays where it is), catches it (it
// then travels hidden as its item in the player's chest) and brings it back to the guest; thrown away, it is let go
// at the player's node and runs off again. When its guest leaves, the cat leaves the scene for good. Main thread
// only.

#include "Common/ItemSource.h"
#include "Game/HotelIntruder.h"

class THotelItem;

class THotelCatIntruder : public THotelIntruder, public TItemSource
{
public:
    // Seconds the cat stands at each room it reaches.
    static constexpr float kStandTime = 5.0f;

    // Empty (logged) when the record is not an intruder record or the character cannot be set up on the clip.
    static std::shared_ptr<THotelCatIntruder> Create(const std::shared_ptr<IGame>& game,
                                                     const std::shared_ptr<Nimbo::Clip>& clip,
                                                     const std::shared_ptr<TCharacterConfig>& record);
    virtual bool InitCat(const std::shared_ptr<THotelCatIntruder>& self, const std::shared_ptr<IGame>& game,
                         const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& record);

    // The cat's clip is tinted, and so are its item's pictures.
    void SetColor(const TColorKind& color) override;
    using THotelIntruder::Update;
    void Update(float dt, float timeLeft) override;
    Node GetTarget() const override { return mTarget; }
    void Hold() override { Deactivate(); }
    // A cat never leaves on its own.
    void Leave() override {}
    // Pick under the pointer, Idle otherwise, for a standing active cat.
    void OnHoverChanged() override;

    // It may wander: it sets off at its next update.
    virtual void Activate();
    // It stays where it is (marked as targeted).
    virtual void Deactivate();
    // Out of its room: active, or carried.
    virtual bool IsOut() const { return !mInactive || mCarried; }
    // Caught: it vanishes from view. Nothing while it walks.
    virtual void PickUp();
    // Let go at the node (only while carried): it shows up there and runs off again.
    virtual void Drop(const Node& node);
    virtual bool IsCarried() const { return mCarried; }
    virtual bool IsActive() const { return !mInactive; }
    virtual void SetHome(const Node& node) { mHome = node; }
    virtual Node GetHome() const { return mHome; }
    virtual std::shared_ptr<THotelItem> GetItem() const { return mItem; }
    // Its guest left: off the scene for good.
    void Remove();
    bool IsRemoved() const { return mRemoved; }
    float GetWait() const { return mWait; }
    std::shared_ptr<THotelCatIntruder> GetSelf() const { return mSelf.lock(); }

private:
    // A room definition node of the stage other than the excluded node and its home, at random; empty when none.
    Node ChooseRoomNode(const Node& excluded) const;

    std::weak_ptr<THotelCatIntruder> mSelf;
    float mWait = 0.0f;
    Node mHome;
    Node mOrigin;
    Node mTarget;
    Node mChosen;
    bool mInactive = true;
    bool mRemoved = false;
    bool mCarried = false;
    std::shared_ptr<THotelItem> mItem;
};
