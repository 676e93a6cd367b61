#pragma once
// The common base of the characters that come into the hotel uninvited: a guest's cat, the granny and the huckster.
// An intruder walks at a fixed speed, is hit-tested as the rectangle of its first animation, carries a hover mark
// under the pointer and an intruder record (wait times, trap template, floor), and is updated, pressed, targeted
// and sent away by the level through the operations below. Main thread only.

#include "Common/Character.h"

#include <memory>

class THotelImpl;
class THotelIntruderConfig;
namespace Nimbo {
class Graph;
class Scene;
} // namespace Nimbo

class THotelIntruder : public TCharacter
{
public:
    // Every intruder walks at this speed, whatever its record says.
    static constexpr float kSpeed = 100.0f;

    using TCharacter::Update;

    // Without a record the level's intruder record named like the clip is taken. False when there is no such
    // record (logged) or the character cannot be set up on the clip.
    bool Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
              const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config) override;
    float GetSpeed() const override { return kSpeed; }

    // The frame: walking and animation, then the hover mark from the pointer and the hover hook (every frame).
    virtual void Update(float dt, float timeLeft);
    // The node the intruder is bound for or stands at; empty when none.
    virtual Node GetTarget() const = 0;
    // The pointer pressed the intruder.
    virtual void Hold() = 0;
    // The intruder leaves the hotel.
    virtual void Leave() = 0;
    virtual bool IsPressableWhileWalking() const { return false; }
    virtual void OnHoverChanged() {}

    bool IsHovered() const { return mHovered; }
    // Runs the hover hook when the mark changes.
    void SetHovered(bool hovered);
    std::shared_ptr<THotelIntruderConfig> GetIntruderConfig() const;

protected:
    // MinTime + (MaxTime - MinTime) * r / 32766 with r from the games' random source; may pass MaxTime a little.
    float RandomWait() const;
    std::shared_ptr<THotelImpl> GetHotel() const;
    // The level scene (through the game screen): its first graph and its variant mask answer every way query.
    std::shared_ptr<Nimbo::Scene> GetLevelScene() const;
    // The nodes of the scene's first graph with the id, in the level's variant mask, in node order.
    std::vector<Node> FindNodesById(const std::string& id) const;
    // The shortest path in the level's variant mask; empty when there is none.
    std::vector<Node> FindPath(const Node& from, const Node& to) const;

    bool mHovered = false;
};
