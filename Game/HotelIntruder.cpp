/*
 * Turns a scene clip and an intruder record into a walking character with a hover mark, and
 * answers what its derived kinds ask: how long to wait, which nodes carry an id, which way leads
 * from one node to another. Init comes first, since the record it hands to the base is the one
 * GetIntruderConfig and RandomWait read later. Each frame Update moves the character, then tests
 * the pointer against it and passes the result through SetHovered. The way queries pair two
 * sources: the graph comes from the clip's scene if it has one, the variant mask from the level
 * scene.
 */
#include "Game/HotelIntruder.h"

#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "Common/IGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPointer.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

bool THotelIntruder::Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
                          const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config)
{
    std::shared_ptr<TCharacterConfig> record = config;
    // A record passed in wins over one named like the clip. With neither a record nor a clip the
    // lookup is skipped and the check below fails.
    if (!record && clip) {
        const auto level = game.lock();
        const auto hotelConfig = level ? std::dynamic_pointer_cast<THotelConfig>(level->GetConfig()) : nullptr;
        record = hotelConfig ? hotelConfig->FindIntruderConfig(clip->GetName()) : nullptr;
    }
    // Every kind reads its wait times from the record: without one the intruder could not work.
    if (!std::dynamic_pointer_cast<THotelIntruderConfig>(record)) {
        NIMBO_LOG(Nimbo::LogWarning, "intruder %s left out: no intruder record %s",
                  clip ? clip->GetName().c_str() : "(no clip)", clip ? clip->GetName().c_str() : "");
        return false;
    }
    if (!TCharacter::Init(self, game, clip, record))
        return false;
    mHovered = false;
    SetAction(kIdle, kNone);
    SetRectHitTest(true);
    SetHitArea(GetAnimation());
    return true;
}

void THotelIntruder::Update(float dt, float /*timeLeft*/)
{
    TCharacter::Update(dt);
    int x = 0;
    int y = 0;
    if (HotelPointer::Position(x, y))
        SetHovered(HitTest(x, y));
    // Runs even when SetHovered has just called the hook, so an override is called twice in a
    // frame where the mark changes and must bear repeats. Without a pointer position the mark
    // keeps its last value.
    OnHoverChanged();
}

void THotelIntruder::SetHovered(bool hovered)
{
    if (hovered == mHovered)
        return;
    mHovered = hovered;
    OnHoverChanged();
}

std::shared_ptr<THotelIntruderConfig> THotelIntruder::GetIntruderConfig() const
{
    return std::dynamic_pointer_cast<THotelIntruderConfig>(GetConfig());
}

float THotelIntruder::RandomWait() const
{
    const auto record = GetIntruderConfig();
    const double minTime = record ? record->GetMinTime() : 15.0;
    const double maxTime = record ? record->GetMaxTime() : 20.0;
    // With the fallback range of 15 to 20 and a draw of 16383 this gives 15 + 5 * 0.5 = 17.5. The
    // range is a double, so the division keeps its fraction.
    return static_cast<float>(minTime + (maxTime - minTime) * Murkwell::GameRand() / 32766.0);
}

std::shared_ptr<THotelImpl> THotelIntruder::GetHotel() const
{
    return std::dynamic_pointer_cast<THotelImpl>(GetGame());
}

std::shared_ptr<Nimbo::Scene> THotelIntruder::GetLevelScene() const
{
    if (const auto game = GetGame())
        if (const auto screen = game->GetGameScreen())
            if (const auto scene = screen->GetScene())
                return scene;
    const auto clip = GetClip();
    return clip ? clip->GetScene() : nullptr;
}

namespace {

// The clip's scene's first graph and the level's variant mask.
std::shared_ptr<Nimbo::TGraph> FirstGraph(const std::shared_ptr<Nimbo::Clip>& clip,
                                          const std::shared_ptr<Nimbo::Scene>& level)
{
    auto scene = clip ? clip->GetScene() : nullptr;
    // The level scene stands in only for a missing clip scene; a clip scene without graphs gives
    // an empty result.
    if (!scene)
        scene = level;
    if (!scene || scene->GetGraphs().empty())
        return {};
    return scene->GetGraphs().front();
}

} // namespace

std::vector<THotelIntruder::Node> THotelIntruder::FindNodesById(const std::string& id) const
{
    const auto level = GetLevelScene();
    const auto graph = FirstGraph(GetClip(), level);
    Nimbo::TGraph::NodeList found;
    if (graph && level)
        graph->FindNodesById(found, id, level->GetVariantMask());
    return found;
}

std::vector<THotelIntruder::Node> THotelIntruder::FindPath(const Node& from, const Node& to) const
{
    const auto level = GetLevelScene();
    const auto graph = FirstGraph(GetClip(), level);
    Nimbo::TGraph::NodeList found;
    // A missing end, graph or level also leaves the list empty, so the caller cannot tell these
    // from a way that does not exist.
    if (graph && level && from && to)
        graph->FindPath(found, from, to, level->GetVariantMask());
    return found;
}
