#pragma once
// Carries input to the widget manager: window positions become virtual-screen positions through the zoom
// manager. With touch input a lifted finger leaves no hover behind.

#include "engine/ui/InputListenerInterface.h"

#include <memory>

namespace Nimbo {

class WidgetManager;

class WidgManInputListener : public InputListenerInterface
{
public:
    explicit WidgManInputListener(const std::shared_ptr<WidgetManager>& manager) : m_manager(manager) {}

    void OnKeyDown(int code) override;
    void OnKeyUp(int code) override;
    void OnChar(char16_t character) override;
    void OnPointerPress(float x, float y, int code) override;
    void OnPointerRelease(float x, float y, int code) override;
    void OnPointerMove(float x, float y) override;
    void OnPointerLeftWindow() override;

private:
    // Hands the window position to the zoom manager and answers the manager and the converted position.
    std::shared_ptr<WidgetManager> Track(float x, float y, int& virtualX, int& virtualY);

    std::weak_ptr<WidgetManager> m_manager;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
};

} // namespace Nimbo
