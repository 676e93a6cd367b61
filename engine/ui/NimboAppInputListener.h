#pragma once
// The application's hot keys: Alt+Enter switches between window and full screen, Ctrl+Shift+S saves a screenshot.

#include "engine/ui/InputListenerInterface.h"

#include <functional>

class NimboAppBase;

namespace Nimbo {

class NimboAppInputListener : public InputListenerInterface
{
public:
    // The application is not owned; the screenshot is the application's to take.
    NimboAppInputListener(NimboAppBase* app, std::function<void()> saveScreenshot)
        : m_app(app), m_saveScreenshot(std::move(saveScreenshot))
    {
    }

    void OnKeyDown(int code) override;
    bool IsDebugMode() const { return m_debugMode; }

private:
    NimboAppBase* m_app;
    std::function<void()> m_saveScreenshot;
    bool m_debugMode = false;
};

} // namespace Nimbo
