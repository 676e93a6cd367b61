/*
 * Makes an item in two steps: Create allocates it, and Init looks its kind up in the request
 * types, reads the level's points for that type and hands both to the base class, which stores
 * them and fetches missing clips. A kind without a request type makes Init fail before anything is
 * stored, and Create then returns nothing. Serving the item later goes back through its weak link
 * to the level, so it has no effect once the level is gone.
 */
#include "Common/HotelItem.h"

#include "Common/GameScene.h"
#include "app/GameTables.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"

std::shared_ptr<THotelItem> THotelItem::Create(const std::shared_ptr<IGame>& game,
                                               const std::shared_ptr<TItemSource>& source, int kind,
                                               const std::shared_ptr<Nimbo::Clip>& itemClip,
                                               const std::shared_ptr<Nimbo::Clip>& requestClip)
{
    auto item = std::make_shared<THotelItem>();
    // The item is passed to itself because it keeps a weak link to its own shared pointer, which
    // does not exist yet while the constructor runs.
    if (!item->Init(item, game, source, kind, itemClip, requestClip))
        return nullptr;
    return item;
}

int THotelItem::LevelPoints(const std::shared_ptr<IGame>& game, const std::string& typeName)
{
    int points = kDefaultPoints;
    std::shared_ptr<Nimbo::Scene> scene = GameSceneOf(game);
    if (!scene)
        return points;
    const Nimbo::VariableMap& variables = scene->GetVariables();
    auto found = variables.find("RequestPoints");
    // The entry may exist and hold a null pointer, so both are checked. Without a usable entry the
    // result stays at the default of 100.
    if (found != variables.end() && found->second)
        found->second->GetInt(typeName.c_str(), points, kDefaultPoints);
    return points;
}

bool THotelItem::Init(const std::shared_ptr<THotelItem>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<TItemSource>& source, int kind,
                      const std::shared_ptr<Nimbo::Clip>& itemClip, const std::shared_ptr<Nimbo::Clip>& requestClip)
{
    const TRequestType* type = FindRequestTypeById(kind);
    if (!type)
        return false;
    BuildClips(self, game, source, type->name, kind, static_cast<unsigned>(type->category),
               LevelPoints(game, type->name), itemClip, requestClip);
    // This must follow BuildClips, which stores the link to the game. CopyLibraryClip finds the
    // scene through that link and would return an empty clip before it is set.
    m_secondRequestClip = CopyLibraryClip(type->name, "SecondRequest");
    return true;
}

void THotelItem::OnServed()
{
    std::shared_ptr<TGameBase> screen = GetGame() ? GetGame()->GetGameScreen() : nullptr;
    if (!screen)
        return;
    if (GetKind() == kLaundryKind || GetKind() == kLaundrySpecialKind) {
        screen->PlaySound(std::string("SOUND_MW_ACTION_LAUNDRY"));
        screen->RestartClipParticles("_root.Laundry_Particle");
    } else {
        screen->PlaySound(std::string("SOUND_MW_REQUEST_DONE"));
    }
}
