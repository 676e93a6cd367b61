#pragma once
// A guest room of a hotel level, built from the root clip "Room" + NN and the record "HotelRoom" + NN: one hotel
// door, a colour (the room state its door shows), at most one occupant, the count of guests in a row whose colour
// matched the room's, and the clips through which a guest's stay is shown (request bubbles, hearts, plates, a timed
// progress bar, the do-not-disturb and trap signs, the sleep particle, flowers, stars and colour-match
// multipliers). The room decides nothing about guests: the guests and the level call it.

#include "Common/RoomBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRequest;
class THotelDoor;
class THotelProgressBar;
class THotelRoomConfig;
namespace Nimbo {
struct TGraphNode;
}

class THotelRoom : public TRoomBase
{
public:
    using Node = std::shared_ptr<Nimbo::TGraphNode>;

    // Never empty. A clip whose name does not carry two digits after "Room" throws std::invalid_argument: such a
    // room cannot be told apart from the others, and the level build fails on it.
    static std::shared_ptr<THotelRoom> Create(const std::shared_ptr<IGame>& game,
                                              const std::shared_ptr<Nimbo::Clip>& clip,
                                              const std::shared_ptr<TRoomConfig>& config);
    ~THotelRoom() override;

    // The occupant; a guest also shows the door's do-not-disturb clip and counts the colour match.
    void SetLinkedObject(const std::shared_ptr<TCharacter>& object) override;
    void SetOccupant(const std::shared_ptr<TCharacter>& guest) { SetLinkedObject(guest); }
    std::shared_ptr<TCharacter> GetOccupant() const { return GetLinkedObject(); }
    // The doors and room commands, then the progress bar.
    void Update(float seconds) override;
    virtual void InitFromClip(const std::shared_ptr<THotelRoom>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TRoomConfig>& config);

    // A duration below 0.01 s completes at the next update. Without a bar the callback never runs.
    void StartProgressBar(float duration, const std::function<void()>& callback);
    void HideProgressBar();

    void ShowRequest(const std::shared_ptr<TRequest>& request, bool withIcon);
    void RemoveRequest(const std::shared_ptr<TRequest>& request);
    void AddSecondRequest(const std::shared_ptr<TRequest>& request);
    void RemoveSecondRequest(const std::shared_ptr<TRequest>& request);
    void SetRequestHiddenLayer(const std::shared_ptr<TRequest>& request, bool shown);
    void PlayNewRequestParticle(bool laundry);
    void PlayColorMatchParticle();

    int GetColorMatchCount() const { return m_colorMatchCount; }
    // The multiplier clip of the count (the last one for larger counts) shown, the others hidden.
    void ShowMultiplier(int count);
    bool IsDoNotDisturbSignVisible() const;
    void SetDoNotDisturbSignVisible(bool visible);
    bool IsTrapDenyVisible() const;
    void SetTrapDenyVisible(bool visible);
    void SetZzzParticleVisible(bool visible);
    void SetFlowersVisible(bool visible);
    bool HasFlowers() const { return m_hasFlowers; }
    // The shown ones of "Star00" to "Star02", in that order.
    std::vector<std::shared_ptr<Nimbo::Clip>> GetVisibleStars() const;
    int CountVisibleStars() const { return static_cast<int>(GetVisibleStars().size()); }

    int GetNumber() const { return m_number; }
    // The two digits after "Floor" in the definition node's name; -1 (logged once) without a node or when they are
    // no number.
    int GetFloor() const;
    const Node& GetDefinitionNode() const { return m_definitionNode; }
    // Where a guest stands outside the door: the first node "Room%02dCustomer", else the first node with the room
    // clip's name + "Def"; empty when neither exists.
    Node FindCustomerNode() const;
    // The record's capacity; 1 for a room without its record.
    int GetCapacity() const;
    std::shared_ptr<THotelRoomConfig> GetHotelConfig() const;
    std::shared_ptr<THotelRoom> GetSelf() const;
    // The room's own door: the one named like the room clip.
    std::shared_ptr<THotelDoor> GetHotelDoor() const;
    // True when the character's action is Hit.
    static bool IsCharacterHit(const std::shared_ptr<TCharacter>& character);

    const std::shared_ptr<Nimbo::Clip>& GetRequestClip() const { return m_requestClip; }
    const std::shared_ptr<Nimbo::Clip>& GetSecondRequestClip() const { return m_secondRequestClip; }
    const std::vector<std::shared_ptr<Nimbo::Clip>>& GetBubbleTemplates() const { return m_bubbleTemplates; }
    const std::shared_ptr<THotelProgressBar>& GetProgressBar() const { return m_progressBar; }
    const std::shared_ptr<Nimbo::Clip>& GetHealthClip() const { return m_healthClip; }
    const std::shared_ptr<Nimbo::Clip>& GetItemClip() const { return m_itemClip; }
    const std::shared_ptr<Nimbo::Clip>& GetBackItemClip() const { return m_backItemClip; }
    const std::shared_ptr<Nimbo::Clip>& GetPlatesIconClip() const { return m_platesIconClip; }
    const std::shared_ptr<Nimbo::Clip>& GetPlatesItemClip() const { return m_platesItemClip; }
    const std::shared_ptr<Nimbo::Clip>& GetPlatesRequestClip() const { return m_platesRequestClip; }
    const std::shared_ptr<Nimbo::Clip>& GetParticleClip() const { return m_particleClip; }
    const std::vector<std::shared_ptr<Nimbo::Clip>>& GetMultiplierClips() const { return m_multiplierClips; }

private:
    std::shared_ptr<Nimbo::Clip> m_requestClip;
    std::shared_ptr<Nimbo::Clip> m_secondRequestClip;
    std::vector<std::shared_ptr<Nimbo::Clip>> m_bubbleTemplates;
    std::shared_ptr<THotelProgressBar> m_progressBar;
    float m_progressDuration = 0.0f;
    bool m_progressDone = false;
    std::shared_ptr<Nimbo::Clip> m_healthClip;
    std::shared_ptr<Nimbo::Clip> m_itemClip;
    std::shared_ptr<Nimbo::Clip> m_backItemClip;
    std::shared_ptr<Nimbo::Clip> m_platesIconClip;
    std::shared_ptr<Nimbo::Clip> m_platesItemClip;
    std::shared_ptr<Nimbo::Clip> m_platesRequestClip;
    std::shared_ptr<Nimbo::Clip> m_particleClip;
    std::shared_ptr<Nimbo::Clip> m_trapDenyClip;
    std::shared_ptr<Nimbo::Clip> m_dndSignClip;
    std::shared_ptr<Nimbo::Clip> m_zzzParticleClip;
    std::vector<std::shared_ptr<Nimbo::Clip>> m_multiplierClips;
    Node m_definitionNode;
    int m_colorMatchCount = 0;
    bool m_hasFlowers = false;
    int m_number = -1;
    mutable bool m_floorLogged = false;
};
