#include "menus/MenuPlaceholder.h"

#include "app/Application.h"
#include "engine/core/Log.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

std::shared_ptr<TMenuBase> TMenuPlaceholder::CreateInstance(const std::string& name,
                                                            const std::shared_ptr<TApplication>& app,
                                                            const std::string& layoutPath)
{
    NIMBO_LOG(Nimbo::LogInfo, "%s (%s) is not built yet: an empty screen stands in", name.c_str(), layoutPath.c_str());
    auto screen = std::make_shared<TMenuPlaceholder>();
    screen->m_name = name;
    // Its layout would name buttons and clips that nothing here handles.
    if (!screen->Create(screen, app, std::string()))
        return {};
    return screen;
}

void TMenuPlaceholder::OnKey(int code)
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (code != 27 || !manager || !manager->IsEscapeKeyEnabled())
        return;
    const MenuStackEntry* top = manager->GetTopEntry();
    if (top && top->dialog && top->screen.get() == this)
        manager->ShowDialog(ID_BACK);
}
