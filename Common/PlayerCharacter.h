#pragma once
// The player's character. The hotel game's player derives from it and keeps its own state in the one field this
// class adds.

#include "Common/Character.h"

#include <cstdint>

class TPlayerCharacter : public TCharacter
{
public:
    bool Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
              const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config) override;

    // The points the player earned in the level so far.
    std::int32_t GetPoints() const { return m_playerState; }
    void SetPoints(std::int32_t points) { m_playerState = points; }

protected:
    std::int32_t m_playerState = 0;
};
