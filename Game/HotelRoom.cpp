/*
 * Runs the visible side of one hotel room through named clips. InitFromClip must come first: it
 * reads the room number from the clip's name and caches the clips that the other methods show,
 * hide or fill. Where an optional clip is absent, the work on it is skipped. Linking a guest
 * compares colours and sets the multiplier, Update fills the progress bar and fires its callback
 * at most once per start, and requests appear as copies of their item's clips, removed later by
 * name.
 */
#include "Game/HotelRoom.h"

#include "Common/Character.h"
#include "Common/GameScene.h"
#include "Common/Item.h"
#include "Common/Request.h"
#include "Game/HotelDoor.h"
#include "Game/HotelProgressBar.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Two decimal digits at the position of the text; -1 when the text is too short or they are no digits.
int TwoDigitsAt(const std::string& text, size_t at)
{
    if (text.size() < at + 2)
        return -1;
    // std::isdigit is undefined for negative values, which a plain char may hold, hence the
    // unsigned type.
    const unsigned char high = static_cast<unsigned char>(text[at]);
    const unsigned char low = static_cast<unsigned char>(text[at + 1]);
    if (!std::isdigit(high) || !std::isdigit(low))
        return -1;
    return (high - '0') * 10 + (low - '0');
}

std::shared_ptr<Nimbo::TGraph> FirstGraphOf(const std::shared_ptr<IGame>& game)
{
    const std::shared_ptr<Nimbo::Scene> scene = GameSceneOf(game);
    if (!scene || scene->GetGraphs().empty())
        return nullptr;
    return scene->GetGraphs().front();
}

// The search is linear and the first match wins if an id occurs twice.
std::shared_ptr<Nimbo::TGraphNode> FirstNodeWithId(const std::shared_ptr<Nimbo::TGraph>& graph, const std::string& id)
{
    if (!graph)
        return nullptr;
    for (const auto& node : graph->GetNodes())
        if (node && node->id == id)
            return node;
    return nullptr;
}

void Show(const std::shared_ptr<Nimbo::Clip>& clip, bool shown)
{
    if (clip)
        clip->SetShown(shown);
}

} // namespace

std::shared_ptr<THotelRoom> THotelRoom::Create(const std::shared_ptr<IGame>& game,
                                               const std::shared_ptr<Nimbo::Clip>& clip,
                                               const std::shared_ptr<TRoomConfig>& config)
{
    // An exception from InitFromClip passes through to the caller, so a clip whose name has no
    // number yields no room at all.
    auto room = std::make_shared<THotelRoom>();
    room->InitFromClip(room, game, clip, config);
    return room;
}

THotelRoom::~THotelRoom() = default;

