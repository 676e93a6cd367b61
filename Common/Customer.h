#pragma once
// A character that waits to be served: it occupies a waiting place of a reception, carries a patience meter,
// counts its patience down and reports when it runs out, can be held by its game (work queued meanwhile waits for
// the hold to lift), and writes its own lines to the log.

#include "Common/Character.h"

#include <functional>
#include <memory>

class TCustomerConfig;
class TPatience;
struct TReceptionSlot;

class TCustomer : public TCharacter
{
public:
    TCustomer() = default;
    ~TCustomer() override;

    using TCharacter::PlaceAtNode;

    virtual void SetPlace(const std::shared_ptr<TReceptionSlot>& place);
    // Stands the customer on its place's waiting node; its hit areas go until they are set again. Without a place
    // nothing moves (and a line is logged).
    virtual void MoveToPlace();
    // Puts the meter home, hides it and frees the place.
    virtual void OnRemoved();
    virtual void LeavePlaceAndClear(const std::shared_ptr<TCustomer>& customer, std::function<void()> callback);
    // Counts the patience down, then updates the character unless the customer is held (a held clip stays where
    // its holder puts it).
    void Update(float seconds) override;

    // TCharacter::Init, then the meter from the clip's child "Health" (none without it); not held, patience 0.
    bool Setup(const std::weak_ptr<TCustomer>& self, const std::weak_ptr<IGame>& game,
               const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& record);
    // The callback runs once, in the update where the time reaches 0.
    void SetPatience(float seconds, std::function<void()> callback);
    float GetPatience() const { return m_patience; }
    // Empty when the clip has no "Health".
    std::shared_ptr<TPatience> GetPatienceMeter() const { return m_meter; }
    std::shared_ptr<TReceptionSlot> GetPlace() const { return m_place.lock(); }
    // Frees the place when this customer still holds it; the reference goes in any case.
    void LeavePlace();
    bool IsHeld() const { return m_hold; }
    void SetHold(bool hold);
    // Runs the function now, or when the hold lifts (replacing any function already waiting).
    void RunWhenReleased(std::function<void()> function);
    // Walking and placing with a log line; callers pass the customer itself as the character.
    void MoveToNode(const std::shared_ptr<TCharacter>& character, const Node& node, std::function<void()> callback);
    void PlaceAtNode(const std::shared_ptr<TCharacter>& character, const Node& node, std::function<void()> callback);

private:
    std::weak_ptr<TReceptionSlot> m_place;
    bool m_hold = false;
    std::shared_ptr<TPatience> m_meter;
    float m_patience = 0.0f;
    std::function<void()> m_patienceCallback;
    std::function<void()> m_releaseCallback;
};

// One log line of a customer: "<clip name>(<other owners, two wide>): <message>", "<unnamed>" without a clip.
void CustomerLog(int level, const TCharacter* character, const char* format, ...) __attribute__((format(printf, 3, 4)));
