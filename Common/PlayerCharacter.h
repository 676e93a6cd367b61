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

protected:
    std::int32_t m_playerState = 0;
};
