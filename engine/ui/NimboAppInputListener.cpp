/*
 * Compares a pressed key with two modifier combinations and calls the application or the
 * screenshot callback on a match; without an input manager nothing happens.
 */
#include "engine/ui/NimboAppInputListener.h"

#include "engine/core/NimboAppBase.h"
#include "engine/ui/InputManager.h"

namespace Nimbo {

void NimboAppInputListener::OnKeyDown(int code)
{
    InputManager* input = GetInputManager();
    if (!input)
        return;
    if (input->IsAltDown() && code == 13 && m_app)
        m_app->ToggleFullScreenByKey();
    if (input->IsControlDown() && input->IsShiftDown() && code == 'S' && m_saveScreenshot)
        m_saveScreenshot();
}

} // namespace Nimbo
