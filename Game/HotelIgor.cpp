/*
 * Builds Igor from a level clip and the character record "Igor", then leaves him idle with
 * randomly varied pictures. Create hands him out only when InitFromClip has succeeded, so callers
 * have to expect an empty pointer.
 */
#include "Game/HotelIgor.h"

#include "Common/IGame.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/Log.h"

std::shared_ptr<THotelIgor> THotelIgor::Create(const std::shared_ptr<IGame>& game,
                                               const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto igor = std::make_shared<THotelIgor>();
    if (!igor->InitFromClip(igor, game, clip))
        return nullptr;
    return igor;
}

bool THotelIgor::InitFromClip(const std::shared_ptr<THotelIgor>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip)
{
    const std::shared_ptr<TConfig> config = game ? game->GetConfig() : nullptr;
    const std::shared_ptr<TCharacterConfig> record = config ? config->FindCharacterConfig("Igor") : nullptr;
    // A missing game or config ends here too, since each lookup passes the empty pointer on.
    if (!record) {
        NIMBO_LOG(Nimbo::LogWarning, "no character record \"Igor\": the level has no Igor");
        return false;
    }
    if (!TCharacter::Init(self, game, clip, record))
        return false;
    SetAction(kIdle, kNone);
    Nimbo::PlayRandomVariants(clip);
    return true;
}
