#pragma once
// The input manager of the game window: turns the window's keyboard, character, mouse and touch messages into
// input-manager events, tracks whether the pointer is over the window and places the system pointer.

#include "engine/ui/InputManager.h"
#include "platform/InputDevices.h"
#include "platform/WinDefs.h"

#include <cstdint>
#include <memory>

namespace Nimbo {

class Win32InputManager : public InputManager
{
public:
    // Empty when the manager cannot be set up.
    static std::shared_ptr<Win32InputManager> Create(std::shared_ptr<Platform::InputDevices> devices);

    explicit Win32InputManager(std::shared_ptr<Platform::InputDevices> devices);

    bool Init(const std::weak_ptr<InputManager>& self);
    bool HandleWindowMessage(Win::UINT message, Win::LPARAM lParam, Win::WPARAM wParam, std::uint32_t window);

    void UpdatePointerInside() override;
    bool BeginPlatformTextInput(Widget* /*editWidget*/) override { return false; }
    void SetCursorPosition(float x, float y) override;
    bool IsPointInside(float x, float y) override;

    // The game window; until set, the window of the latest message counts.
    void SetGameWindow(std::uint32_t window) { m_gameWindow = window; }
    std::uint32_t GetGameWindow() const { return m_gameWindow; }
    bool HasTouchInterface() const { return m_touchInterface; }
    bool IsPointerInside() const { return m_pointerInside; }

private:
    void HandleTouch(Win::LPARAM lParam, Win::WPARAM wParam, std::uint32_t window);
    void ReleaseCaptureOf(std::uint32_t window);

    std::shared_ptr<Platform::InputDevices> m_devices;
    bool m_touchInterface = false;
    bool m_pointerInside = false;
    std::uint32_t m_gameWindow = 0;
};

} // namespace Nimbo
