/*
 * Translates window messages into the base input manager's key, character, mouse and touch events.
 * HandleWindowMessage is the entry point: it settles which window is the game's, drops mouse
 * messages that touch input has caused, then dispatches by message, handing touch packets to
 * HandleTouch. The game window it remembers also serves the pointer queries and the warping of the
 * pointer, which have no effect or answer false while it is zero. Use Create to build the object,
 * since Init needs a weak reference to it.
 */
#include "engine/ui/Win32InputManager.h"

#include "engine/core/Log.h"
#include "platform/MessageExtraInfo.h"

#include <vector>

namespace Nimbo {

using namespace Nimbo::Win;

namespace {

constexpr std::uintptr_t kTouchSignatureMask = 0xFF515700;

// The range from WM_MOUSEMOVE to WM_MOUSEWHEEL also takes in the button messages and their double
// clicks.
bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
}

} // namespace

std::shared_ptr<Win32InputManager> Win32InputManager::Create(std::shared_ptr<Platform::InputDevices> devices)
{
    auto manager = std::make_shared<Win32InputManager>(std::move(devices));
    // Init wants a weak pointer to the manager, which exists only once make_shared has returned,
    // so this cannot be done in the constructor.
    if (!manager->Init(manager))
        manager.reset();
    return manager;
}

Win32InputManager::Win32InputManager(std::shared_ptr<Platform::InputDevices> devices) : m_devices(std::move(devices))
{
    m_touchInterface = m_devices && m_devices->TouchPresent();
}

bool Win32InputManager::Init(const std::weak_ptr<InputManager>& self)
{
    if (!m_devices) {
        NIMBO_LOG(LogError, "input manager has no input devices");
        return false;
    }
    // A touch screen does not take the mouse away: both keep working.
    const bool mousePresent = m_devices->MousePresent();
    const bool ok = InputManager::Init(self, mousePresent, true, false, m_touchInterface);
    // Starting from outside makes the first UpdatePointerInside report an entry if the pointer is
    // already over the window.
    m_pointerInside = false;
    return ok;
}

bool Win32InputManager::HandleWindowMessage(UINT message, LPARAM lParam, WPARAM wParam, std::uint32_t window)
{
    // The first non-zero window is kept; later messages from other windows do not replace it.
    if (window && !m_gameWindow)
        m_gameWindow = window;
    const std::uint32_t game = m_gameWindow ? m_gameWindow : window;

    if (IsMouseMessage(message)) {
        const std::uintptr_t extra = Platform::GetMessageExtraInfo();
        // Windows also sends mouse messages for touches. Those marked as such are swallowed while
        // touch is active, or one tap would count as both a touch and a click.
        if (IsTouchActive() && (extra & kTouchSignatureMask) == kTouchSignatureMask)
            return true;
    }
    // Client positions are signed: a captured drag left of or above the window is negative.
    const float x = static_cast<float>(GetXParam(lParam));
    const float y = static_cast<float>(GetYParam(lParam));

    switch (message) {
    case WM_KEYDOWN:
    // Windows sends F10 and keys pressed with Alt as WM_SYSKEY messages; they count as ordinary
    // keys here.
    case WM_SYSKEYDOWN:
        OnKeyDown(static_cast<int>(wParam));
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(static_cast<int>(wParam));
        break;
    case WM_CHAR:
        OnChar(static_cast<char16_t>(wParam));
        break;
    case WM_UNICHAR:
        // 0xFFFF is UNICODE_NOCHAR, a probe for WM_UNICHAR support that carries no character.
        if (wParam != 0xFFFF)
            OnChar(static_cast<char16_t>(wParam));
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        break;
    case WM_LBUTTONDOWN:
        // With the capture taken, the release reaches this window even when the pointer has left
        // it. The button codes are 1 for left, -1 for right and 3 for middle.
        m_devices->SetCapture(game);
        OnMouseDown(x, y, 1);
        break;
    case WM_LBUTTONUP:
        OnMouseUp(x, y, 1);
        ReleaseCaptureOf(game);
        break;
    case WM_RBUTTONDOWN:
        m_devices->SetCapture(game);
        OnMouseDown(x, y, -1);
        break;
    case WM_RBUTTONUP:
        OnMouseUp(x, y, -1);
        ReleaseCaptureOf(game);
        break;
    case WM_MBUTTONDOWN:
        m_devices->SetCapture(game);
        OnMouseDown(x, y, 3);
        break;
    case WM_MBUTTONUP:
        OnMouseUp(x, y, 3);
        ReleaseCaptureOf(game);
        break;
    case WM_TOUCH:
        if (m_touchInterface)
            HandleTouch(lParam, wParam, window ? window : game);
        break;
    default:
        break;
    }
    return true;
}

void Win32InputManager::ReleaseCaptureOf(std::uint32_t window)
{
    // Leaves the capture alone if another window has taken it since the press.
    if (m_devices->GetCapture() == window)
        m_devices->ReleaseCapture();
}

void Win32InputManager::HandleTouch(LPARAM lParam, WPARAM wParam, std::uint32_t window)
{
    const std::size_t count = LoWord(wParam);
    std::vector<Platform::TouchInput> points;
    if (!m_devices->GetTouchInput(lParam, points))
        return;
    // The low word of wParam holds the number of touch points in the message; anything beyond it
    // is dropped.
    if (points.size() > count)
        points.resize(count);
    const Platform::WinPoint origin = m_devices->ClientOrigin(window);
    for (const Platform::TouchInput& point : points) {
        // Touch positions come in hundredths of a screen pixel.
        const float x = static_cast<float>(point.x / 100.0 - origin.x);
        // With x at 64050 and a client origin of 100, the position is 640.5 - 100 = 540.5.
        const float y = static_cast<float>(point.y / 100.0 - origin.y);
        const auto id = static_cast<std::int32_t>(point.id);
        const bool primary = (point.flags & TOUCHEVENTF_PRIMARY) != 0;
        // One event per point: down wins over up, and up over move. A point with none of these
        // flags is skipped.
        if (point.flags & TOUCHEVENTF_DOWN)
            OnTouchDown(id, x, y, primary);
        else if (point.flags & TOUCHEVENTF_UP)
            OnTouchUp(id, x, y, primary);
        else if (point.flags & TOUCHEVENTF_MOVE)
            OnTouchMove(id, x, y, primary);
    }
    m_devices->CloseTouchInput(lParam);
}

void Win32InputManager::UpdatePointerInside()
{
    const bool inside = m_gameWindow != 0 && m_devices->WindowUnderPointer() == m_gameWindow;
    // Only a change is reported, so repeated calls raise no repeated enter or leave events.
    if (inside == m_pointerInside)
        return;
    m_pointerInside = inside;
    if (inside)
        OnPointerEnteredWindow();
    else
        OnPointerLeftWindow();
}

void Win32InputManager::SetCursorPosition(float x, float y)
{
    if (m_gameWindow)
        m_devices->WarpPointer(m_gameWindow, static_cast<int>(x), static_cast<int>(y));
}

bool Win32InputManager::IsPointInside(float x, float y)
{
    if (!m_gameWindow)
        return false;
    const Platform::WinSize client = m_devices->ClientSize(m_gameWindow);
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    // The right and bottom edges are outside: in a client area 800 wide, x = 799 is inside and x =
    // 800 is not.
    return px >= 0 && py >= 0 && px < client.width && py < client.height;
}

} // namespace Nimbo
