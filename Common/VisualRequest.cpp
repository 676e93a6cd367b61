/*
 * Ties a visible flag to a request's life: activation may show it, and completion or cancelling
 * may hide it. Changes after Init go through SetVisible, which runs the overridable hook before
 * the stored callback.
 */
#include "Common/VisualRequest.h"

bool TVisualRequest::Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
                          const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay)
{
    if (!TRequest::Init(self, game, source, item, delay))
        return false;
    // Set directly, so no hidden hook or callback runs; m_hideOnFinish is not reset here.
    m_visible = false;
    m_showOnActivate = false;
    return true;
}

void TVisualRequest::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Stored before the hooks run, so a nested SetVisible call from one compares against the new
    // state.
    m_visible = visible;
    if (visible)
        FireShown();
    else
        FireHidden();
}

void TVisualRequest::FireActivated()
{
    TRequest::FireActivated();
    // The activated callback may already have ended the request.
    if (m_showOnActivate && !IsFinished())
        SetVisible(true);
}

void TVisualRequest::FireCompleted()
{
    if (m_hideOnFinish)
        SetVisible(false);
    TRequest::FireCompleted();
}

void TVisualRequest::FireCancelled()
{
    if (m_hideOnFinish)
        SetVisible(false);
    TRequest::FireCancelled();
}

void TVisualRequest::FireShown()
{
    OnShown();
    Call(m_onShown);
}

void TVisualRequest::FireHidden()
{
    OnHidden();
    Call(m_onHidden);
}