void THotelRoom::InitFromClip(const std::shared_ptr<THotelRoom>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TRoomConfig>& config)
{
    if (clip) {
        // The number is read from characters 4 and 5 of the name: "Room07" gives 7.
        m_number = TwoDigitsAt(clip->GetName(), 4);
        if (m_number < 0)
            throw std::invalid_argument("room clip " + clip->GetName() + " carries no room number");
    } else {
        m_number = -1;
        NIMBO_LOG(Nimbo::LogWarning, "hotel room without a clip");
    }
    TRoomBase::Init(self, game, clip, config);

    AddDoor(THotelDoor::Create(clip, game, TDoorBase::kClosed), 0);
    // Without a hotel record the room keeps its colour, and GetCapacity falls back to 1.
    if (const auto hotelConfig = std::dynamic_pointer_cast<THotelRoomConfig>(config)) {
        SetColorKind(hotelConfig->GetColor());
    } else if (clip) {
        NIMBO_LOG(Nimbo::LogWarning, "room %s has no record \"HotelRoom%02d\": white, for one guest",
                  clip->GetName().c_str(), m_number);
    }

    m_secondRequestClip = FindClip("SecondRequest");
    m_requestClip = FindClip("Request");
    m_bubbleTemplates.clear();
    if (m_requestClip) {
        // The children present now, except "Background", are hidden and kept as templates. The
        // icons that ShowRequest adds to the same clip come later and are not in this list.
        for (const auto& child : m_requestClip->GetChildren()) {
            if (child->GetName() == "Background")
                continue;
            child->SetShown(false);
            m_bubbleTemplates.push_back(child);
        }
    }

    m_progressBar.reset();
    if (const auto barClip = FindClip("ProgressBar")) {
        // Null when the clip lacks a required part; the room then works without a bar, and no
        // completion callback is ever run.
        m_progressBar = THotelProgressBar::Create(game, barClip);
        if (m_progressBar)
            m_progressBar->SetVisible(false);
    }
    m_progressDuration = 0.0f;
    m_progressDone = false;

    m_healthClip = FindClip("Health");
    m_itemClip = FindClip("Item");
    m_backItemClip = FindClip("BackItem");
    if (!m_backItemClip)
        m_backItemClip = m_itemClip;
    m_platesIconClip = FindClip("Plates.Icon");
    m_platesItemClip = FindClip("Plates.Item");
    m_platesRequestClip = FindClip("Plates.Request");
    m_particleClip = FindClip("Particle");
    // Falls back to the room's own clip, so that effects still have a place to appear.
    if (!m_particleClip)
        m_particleClip = clip;

    m_trapDenyClip = FindClip("TrapDeny");
    Show(m_trapDenyClip, false);
    m_dndSignClip = FindClip("SignDnd");
    Show(m_dndSignClip, false);
    m_zzzParticleClip = FindClip("ZzzParticle");
    Show(m_zzzParticleClip, false);

    m_colorMatchCount = 0;
    m_hasFlowers = false;
    // The number is padded to two digits, so room 7 looks for "Room07Def". GetFloor later reads
    // the floor from this node's name.
    m_definitionNode = FirstNodeWithId(FirstGraphOf(game), Nimbo::FormatText("Room%02dDef", m_number));

    m_multiplierClips.clear();
    if (const auto multipliers = FindClip("Multipliers"))
        m_multiplierClips.assign(multipliers->GetChildren().begin(), multipliers->GetChildren().end());
    ShowMultiplier(0);
}

// A guest of the room's colour raises the multiplier by one step; a guest of another colour
// recolours the room and sets it back to 0. A null guest hides the door's sign but leaves colour
// and count as they are for the next guest.
void THotelRoom::SetLinkedObject(const std::shared_ptr<TCharacter>& guest)
{
    TRoomBase::SetLinkedObject(guest);
    if (const auto door = GetHotelDoor())
        door->SetDndVisible(guest != nullptr);
    if (!guest)
        return;
    if (guest->GetColor() == GetColorKind()) {
        // The count is capped at the number of clips, one more than the last index. With four
        // clips it can reach 4, and ShowMultiplier then still shows clip 3. Without clips it stays
        // 0.
        m_colorMatchCount = std::min(m_colorMatchCount + 1, static_cast<int>(m_multiplierClips.size()));
        ShowMultiplier(m_colorMatchCount);
    } else {
        SetColorKind(guest->GetColor());
        m_colorMatchCount = 0;
        ShowMultiplier(0);
    }
}

void THotelRoom::ShowMultiplier(int count)
{
    // Converted to int before the subtraction, so an empty list gives -1 and the loop does not
    // run.
    const int last = static_cast<int>(m_multiplierClips.size()) - 1;
    const int index = std::min(count, last);
    for (int i = 0; i <= last; ++i)
        Show(m_multiplierClips[i], i == index);
}

// The bar's own scale is the running state: each call reads it, adds the elapsed share and writes
// it back. With a duration of 4, a step of 0.5 adds 0.125, so the bar is full after eight steps. A
// hidden bar goes on filling, but HideProgressBar has removed its callback, so nothing fires.
void THotelRoom::Update(float seconds)
{
    TRoomBase::Update(seconds);
    if (!m_progressBar)
        return;
    float progress = 1.0f;
    // Guards the division; a duration of 0 makes the bar full on the next update.
    if (m_progressDuration > 0.01f)
        progress = std::min(m_progressBar->GetProgress() + seconds / m_progressDuration, 1.0f);
    m_progressBar->SetProgress(progress);
    if (m_progressDone || !(progress > 0.99f))
        return;
    // A copy: the callback may replace the bar's.
    const THotelProgressBar::Callback callback = m_progressBar->GetCompletionCallback();
    if (callback) {
        // Set before the call, because the callback may start the bar again. StartProgressBar
        // clears the flag, and setting it afterwards would silence the new run.
        m_progressDone = true;
        callback();
    }
}

