/*
 * Stores an item's data and gives it its pictures, either those passed in or copies from the
 * level's library. The links to the level and to the source are weak, so an item keeps neither
 * alive, and lookups through them come back empty once the target is gone.
 */
#include "Common/Item.h"

#include "Common/GameScene.h"
#include "Common/ItemSource.h"
#include "Common/Luggage.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"

bool TItem::BuildClips(const std::shared_ptr<TItem>& self, const std::shared_ptr<IGame>& game,
                       const std::shared_ptr<TItemSource>& source, const std::string& name, int kind, unsigned category,
                       int points, const std::shared_ptr<Nimbo::Clip>& itemClip,
                       const std::shared_ptr<Nimbo::Clip>& requestClip)
{
    m_self = self;
    // Set before the clips below, because CopyLibraryClip reaches the scene through this link.
    m_game = game;
    m_source = source;
    m_name = name;
    m_kind = kind;
    m_category = category;
    m_points = points;
    m_itemClip = itemClip ? itemClip : CopyLibraryClip(name, "Item");
    m_requestClip = requestClip ? requestClip : CopyLibraryClip(name, "Request");
    return true;
}

std::shared_ptr<Nimbo::Clip> TItem::CopyLibraryClip(const std::string& name, const std::string& part) const
{
    std::shared_ptr<Nimbo::Scene> scene = GameSceneOf(m_game.lock());
    std::shared_ptr<Nimbo::Clip> clip = scene ? scene->FindClip("_library.Items." + name + "." + part) : nullptr;
    // Each item gets its own copy, so showing or moving one item's picture leaves the library clip
    // and other items alone.
    return clip ? clip->Clone() : nullptr;
}

std::shared_ptr<TLuggage> TItem::GetLuggageSource() const
{
    // The cast gives an empty result both for a vanished source and for one that is not a luggage.
    return std::dynamic_pointer_cast<TLuggage>(m_source.lock());
}
