#pragma once
// A door whose picture slides at the door's speed between the door clip's marker children "Open" and "Close" (the
// elevator's doors). A command's callback runs when the picture arrives.

#include "Common/DoorBase.h"
#include "engine/core/NimboVector2.h"

class TSlidingDoor : public TDoorBase
{
public:
    bool CanMove() const override { return TDoorBase::CanMove() && m_openMark && m_closeMark; }
    // A door with Init called on it; never empty.
    static std::shared_ptr<TSlidingDoor> Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                                const std::weak_ptr<IGame>& game, int32_t state);

    void SetTargetState(int32_t state) override;
    void Update(float seconds) override;
    using TDoorBase::Init;
    // TDoorBase::Init, then the marks are found and the picture is put on the mark of the state.
    virtual void Init(const std::weak_ptr<TDoorBase>& self, int32_t state, const std::shared_ptr<Nimbo::Clip>& doorClip,
                      const std::weak_ptr<IGame>& game);

    // The open mark for 0, the close mark for 1; (0, 0) otherwise or without that mark.
    Nimbo::NimboVector2 GetMarkPosition(int32_t state) const;
    const Nimbo::NimboVector2& GetPosition() const { return m_position; }

private:
    Nimbo::NimboVector2 m_position;
    std::shared_ptr<Nimbo::Clip> m_openMark;
    std::shared_ptr<Nimbo::Clip> m_closeMark;
};