void THotelRoom::StartProgressBar(float duration, const std::function<void()>& callback)
{
    if (!m_progressBar)
        return;
    m_progressBar->SetVisible(true);
    // Needed on every start, as Update may have filled the bar since the last run.
    m_progressBar->SetProgress(0.0f);
    // Durations below 0.01, negative ones included, become 0, which Update treats as complete at
    // once.
    m_progressDuration = duration < 0.01f ? 0.0f : duration;
    m_progressDone = false;
    m_progressBar->SetCompletionCallback(callback);
}

void THotelRoom::HideProgressBar()
{
    if (!m_progressBar)
        return;
    m_progressBar->SetVisible(false);
    m_progressBar->SetProgress(0.0f);
    // Dropping the callback keeps an abandoned run from reporting completion.
    m_progressBar->SetCompletionCallback(nullptr);
}

// Puts a copy of the item's icon into the request bubble when withIcon is set, and plays the
// new-request particle either way. Nothing happens without a request clip or an item.
void THotelRoom::ShowRequest(const std::shared_ptr<TRequest>& request, bool withIcon)
{
    const std::shared_ptr<TItem> item = request ? request->GetItem() : nullptr;
    if (!m_requestClip || !item)
        return;
    if (withIcon && item->GetRequestClip())
        m_requestClip->AddCopyOf(item->GetRequestClip());
    PlayNewRequestParticle(item->GetKind() == 10);
    // The lowest category bit decides whether the item itself is also placed in the room.
    // RemoveRequest tests the same bit, so the two must change together.
    if ((item->GetCategory() & 1u) != 0 && item->GetItemClip() && m_itemClip)
        m_itemClip->AddCopyOf(item->GetItemClip());
}

// No pointer to the copies is kept, so they are found by the name of the clip they were copied
// from.
void THotelRoom::RemoveRequest(const std::shared_ptr<TRequest>& request)
{
    const std::shared_ptr<TItem> item = request ? request->GetItem() : nullptr;
    if (!item)
        return;
    if (item->GetRequestClip() && m_requestClip)
        m_requestClip->RemoveChildByName(item->GetRequestClip()->GetName());
    if ((item->GetCategory() & 1u) != 0 && item->GetItemClip() && m_itemClip)
        m_itemClip->RemoveChildByName(item->GetItemClip()->GetName());
}

// The second bubble gets the icon only, with no particle and no item in the room.
void THotelRoom::AddSecondRequest(const std::shared_ptr<TRequest>& request)
{
    const std::shared_ptr<TItem> item = request ? request->GetItem() : nullptr;
    if (m_secondRequestClip && item && item->GetRequestClip())
        m_secondRequestClip->AddCopyOf(item->GetRequestClip());
}

void THotelRoom::RemoveSecondRequest(const std::shared_ptr<TRequest>& request)
{
    const std::shared_ptr<TItem> item = request ? request->GetItem() : nullptr;
    if (m_secondRequestClip && item && item->GetRequestClip())
        m_secondRequestClip->RemoveChildByName(item->GetRequestClip()->GetName());
}

void THotelRoom::SetRequestHiddenLayer(const std::shared_ptr<TRequest>& request, bool shown)
{
    const std::shared_ptr<TItem> item = request ? request->GetItem() : nullptr;
    if (!item || !item->GetRequestClip() || !m_requestClip)
        return;
    // Works on the copy inside the bubble, not on the item's own clip, so the icon must have been
    // added before.
    const auto icon = m_requestClip->FindChild(item->GetRequestClip()->GetName());
    const auto layer = icon ? icon->FindChild("HiddenLayer") : nullptr;
    if (!layer)
        return;
    layer->SetShown(shown);
    if (shown)
        PlayNewRequestParticle(item->GetKind() == 10);
}

// The particles sit beside the request clip, under its parent, and the game screen restarts them
// by full path. The flag picks which of the two is played.
void THotelRoom::PlayNewRequestParticle(bool laundry)
{
    const auto parent = m_requestClip ? m_requestClip->GetParent() : nullptr;
    const auto screen = GetGame() ? GetGame()->GetGameScreen() : nullptr;
    if (!parent || !screen)
        return;
    screen->RestartClipParticles(parent->GetFullPath() + (laundry ? ".RequestParticle.NewLaundryParticle"
                                                                  : ".RequestParticle.NewRequestParticle"));
}

