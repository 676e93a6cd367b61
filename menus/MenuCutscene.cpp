#include "menus/MenuCutscene.h"

#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuCutscene::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                         const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuCutscene>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

void TMenuCutscene::SetCutscene(const std::string& file, int kind)
{
    m_file = file;
    m_kind = kind;
}

void TMenuCutscene::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    auto app = GetApplication();
    if (m_done || !app)
        return;
    m_done = true;
    NIMBO_LOG(Nimbo::LogInfo, "cut-scene %s (kind %d) is not played yet: skipped", m_file.c_str(), m_kind);
    app->SetCutsceneShown(true);
    Nimbo::ReportEvent("CUTSCENE", "action=skip");
    if (auto manager = app->GetMenuManager())
        manager->SwitchTo(ID_NEXT);
}
