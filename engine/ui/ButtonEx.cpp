/*
 * Runs the caller's callback before ButtonWidget handles the same pointer event, and swaps the
 * cursor on enter, keeping the previous index in m_savedCursor until the leave puts it back.
 */
#include "engine/ui/ButtonEx.h"

#include "engine/core/System.h"
#include "engine/ui/CursorManager.h"

namespace Nimbo {

ButtonEx::~ButtonEx() = default;

void ButtonEx::Run(const Callback& callback)
{
    if (!callback)
        return;
    // The callback may replace itself; run a copy.
    Callback copy = callback;
    copy();
}

void ButtonEx::OnPointerEnter()
{
    Run(m_onEnter);
    ButtonWidget::OnPointerEnter();
    if (m_hoverCursor == -1)
        return;
    // Saved before the swap, otherwise the leave would restore the hover cursor itself.
    if (auto cursors = System::GetCursorManager()) {
        m_savedCursor = cursors->GetCursorIndex();
        cursors->SetCursorIndex(m_hoverCursor);
    }
}

void ButtonEx::OnPointerLeave()
{
    Run(m_onLeave);
    ButtonWidget::OnPointerLeave();
    if (m_savedCursor == -1)
        return;
    if (auto cursors = System::GetCursorManager())
        cursors->SetCursorIndex(m_savedCursor);
    // Marks that nothing is saved, so a later leave without a swap on enter does not bring back an
    // old cursor.
    m_savedCursor = -1;
}

void ButtonEx::OnPointerPress(int x, int y, int buttonIndex, int clickCount)
{
    if (buttonIndex == 0)
        Run(m_onLeftPress);
    else if (buttonIndex == 1)
        Run(m_onRightPress);
    ButtonWidget::OnPointerPress(x, y, buttonIndex, clickCount);
}

void ButtonEx::OnPointerRelease(int x, int y, int buttonIndex, int clickCount)
{
    if (buttonIndex == 0)
        Run(m_onLeftRelease);
    ButtonWidget::OnPointerRelease(x, y, buttonIndex, clickCount);
}

} // namespace Nimbo
