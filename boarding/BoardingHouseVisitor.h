#pragma once
// A visitor of the boarding house: a character that appears on an "Offscreen" node of the house's graph, walks to
// places inside it (nodes without an id), stands there a while and leaves again; at most five are inside at once.

#include "Common/Character.h"

#include <memory>

class IGame;
class TBoardingHouseImpl;
class TBoardingHouseVisitorConfig;

class TBoardingHouseVisitor : public TCharacter
{
public:
    // Seconds a visitor stands at a place inside before it decides again.
    static constexpr float kStandTime = 5.0f;

    static std::shared_ptr<TBoardingHouseVisitor> Create(const std::shared_ptr<IGame>& game,
                                                         const std::shared_ptr<Nimbo::Clip>& clip,
                                                         const std::shared_ptr<TBoardingHouseVisitorConfig>& record);

    void Update(float seconds) override;
    bool Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
              const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config) override;
    void ShowClip(const std::shared_ptr<Nimbo::Clip>& clip) override;
    void HideClip(const std::shared_ptr<Nimbo::Clip>& clip) override;
    // The animation clip's "Normal" child when it has one.
    std::shared_ptr<Nimbo::Clip> MapAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip) override;
    std::shared_ptr<Nimbo::Clip> GetAnimationTarget(const std::shared_ptr<Nimbo::Clip>& clip)
    {
        return MapAnimationClip(clip);
    }
    int DirectionFromVector(const Nimbo::NimboVector2& vector) const override;
    // Outside the house: no destination and not walking.
    virtual bool IsOffscreen() const;

    std::shared_ptr<TBoardingHouseImpl> GetHouse() const;
    const Node& GetDestination() const { return destination; }
    float GetWaitTime() const { return waitTime; }
    void SetWaitTime(float seconds) { waitTime = seconds; }

private:
    // Chooses where to go next once the wait is over.
    void Decide();

    Node destination;
    float waitTime = 0.0f;
};