void THotelRoom::PlayColorMatchParticle()
{
    const auto clip = FindClip("ColorMatchParticle");
    const auto particles = clip ? std::dynamic_pointer_cast<Nimbo::TParticleControler>(clip->GetContent()) : nullptr;
    const auto system = particles ? particles->GetSystem() : nullptr;
    if (!system)
        return;
    const Nimbo::Color color = GetColorKind().ToColor();
    // The colour is set before firing so that the burst uses the room's present colour, fully
    // opaque.
    system->SetColor(color.r, color.g, color.b, 255);
    system->Fire();
}

bool THotelRoom::IsDoNotDisturbSignVisible() const
{
    return m_dndSignClip && m_dndSignClip->IsVisible();
}

void THotelRoom::SetDoNotDisturbSignVisible(bool visible)
{
    Show(m_dndSignClip, visible);
}

bool THotelRoom::IsTrapDenyVisible() const
{
    return m_trapDenyClip && m_trapDenyClip->IsVisible();
}

void THotelRoom::SetTrapDenyVisible(bool visible)
{
    Show(m_trapDenyClip, visible);
}

void THotelRoom::SetZzzParticleVisible(bool visible)
{
    Show(m_zzzParticleClip, visible);
}

// The flag is stored even when the room has no "Flowers" clip to show.
void THotelRoom::SetFlowersVisible(bool visible)
{
    m_hasFlowers = visible;
    Show(FindClip("Flowers"), visible);
}

// Checks "Star00" to "Star02" in that order and skips hidden ones. CollectStarEffect derives its
// delays from positions in this list, so if only the last two are visible, "Star01" flies first,
// without a delay.
std::vector<std::shared_ptr<Nimbo::Clip>> THotelRoom::GetVisibleStars() const
{
    std::vector<std::shared_ptr<Nimbo::Clip>> stars;
    for (int i = 0; i < 3; ++i)
        if (const auto star = FindClip(Nimbo::FormatText("Star%02d", i)))
            if (star->IsVisible())
                stars.push_back(star);
    return stars;
}

// The floor is read from characters 5 and 6 of the definition node's name, not its id: the digits
// 0 and 2 there give floor 2. The result is -1 without a node or without digits.
int THotelRoom::GetFloor() const
{
    if (!m_definitionNode)
        return -1;
    const int floor = TwoDigitsAt(m_definitionNode->name, 5);
    // GetRoomsOnFloor asks every room on each call, so the warning is limited to one per room.
    if (floor < 0 && !m_floorLogged) {
        m_floorLogged = true;
        NIMBO_LOG(Nimbo::LogWarning, "room %d: node %s names no floor", m_number, m_definitionNode->name.c_str());
    }
    return floor;
}

// Room 7 looks for "Room07Customer" first and, if there is none, for the node named after its clip
// with "Def" added. With several matches the first is taken.
THotelRoom::Node THotelRoom::FindCustomerNode() const
{
    const std::shared_ptr<Nimbo::TGraph> graph = FirstGraphOf(GetGame());
    if (!graph)
        return nullptr;
    Nimbo::TGraph::NodeList nodes;
    graph->FindNodesById(nodes, Nimbo::FormatText("Room%02dCustomer", m_number), 0xFFFFFFFFu);
    if (nodes.empty() && GetClip())
        graph->FindNodesById(nodes, GetClip()->GetName() + "Def", 0xFFFFFFFFu);
    return nodes.empty() ? nullptr : nodes.front();
}

int THotelRoom::GetCapacity() const
{
    const auto config = GetHotelConfig();
    return config ? config->GetCapacity() : 1;
}

std::shared_ptr<THotelRoomConfig> THotelRoom::GetHotelConfig() const
{
    return std::dynamic_pointer_cast<THotelRoomConfig>(GetConfig());
}

std::shared_ptr<THotelRoom> THotelRoom::GetSelf() const
{
    // The static cast holds because InitFromClip passes a THotelRoom to the base as self.
    return std::static_pointer_cast<THotelRoom>(TRoomBase::GetSelf().lock());
}

std::shared_ptr<THotelDoor> THotelRoom::GetHotelDoor() const
{
    // The door is looked up under the name of the room's clip, so a room without a clip has none.
    return GetClip() ? std::dynamic_pointer_cast<THotelDoor>(FindDoor(GetClip()->GetName())) : nullptr;
}

bool THotelRoom::IsCharacterHit(const std::shared_ptr<TCharacter>& character)
{
    return character && character->GetAction() == TCharacter::kHit;
}
