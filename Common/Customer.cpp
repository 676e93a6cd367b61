/*
 * Runs a waiting customer: its claim on a reception place, its patience countdown and the hold
 * that suspends its character's updates. Update drives the countdown and then the character, while
 * SetHold and RunWhenReleased pass postponed work between them. Stored callbacks are taken out of
 * their field before they run, so a callback can set a new one. The customer refers to its place
 * weakly and frees it only while it is still the recorded occupant.
 */
#include "Common/Customer.h"

#include "Common/Patience.h"
#include "Common/Reception.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void CustomerLog(int level, const TCharacter* character, const char* format, ...)
{
    // Lines are written one at a time on the main thread, so one buffer serves every customer.
    static char message[2048];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 2047 characters and the closing zero.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const auto clip = character ? character->GetClip() : nullptr;
    const std::string name = clip && !clip->GetName().empty() ? clip->GetName() : "<unnamed>";
    long owners = 0;
    if (character) {
        // The local pointer is an owner too and is taken off: a count of 3 here prints 2.
        if (const auto self = character->LockSelf())
            owners = self.use_count() - 1;
    }
    Nimbo::Log(".\\Common\\TCustomer", 36, "__log", level, "%s(%2ld): %s", name.c_str(), owners, message);
}

namespace {

std::string NodeName(const TCharacter::Node& node)
{
    return node ? node->name : std::string("<none>");
}

} // namespace

TCustomer::~TCustomer()
{
    CustomerLog(Nimbo::LogDebug, this, "Destroyed");
}

bool TCustomer::Setup(const std::weak_ptr<TCustomer>& self, const std::weak_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& record)
{
    // When the character's own set-up fails, none of the customer's fields below are touched.
    if (!Init(self, game, clip, record))
        return false;
    const auto health = clip->FindChild("Health");
    if (health)
        m_meter = TPatience::Create(game, health);
    else
        CustomerLog(Nimbo::LogWarning, this, "No \"Health\" clip: no patience meter");
    CustomerLog(Nimbo::LogDebug, this, "Created");
    m_hold = false;
    m_patience = 0.0f;
    m_patienceCallback = nullptr;
    SetAction(kNone, kNone);
    return true;
}

void TCustomer::SetPlace(const std::shared_ptr<TReceptionSlot>& place)
{
    // This records the customer's side only. LeavePlace also needs the place to name this customer
    // as occupant before it frees anything.
    m_place = place;
}

void TCustomer::MoveToPlace()
{
    const auto place = m_place.lock();
    if (!place) {
        CustomerLog(Nimbo::LogWarning, this, "No place to move to");
        return;
    }
    CustomerLog(Nimbo::LogDebug, this, "Moving to room");
    TCharacter::PlaceAtNode(place->waitingNode);
    ClearHitAreas();
}

void TCustomer::OnRemoved()
{
    if (m_meter) {
        m_meter->ReturnToOwner();
        m_meter->SetVisible(false);
    }
    LeavePlace();
}

void TCustomer::LeavePlaceAndClear(const std::shared_ptr<TCustomer>& /*customer*/, std::function<void()> /*callback*/)
{
    ClearHitAreas();
    LeavePlace();
}

void TCustomer::LeavePlace()
{
    const auto place = m_place.lock();
    // The reference goes before the release runs, so a release that leads back here finds no place
    // and stops.
    m_place.reset();
    // A customer moved out of its place by another keeps no claim on it: freeing it would put two in one place.
    if (!place || place->occupant.lock().get() != this || !place->releaseCallback)
        return;
    // The copy keeps the function alive while it runs, even if the place's own callback is
    // replaced or cleared meanwhile.
    const auto release = place->releaseCallback;
    release();
}

void TCustomer::Update(float seconds)
{
    m_patience -= seconds;
    // With 0.02 left and a step of 0.05 the result is -0.03, which is set to 0. Later updates come
    // through here too, but find no callback.
    if (m_patience <= 0.0f) {
        m_patience = 0.0f;
        auto callback = std::move(m_patienceCallback);
        // Cleared before the call: the callback may start a new countdown with SetPatience, and
        // clearing afterwards would wipe it.
        m_patienceCallback = nullptr;
        if (callback)
            callback();
    }
    // A held customer's clip belongs to whoever holds it (the player drags it over the hotel): the character would
    // put it back on its node every frame.
    if (!m_hold)
        TCharacter::Update(seconds);
}

void TCustomer::SetPatience(float seconds, std::function<void()> callback)
{
    // Replaces a running countdown, whose callback is dropped without running. Even with 0 seconds
    // the new callback waits for the next Update.
    m_patience = seconds;
    m_patienceCallback = std::move(callback);
}

void TCustomer::SetHold(bool hold)
{
    if (m_hold && !hold && m_releaseCallback) {
        auto callback = std::move(m_releaseCallback);
        m_releaseCallback = nullptr;
        // The hold is lifted before the callback, or RunWhenReleased inside it would queue the
        // work again. The return below leaves alone a hold that the callback itself sets.
        m_hold = false;
        callback();
        return;
    }
    m_hold = hold;
}

void TCustomer::RunWhenReleased(std::function<void()> function)
{
    if (m_hold) {
        // The wrapper asks again when it runs instead of calling the function outright, so the
        // hold is tested at that moment.
        m_releaseCallback = [this, function] { RunWhenReleased(function); };
        return;
    }
    if (function)
        function();
}

void TCustomer::MoveToNode(const std::shared_ptr<TCharacter>& character, const Node& node,
                           std::function<void()> callback)
{
    CustomerLog(Nimbo::LogDebug, this, "Moving to %s", NodeName(node).c_str());
    // Without a character there is no walk to wait for; the callback runs at once so that the
    // caller's sequence goes on.
    if (character)
        character->WalkTo(node, std::move(callback));
    else if (callback)
        callback();
}

void TCustomer::PlaceAtNode(const std::shared_ptr<TCharacter>& character, const Node& node,
                            std::function<void()> callback)
{
    CustomerLog(Nimbo::LogDebug, this, "Placing at %s", NodeName(node).c_str());
    if (character)
        character->PlaceAtNode(node);
    // Placing involves no walk: the callback runs before this returns, with or without a
    // character.
    if (callback)
        callback();
}
