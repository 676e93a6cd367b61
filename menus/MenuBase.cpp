#include "menus/MenuBase.h"

#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

TMenuBase::~TMenuBase() = default;

bool TMenuBase::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                       const std::string& layoutPath)
{
    if (!BindSelf(self))
        return false;
    m_app = app;
    m_scene = Nimbo::Scene::Create();
    m_layoutPath = layoutPath;
    return true;
}

void TMenuBase::Load()
{
    LoadLayout();
}

bool TMenuBase::LoadLayout()
{
    if (m_layoutPath.empty())
        return true;
    if (!m_scene || !m_scene->Load(m_layoutPath)) {
        NIMBO_LOG(Nimbo::LogWarning, "menu layout %s not loaded: %s", m_layoutPath.c_str(),
                  m_scene ? m_scene->GetLoadMessage().c_str() : "no scene");
        return false;
    }
    return true;
}

void TMenuBase::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    if (!manager)
        return;
    const bool wasOnScreen = IsOnScreen();
    Widget::OnAddedToManager(manager);
    if (!wasOnScreen && IsOnScreen() && m_onFirstShow) {
        // A copy: the callback may replace itself.
        auto callback = m_onFirstShow;
        callback();
    }
}

void TMenuBase::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    if (!manager)
        return;
    Widget::OnRemovedFromManager(manager);
}

void TMenuBase::Tick()
{
    Widget::Tick();
}

void TMenuBase::Update(float frameTime)
{
    Widget::Update(frameTime);
    if (m_scene)
        m_scene->Update(frameTime);
    MarkDirty();
}

void TMenuBase::Draw(Nimbo::Graphics& graphics)
{
    Widget::Draw(graphics);
    if (IsShown() && m_scene && m_scene->GetRoot())
        m_scene->GetRoot()->DrawAt(graphics, 0.0f, 0.0f);
}

void TMenuBase::SetActive(bool active)
{
    if (active)
        OnActivate();
    else
        OnDeactivate();
}

void TMenuBase::OnActivate()
{
    Widget::SetShown(true);
}

void TMenuBase::OnDeactivate()
{
    Widget::SetShown(false);
}
