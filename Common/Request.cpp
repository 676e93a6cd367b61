/*
 * Runs a request through its states from the frame time given to Update: first the delay, then
 * ticks and the period's countdown. Triggering pauses both ticks and countdown until Rearm starts
 * a new period. Complete and Cancel end the request, and whichever comes first wins.
 */
#include "Common/Request.h"

#include <algorithm>

bool TRequest::Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
                    const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay)
{
    m_self = self;
    m_game = game;
    m_source = source;
    m_item = item;
    if (delay > 0.0f) {
        m_delay = m_remainingDelay = delay;
        m_state = kPending;
    } else {
        m_delay = m_remainingDelay = -1.0f;
        m_state = kActive;
    }
    m_activated = false;
    m_speed = 1.0f;
    m_period = 0.0f;
    m_remainingPeriod = 0.0f;
    m_triggerCount = 0;
    return true;
}

void TRequest::Update(float seconds)
{
    // Speed scales the delay, the period and the time reported to ticks alike.
    const float step = seconds * m_speed;
    if (m_state != kPending && m_state != kActive)
        return;
    if (m_remainingDelay >= 0.0f)
        m_remainingDelay -= step;
    // A delay of -1 means there is none. With a delay of 2, speed 2 and frames of 0.5 seconds,
    // each step is 1 and the second update activates the request.
    const bool noDelay = m_delay < 0.0f && m_remainingDelay < 0.0f;
    const bool delayRanOut = m_delay > 0.0f && m_remainingDelay <= 0.0f;
    if (!m_activated && (noDelay || delayRanOut)) {
        if (m_state == kPending)
            m_state = kActive;
        // Marked before the report, so an update that the activated callback runs does not report it twice.
        m_activated = true;
        FireActivated();
        // The activating update neither ticks nor uses up any of the period; both start with the
        // next one.
        return;
    }
    if (m_state != kActive)
        return;
    FireTick(step);
    // With period 0 the request keeps ticking and triggers only when Trigger is called directly.
    if (m_period == 0.0f)
        return;
    if (m_remainingPeriod >= 0.0f)
        m_remainingPeriod -= step;
    if (m_remainingPeriod <= 0.0f)
        Trigger();
}

float TRequest::GetDelay() const
{
    return std::max(m_delay, 0.0f);
}

float TRequest::GetRemainingDelay() const
{
    return std::max(m_remainingDelay, 0.0f);
}

void TRequest::SetPeriod(float seconds)
{
    seconds = std::max(seconds, 0.0f);
    m_period = m_remainingPeriod = seconds;
}

void TRequest::AddPeriod(float seconds)
{
    // Lengthens the current countdown as well as later ones: period 10 with 4 left, plus 5,
    // becomes 15 with 9 left. Negative amounts count as 0.
    seconds = std::max(seconds, 0.0f);
    m_period += seconds;
    m_remainingPeriod += seconds;
}

float TRequest::GetRemainingPeriod() const
{
    // The countdown may have run below zero when it triggered, so 0 is reported instead.
    return m_state == kTriggered ? 0.0f : m_remainingPeriod;
}

void TRequest::Trigger()
{
    if (m_state != kActive)
        return;
    ++m_triggerCount;
    m_state = kTriggered;
    FireTriggered();
}

void TRequest::Rearm()
{
    if (m_state != kTriggered)
        return;
    // Starts a full period again; time by which the last one overran is not carried over.
    m_remainingPeriod = m_period;
    m_state = kActive;
    FireRearmed();
}

void TRequest::Complete()
{
    if (IsFinished())
        return;
    m_state = kCompleted;
    FireCompleted();
}

void TRequest::Cancel()
{
    if (IsFinished())
        return;
    m_state = kCancelled;
    FireCancelled();
}

void TRequest::Call(const Callback& callback)
{
    if (!callback)
        return;
    // This reference also keeps the request alive if the callback drops its last other owner.
    std::shared_ptr<TRequest> self = m_self.lock();
    if (!self)
        return;
    // A copy: the callback may bind another one in its place while it runs.
    Callback run = callback;
    run(self);
}

void TRequest::FireActivated()
{
    OnActivated();
    Call(m_onActivated);
}

void TRequest::FireTriggered()
{
    OnTriggered();
    Call(m_onTriggered);
}

void TRequest::FireRearmed()
{
    OnRearmed();
    Call(m_onRearmed);
}

void TRequest::FireCompleted()
{
    OnCompleted();
    Call(m_onCompleted);
}

void TRequest::FireCancelled()
{
    OnCancelled();
    Call(m_onCancelled);
}

void TRequest::FireTick(float seconds)
{
    OnTick(seconds);
    if (!m_onTick)
        return;
    std::shared_ptr<TRequest> self = m_self.lock();
    if (!self)
        return;
    TickCallback run = m_onTick;
    run(self, seconds);
}
