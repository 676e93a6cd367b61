/*
 * Converts pointer positions and passes input on to a widget manager that it holds weakly, so
 * events arriving after the manager is gone are dropped. Pointer events go through Track first;
 * keys and characters go straight on. Touch input has no hover of its own, so extra moves are
 * added around presses and releases.
 */
#include "engine/ui/WidgManInputListener.h"

#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"

namespace Nimbo {

namespace {

// Far outside every widget: where the pointer goes when no finger is down.
constexpr int kNowhere = -65536;

} // namespace

std::shared_ptr<WidgetManager> WidgManInputListener::Track(float x, float y, int& virtualX, int& virtualY)
{
    // Starting from the window position gives defined values even if the call leaves them
    // unwritten.
    float convertedX = x;
    float convertedY = y;
    GetWidgetServices().TrackPointer(x, y, convertedX, convertedY);
    // The cast cuts toward zero: 10.9 becomes 10.
    virtualX = static_cast<int>(convertedX);
    virtualY = static_cast<int>(convertedY);
    return m_manager.lock();
}

void WidgManInputListener::OnPointerPress(float x, float y, int code)
{
    int vx = 0;
    int vy = 0;
    if (auto manager = Track(x, y, vx, vy)) {
        // A finger arrives without earlier moves, so the manager is told the position before the
        // press.
        if (GetWidgetServices().IsTouchActive())
            manager->OnPointerMove(vx, vy);
        manager->OnPointerPress(vx, vy, code);
    }
    m_lastX = x;
    m_lastY = y;
}

void WidgManInputListener::OnPointerRelease(float x, float y, int code)
{
    int vx = 0;
    int vy = 0;
    if (auto manager = Track(x, y, vx, vy)) {
        const bool touch = GetWidgetServices().IsTouchActive();
        if (touch)
            manager->OnPointerMove(vx, vy);
        manager->OnPointerRelease(vx, vy, code);
        // Sent after the release, so the release still reaches the widget under the finger before
        // the hover is cleared.
        if (touch)
            manager->OnPointerMove(kNowhere, kNowhere);
    }
    m_lastX = x;
    m_lastY = y;
}

void WidgManInputListener::OnPointerMove(float x, float y)
{
    int vx = 0;
    int vy = 0;
    if (auto manager = Track(x, y, vx, vy)) {
        // A touch move with nothing held must not create a hover, so the pointer stays outside.
        if (GetWidgetServices().IsTouchActive() && !manager->IsPointerHeld())
            manager->OnPointerMove(kNowhere, kNowhere);
        else
            manager->OnPointerMove(vx, vy);
    }
    m_lastX = x;
    m_lastY = y;
}

void WidgManInputListener::OnPointerLeftWindow()
{
    if (auto manager = m_manager.lock())
        manager->OnPointerLeftWindow();
}

void WidgManInputListener::OnKeyDown(int code)
{
    if (auto manager = m_manager.lock())
        manager->OnKeyDown(code);
}

void WidgManInputListener::OnKeyUp(int code)
{
    if (auto manager = m_manager.lock())
        manager->OnKeyUp(code);
}

void WidgManInputListener::OnChar(char16_t character)
{
    if (auto manager = m_manager.lock())
        manager->OnChar(character);
}

} // namespace Nimbo
