/*
 * Sets the employee up on its clip and drives it each frame. InitFromClip joins the base set-up,
 * the chests and the node callback. Stopping is an exchange with the level: the level raises a
 * request, OnNodeReached ends the walk at the next node, and an Update that finds the player
 * standing clears the request, since UpdatePlaying starts no queued action while one is pending.
 */
#include "Game/HotelPlayer.h"

#include "Game/HotelImpl.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "engine/core/Log.h"

std::shared_ptr<THotelPlayer> THotelPlayer::Create(const std::shared_ptr<IGame>& game,
                                                   const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto player = std::make_shared<THotelPlayer>();
    if (!player->InitFromClip(player, game, clip))
        return {};
    return player;
}

bool THotelPlayer::InitFromClip(const std::weak_ptr<THotelPlayer>& self, const std::shared_ptr<IGame>& game,
                                const std::shared_ptr<Nimbo::Clip>& clip)
{
    m_hotelSelf = self;
    const auto config = game ? game->GetConfig() : nullptr;
    const auto record = config ? config->FindCharacterConfig("Player") : nullptr;
    if (!record)
        NIMBO_LOG(Nimbo::LogWarning, "the level has no Player record: the player walks at the default speed");
    // Comes before BuildChests, which needs the game and the clip from the base.
    if (!TPlayerCharacter::Init(self, game, clip, record))
        return false;
    SetAction(kIdle, kNone);
    BuildChests();
    // Weak, since the player itself keeps this callback: a strong pointer would hold it alive for
    // good.
    std::weak_ptr<THotelPlayer> weak = self;
    SetNodeCallback(
        [weak](const std::shared_ptr<TCharacter>& character, const Node& from, const Node& to, const Node& next) {
            const auto player = weak.lock();
            return player ? player->OnNodeReached(character, from, to, next) : true;
        });
    return true;
}

float THotelPlayer::GetSpeed() const
{
    const auto game = GetGame();
    const auto config = game ? game->GetConfig() : nullptr;
    const auto record = config ? config->FindCharacterConfig("Player") : nullptr;
    return record ? record->GetEffectiveSpeed() : kDefaultSpeed;
}

std::shared_ptr<THotelImpl> THotelPlayer::GetHotel() const
{
    return std::dynamic_pointer_cast<THotelImpl>(GetGame());
}

void THotelPlayer::Update(float seconds)
{
    TCharacter::Update(seconds);
    if (!IsWalking())
        if (const auto hotel = GetHotel())
            if (hotel->IsPlayerStopRequested())
                hotel->ClearPlayerStopRequest();
    // OnStateChanged depends on the ride as well as on the action, so it is asked again on each
    // frame of a ride.
    if (IsInElevator())
        OnStateChanged();
}

bool THotelPlayer::OnNodeReached(const std::shared_ptr<TCharacter>& /*character*/, const Node& /*from*/, const Node& to,
                                 const Node& /*next*/)
{
    const auto hotel = GetHotel();
    if (!hotel || !hotel->IsPlayerStopRequested())
        return true;
    Stop();
    PlaceAtNode(to);
    return false;
}
