/*
 * Runs the base character's setup first and resets the points only when that succeeds.
 */
#include "Common/PlayerCharacter.h"

bool TPlayerCharacter::Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
                            const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config)
{
    if (!TCharacter::Init(self, game, clip, config))
        return false;
    m_playerState = 0;
    return true;
}
