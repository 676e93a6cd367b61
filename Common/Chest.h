#pragma once
// The inventory the player character carries on screen: a clip whose children are animation variants (idle,
// moving, eating, by direction), each holding numbered slot clips that show copies of the carried items' clips.

#include "Common/Inventory.h"

#include <string>

namespace Nimbo {
class Clip;
}

class TChest : public TInventoryBase
{
public:
    enum EChestState
    {
        kNone = 0,
        kIdle = 1,
        kMove = 2,
        kEat = 3
    };

    // Always a chest; one without "Slots" clips has no slots.
    static std::shared_ptr<TChest> Create(const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip);
    ~TChest() override;

    virtual void Init(const std::shared_ptr<TChest>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip);
    void OnSlotChanged(int slot, const std::shared_ptr<TItem>& previous, const std::shared_ptr<TItem>& next) override;

    void SetVisible(bool visible);
    void SetState(int state);
    void SetDirection(int direction);
    int GetState() const { return m_state; }
    int GetDirection() const { return m_direction; }
    // Plays the eat animation once, then goes back to the state before it.
    void Eat();

    const std::shared_ptr<Nimbo::Clip>& GetClip() const { return m_clip; }
    // The variant shown for a state and direction: state + direction name, then without the vertical bits, then
    // without the horizontal bits, then the state alone. Empty for state 0.
    std::shared_ptr<Nimbo::Clip> FindAnimation(int state, int direction) const;

private:
    using TInventoryBase::Init;
    void ShowAnimation();

    std::shared_ptr<Nimbo::Clip> m_clip;
    int m_state = kNone;
    int m_direction = 1;
    // The state that the eat animation returns to.
    int m_stateBeforeEating = kNone;
};
