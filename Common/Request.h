#pragma once
// A timed wish that a character of a level raises: it may wait a delay before it becomes active, ticks while
// active, triggers again and again after a repeating period and ends completed (served) or cancelled. Every
// change is made first, then reported through an empty virtual hook and then through the bound callback, so a
// callback sees the new state and may change it again. Callbacks stay bound after they run.

#include "Common/ItemSource.h"

#include <cstdint>
#include <functional>
#include <memory>

class IGame;
class TItem;
class TRequestSource;

class TRequest : public TItemSource
{
public:
    enum EState : int32_t
    {
        kPending = 0,
        kActive = 1,
        kTriggered = 2,
        kCancelled = 3,
        kCompleted = 4
    };
    using Callback = std::function<void(const std::shared_ptr<TRequest>&)>;
    using TickCallback = std::function<void(const std::shared_ptr<TRequest>&, float)>;

    TRequest() = default;
    ~TRequest() override = default;
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    virtual int32_t GetState() const { return m_state; }
    virtual std::shared_ptr<TItem> GetItem() const { return m_item; }
    // Called by the owner once per frame with the frame time in seconds.
    virtual void Update(float seconds);
    virtual void SetSpeed(float speed) { m_speed = speed; }
    virtual float GetSpeed() const { return m_speed; }
    virtual void Rearm();
    virtual void Complete();
    virtual void Cancel();
    virtual void Trigger();
    virtual bool IsFinished() const { return m_state == kCancelled || m_state == kCompleted; }
    // Both read 0 for a request without delay.
    virtual float GetDelay() const;
    virtual float GetRemainingDelay() const;
    virtual void SetPeriod(float seconds);
    virtual void AddPeriod(float seconds);
    virtual float GetPeriod() const { return m_period; }
    virtual float GetRemainingPeriod() const;
    virtual int32_t GetTriggerCount() const { return m_triggerCount; }

    virtual void SetOnActivated(const Callback& callback) { m_onActivated = callback; }
    virtual Callback GetOnActivated() const { return m_onActivated; }
    virtual void SetOnTriggered(const Callback& callback) { m_onTriggered = callback; }
    virtual Callback GetOnTriggered() const { return m_onTriggered; }
    virtual void SetOnRearmed(const Callback& callback) { m_onRearmed = callback; }
    virtual Callback GetOnRearmed() const { return m_onRearmed; }
    virtual void SetOnCompleted(const Callback& callback) { m_onCompleted = callback; }
    virtual Callback GetOnCompleted() const { return m_onCompleted; }
    virtual void SetOnCancelled(const Callback& callback) { m_onCancelled = callback; }
    virtual Callback GetOnCancelled() const { return m_onCancelled; }
    virtual void SetOnTick(const TickCallback& callback) { m_onTick = callback; }
    virtual TickCallback GetOnTick() const { return m_onTick; }

    // A positive delay leaves the request pending; otherwise it is active at once and reports its activation on
    // the first update. Always true.
    virtual bool Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
                      const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay);

    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    std::shared_ptr<TRequestSource> GetSource() const { return m_source.lock(); }

protected:
    virtual void OnActivated() {}
    virtual void OnTriggered() {}
    virtual void OnRearmed() {}
    virtual void OnCompleted() {}
    virtual void OnCancelled() {}
    virtual void OnTick(float) {}

    virtual void FireActivated();
    virtual void FireTriggered();
    virtual void FireRearmed();
    virtual void FireCompleted();
    virtual void FireCancelled();
    virtual void FireTick(float seconds);

    // Runs a copy of the callback with the request itself. Skipped when the self reference does not lock (not
    // initialised, or the request is being destroyed): a callback never receives an empty request.
    void Call(const Callback& callback);

private:
    std::weak_ptr<TRequest> m_self;
    std::weak_ptr<IGame> m_game;
    std::weak_ptr<TRequestSource> m_source;
    int32_t m_state = kPending;
    std::shared_ptr<TItem> m_item;
    float m_speed = 1.0f;
    float m_delay = -1.0f;
    float m_remainingDelay = -1.0f;
    bool m_activated = false;
    float m_period = 0.0f;
    float m_remainingPeriod = 0.0f;
    int32_t m_triggerCount = 0;
    Callback m_onActivated;
    Callback m_onTriggered;
    Callback m_onRearmed;
    Callback m_onCompleted;
    Callback m_onCancelled;
    TickCallback m_onTick;
};
