#pragma once
// The granny: an intruder of the level scene (a child of "Characters" whose name begins with "Granny") who, after a
// random wait, shows up at an "Offscreen" node of her floor, walks along the floor to another one and stops at the
// first guest on her way who waits for a service. There she plays Hit and the guest gets a Granny request until
// Igor sends her away; then she walks off the floor and waits for her next visit. She stops coming once 10 seconds
// or less of the shift are left, or for good when her floor offers no visit; a
// visit without a way between its two nodes is skipped and she waits again. Main thread only.

#include "Game/HotelIntruder.h"

#include <cstdint>

class THotelGrannyIntruder : public THotelIntruder
{
public:
    // No visit starts with this many seconds of the shift left, or fewer.
    static constexpr float kLastVisitTime = 10.0f;

    // Empty (logged) when the clip names no granny record.
    static std::shared_ptr<THotelGrannyIntruder> Create(const std::shared_ptr<IGame>& game,
                                                        const std::shared_ptr<Nimbo::Clip>& clip);

    using THotelIntruder::Update;
    void Update(float dt, float timeLeft) override;
    // While she walks a visit, the node where it began; the node where she stopped at a guest; empty between visits.
    Node GetTarget() const override { return mCurrent; }
    // No further visit begins until the current one ends.
    void Hold() override { mPaused = true; }
    // Standing at a guest: releases the guest and walks off the floor. Nothing while she walks or between visits.
    void Leave() override;
    virtual bool InitFromClip(const std::shared_ptr<THotelGrannyIntruder>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip);

    std::shared_ptr<THotelGrannyIntruder> GetSelf() const { return mSelf.lock(); }
    float GetWait() const { return mWait; }
    bool IsVisitPaused() const { return mPaused; }
    const Node& GetStart() const { return mStart; }
    const Node& GetEnd() const { return mEnd; }
    int GetStopCount() const { return mStopCount; }

private:
    enum class EVisit
    {
        kChosen,
        // No way between the two nodes drawn: this visit is skipped and she waits for the next.
        kSkipped,
        // Her floor has no two "Offscreen" nodes, or the way between them leaves the floor.
        kNever
    };
    // Picks two "Offscreen" nodes of her floor joined by a path that stays on it.
    EVisit ChooseVisit();
    bool OnNodeReached(const Node& node);
    void EndVisit();

    std::weak_ptr<THotelGrannyIntruder> mSelf;
    float mWait = 0.0f;
    std::int32_t mStopCount = 0;
    Node mStart;
    Node mCurrent;
    Node mEnd;
    bool mPaused = false;
    bool mSkipEnd = false;
};
