#pragma once
// A request with a visible state (the bubble or icon that shows the wish). It can show itself when activated and
// hide itself when it ends; the hidden callback then runs before the completed or cancelled one.

#include "Common/Request.h"

class TVisualRequest : public TRequest
{
public:
    bool Init(const std::weak_ptr<TRequest>& self, const std::weak_ptr<IGame>& game,
              const std::weak_ptr<TRequestSource>& source, const std::shared_ptr<TItem>& item, float delay) override;

    // Reports only a change.
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const { return m_visible; }
    virtual void SetShowOnActivate(bool on) { m_showOnActivate = on; }
    virtual bool GetShowOnActivate() const { return m_showOnActivate; }
    virtual void SetHideOnFinish(bool on) { m_hideOnFinish = on; }
    virtual bool GetHideOnFinish() const { return m_hideOnFinish; }
    virtual void SetOnShown(const Callback& callback) { m_onShown = callback; }
    virtual Callback GetOnShown() const { return m_onShown; }
    virtual void SetOnHidden(const Callback& callback) { m_onHidden = callback; }
    virtual Callback GetOnHidden() const { return m_onHidden; }

protected:
    void FireActivated() override;
    void FireCompleted() override;
    void FireCancelled() override;

    virtual void OnShown() {}
    virtual void OnHidden() {}
    virtual void FireShown();
    virtual void FireHidden();

private:
    bool m_visible = false;
    bool m_showOnActivate = false;
    // Off until its setter is called: the creator of visual requests sets it right after creation.
    bool m_hideOnFinish = false;
    Callback m_onShown;
    Callback m_onHidden;
};
