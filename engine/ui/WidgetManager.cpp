/*
 * Acts as the root of the widget tree: it turns pointer and key input into widget calls and drives
 * the update and drawing of a frame. Hit tests pick the widget under the pointer, and the results
 * are kept as the hover, pressed and focus widgets, which ForgetWidget clears when a widget leaves
 * the tree. While a button is held on a widget, pointer moves reach it as drags. DrawScreen draws
 * the dirty screens and serves the overlay requests made meanwhile, lowest priority first, through
 * a graphics pointer that is set for the length of that call.
 */
#include "engine/ui/WidgetManager.h"

#include "Renderer/Graphics.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetServices.h"
#include "platform/WinDefs.h"

#include <algorithm>

namespace Nimbo {

namespace {

// A negative code is the right button, 3 the middle one, anything else the left one.
std::uint32_t ButtonBit(int code)
{
    if (code < 0)
        return 2;
    return code == 3 ? 4 : 1;
}

bool CtrlHeld()
{
    return GetWidgetServices().IsKeyDown(Win::VK_CONTROL);
}

} // namespace

WidgetManager::WidgetManager(IApplication* application) : m_application(application)
{
    // The manager is its own manager, so AddWidget hands this link to its children and the update
    // passes do not stop at the root.
    m_manager = this;
}

WidgetManager::~WidgetManager()
{
    // The base destructor then unlinks the children without hooks, so no leave, release or focus
    // calls are made at this point.
    m_hoverWidget = m_pressedWidget = m_focusWidget = nullptr;
}

void WidgetManager::RemoveWidget(Widget* widget)
{
    // Cleared before the base call, so ForgetWidget no longer sees this widget as pressed and
    // sends it no pointer-up. A widget removed from a deeper parent does get one.
    if (widget && widget == m_pressedWidget)
        m_pressedWidget = nullptr;
    WidgetContainer::RemoveWidget(widget);
}

// Each pointer is cleared before its callback, so code that calls back into the manager no longer
// finds the leaving widget there.
void WidgetManager::ForgetWidget(Widget* widget)
{
    if (!widget)
        return;
    if (widget == m_hoverWidget) {
        m_hoverWidget = nullptr;
        Leave(widget);
    }
    if (widget == m_pressedWidget) {
        const std::uint32_t mask = m_pressedButtons;
        m_pressedWidget = nullptr;
        m_pressedButtons = 0;
        ReleaseButtonsOn(widget, mask);
    }
    if (widget == m_focusWidget) {
        m_focusWidget = nullptr;
        widget->OnFocusLost();
    }
    // An overlay asked for by a widget that leaves the tree is not drawn.
    for (auto& request : m_overlayRequests) {
        // The entry is emptied, not erased, because RunOverlayPasses may be walking the list by
        // index.
        if (request.widget == widget)
            request.widget = nullptr;
    }
}

void WidgetManager::FocusWidget(Widget* widget)
{
    if (widget == m_focusWidget)
        return;
    Widget* old = m_focusWidget;
    // No widget has the focus while the old one is told. The new one is checked afterwards, since
    // that callback may have taken it out of the tree. Null just drops the focus.
    m_focusWidget = nullptr;
    if (old)
        old->OnFocusLost();
    if (!widget || widget->GetManager() != this)
        return;
    m_focusWidget = widget;
    // Without application focus the widget is only remembered, and OnAppFocusGained tells it
    // later.
    if (m_appFocused)
        widget->OnFocusGained();
}

void WidgetManager::SetScreenArea(const WidgetRect& gameArea, const WidgetRect& mouseArea)
{
    // The offset counts as a margin on both sides: x 100 with width 800 gives 1000.
    // MarkChildDirtyFull clips to this size.
    m_width = gameArea.width + 2 * gameArea.x;
    m_height = gameArea.height + 2 * gameArea.y;
    m_gameArea = gameArea;
    m_mouseArea = mouseArea;
    NoteDrawChange();
}

bool WidgetManager::UpdateFrame()
{
    ++m_frameCount;
    // Matching the two counters keeps UpdateAll from calling Tick on the manager itself, where the
    // base Tick would count the frame a second time.
    m_lastFrame = m_frameCount;
    UpdateAll(m_defaultFlags);
    return m_dirty;
}

// Leaves the frame counter alone, so this pass does not start a new frame for Tick.
bool WidgetManager::UpdateFrameTimed(float frameTime)
{
    UpdateAllTimed(m_defaultFlags, frameTime);
    return m_dirty;
}

bool WidgetManager::DrawScreen()
{
    const auto dirtyCount =
        std::count_if(m_children.begin(), m_children.end(), [](const Widget* widget) { return widget->IsDirty(); });
    // Requests left from an earlier call are dropped before anything is drawn.
    m_lowestPendingPriority = INT_MAX;
    m_overlayRequests.clear();

    Graphics graphics;
    // Points at a local object, so it must be reset before returning. While it is null,
    // RunOverlayPasses does nothing.
    m_currentGraphics = &graphics;
    bool drawn = false;
    if (dirtyCount > 0) {
        Graphics area(graphics);
        area.Translate(static_cast<float>(-m_gameArea.x), static_cast<float>(-m_gameArea.y));
        const std::vector<Widget*> screens(m_children.begin(), m_children.end());
        for (Widget* widget : screens) {
            // Drawing one screen may remove or hide a later one. The count above also includes
            // hidden screens, so visibility is tested here.
            if (!HasWidget(widget) || !widget->IsDirty() || !widget->IsShown())
                continue;
            Graphics copy(area);
            copy.Translate(widget->GetX(), widget->GetY());
            widget->DrawAll(m_defaultFlags, copy);
            widget->SetDirtyFlag(false);
            drawn = true;
        }
    }
    RunOverlayPasses(INT_MAX);
    m_currentGraphics = nullptr;
    return drawn;
}

// The priority must be below INT_MAX, which stands for nothing pending.
void WidgetManager::QueueOverlayPass(Widget* widget, int priority)
{
    m_overlayRequests.push_back({widget, priority, false});
    m_lowestPendingPriority = std::min(m_lowestPendingPriority, priority);
}

void WidgetManager::RunOverlayPasses(int maximumPriority)
{
    if (!m_currentGraphics)
        return;
    // One priority is served per round while the next lowest is collected. Requests at 5, -1 and 5
    // give a round for -1, then one for both 5s, after which the list is cleared. With a maximum
    // of 0 only the -1 is drawn and the others wait.
    while (m_lowestPendingPriority < maximumPriority) {
        const int current = m_lowestPendingPriority;
        int next = INT_MAX;
        // By index: a request made while serving is appended and, at this priority, served in this scan.
        for (size_t i = 0; i < m_overlayRequests.size(); ++i) {
            if (m_overlayRequests[i].served)
                continue;
            if (m_overlayRequests[i].priority != current) {
                next = std::min(next, m_overlayRequests[i].priority);
                continue;
            }
            // Marked before drawing so that a nested call does not serve it again. The widget is
            // copied out because a new request may move the list's storage.
            m_overlayRequests[i].served = true;
            Widget* widget = m_overlayRequests[i].widget;
            if (!widget)
                continue;
            // An overlay marks no changes of its own.
            NoteDrawChange();
            Graphics copy(*m_currentGraphics);
            copy.Translate(static_cast<float>(-m_gameArea.x), static_cast<float>(-m_gameArea.y));
            copy.Translate(widget->GetX(), widget->GetY());
            widget->DrawOverlayPass(copy, current);
        }
        m_lowestPendingPriority = next;
        if (next == INT_MAX) {
            m_overlayRequests.clear();
            return;
        }
    }
}

Widget* WidgetManager::FindIn(const WidgetContainer& container, int x, int y, std::uint32_t flags, int& localX,
                              int& localY)
{
    const std::uint32_t containerFlags = container.EffectiveFlags(flags);
    const auto& children = container.GetChildren();
    // Goes from the last child, which lies on top, to the first. A child that is hidden, disabled
    // or lacks the hit flag takes its subtree out of the search.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* child = *it;
        const std::uint32_t childFlags = child->EffectiveFlags(containerFlags);
        if (!(childFlags & WIDGETFLAG_HIT) || !child->IsShown() || child->IsInputDisabled())
            continue;
        const int childX = static_cast<int>(child->GetX());
        const int childY = static_cast<int>(child->GetY());
        // A child's children lie on top of it.
        if (Widget* found = FindIn(*child, x - childX, y - childY, childFlags, localX, localY))
            return found;
        int px = x;
        int py = y;
        child->MapPointForZoom(px, py);
        if (child->IsHitTestable() && child->InsetContainsPoint(px, py) &&
            child->HitTestLocal(px - childX, py - childY)) {
            // Written only on a hit; when nothing is found the caller's values stay as they were.
            localX = px - childX;
            localY = py - childY;
            return child;
        }
    }
    return nullptr;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, std::uint32_t flags, int& localX, int& localY) const
{
    return FindIn(*this, x, y, flags, localX, localY);
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int& localX, int& localY) const
{
    Widget* widget = FindWidgetAt(x, y, m_defaultFlags, localX, localY);
    return widget && !widget->IsInputDisabled() ? widget : nullptr;
}

void WidgetManager::Enter(Widget* widget)
{
    widget->SetOver(true);
    widget->OnPointerEnter();
    if (widget->WantsHandCursor())
        widget->SetPointerCursor(true);
}

void WidgetManager::Leave(Widget* widget)
{
    widget->SetOver(false);
    widget->OnPointerLeave();
    if (widget->WantsHandCursor())
        widget->SetPointerCursor(false);
}

void WidgetManager::DropHover()
{
    if (Widget* old = m_hoverWidget) {
        // Cleared first, so a callback that asks for the hover widget does not get the one being
        // left.
        m_hoverWidget = nullptr;
        Leave(old);
    }
}

// Sends one pointer-up per bit in the mask, turning bits back into the codes ButtonBit takes: a
// mask of 5 gives code 1, then 3. The position is the last one stored. The widget must outlive all
// these calls.
void WidgetManager::ReleaseButtonsOn(Widget* widget, std::uint32_t mask)
{
    static const struct
    {
        std::uint32_t bit;
        int code;
    } buttons[] = {{1, 1}, {2, -1}, {4, 3}};
    for (const auto& button : buttons) {
        if (!(mask & button.bit))
            continue;
        widget->SetDown(false);
        widget->OnPointerUp(m_lastPointerX - static_cast<int>(widget->GetX()),
                            m_lastPointerY - static_cast<int>(widget->GetY()), button.code);
    }
}

void WidgetManager::UpdateHover(int x, int y)
{
    // Compared before the stored position is overwritten. RecheckHover passes that same position,
    // so an unchanged hover widget gets no move call from it.
    const bool moved = x != m_lastPointerX || y != m_lastPointerY;
    m_lastPointerX = x;
    m_lastPointerY = y;
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, localX, localY);
    if (widget == m_hoverWidget) {
        if (moved && widget)
            widget->OnPointerMove(localX, localY);
        return;
    }
    // The old widget is left before the new one is entered, so two widgets are not marked as
    // hovered together.
    DropHover();
    m_hoverWidget = widget;
    if (widget) {
        Enter(widget);
        widget->OnPointerMove(localX, localY);
    }
}

void WidgetManager::RecheckHover()
{
    // During a press hover can be lost but not handed to another widget. Otherwise the test is
    // repeated at the last position, provided the pointer is inside the window.
    if (!m_pressedWidget) {
        if (m_pointerInside)
            UpdateHover(m_lastPointerX, m_lastPointerY);
        return;
    }
    if (m_hoverWidget) {
        int localX = 0;
        int localY = 0;
        if (GetWidgetAt(m_lastPointerX, m_lastPointerY, localX, localY) != m_pressedWidget)
            DropHover();
    }
}

bool WidgetManager::OnPointerPress(int x, int y, int code)
{
    const std::uint32_t bit = ButtonBit(code);
    m_heldButtons |= bit;
    if (code == -1) {
        // Copied topmost first, since a screen may close itself or others in this call.
        const std::vector<Widget*> screens(m_children.rbegin(), m_children.rend());
        for (Widget* screen : screens) {
            if (HasWidget(screen))
                screen->OnAnyRightPress();
        }
    }
    UpdateHover(x, y);
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, localX, localY);
    // A press that lands on another widget first ends the one in progress, so the old widget is
    // not left held down.
    if (m_pressedWidget && m_pressedWidget != widget) {
        Widget* old = m_pressedWidget;
        const std::uint32_t mask = m_pressedButtons;
        m_pressedButtons = 0;
        ReleaseButtonsOn(old, mask);
        // The release may have changed the tree under the pointer.
        widget = GetWidgetAt(x, y, localX, localY);
    }
    // Buttons add up on one widget: left then right gives 1 | 2 = 3. Both widget and mask are
    // stored before the callbacks, so ForgetWidget can undo the press if one of them removes the
    // widget.
    m_pressedButtons |= bit;
    m_pressedWidget = widget;
    if (widget) {
        if (widget->AcceptsFocus())
            FocusWidget(widget);
        widget->SetDown(true);
        widget->OnPointerDown(localX, localY, code);
    }
    return true;
}

bool WidgetManager::OnPointerRelease(int x, int y, int code)
{
    const std::uint32_t bit = ButtonBit(code);
    m_heldButtons &= ~bit;
    if (m_pressedWidget && (m_pressedButtons & bit)) {
        // The release goes to the pressed widget wherever the pointer is. With a mask of 3,
        // letting go of the left button leaves 2 and the widget stays pressed; at 0 it is let go
        // before the callback.
        Widget* widget = m_pressedWidget;
        m_pressedButtons &= ~bit;
        if (m_pressedButtons == 0)
            m_pressedWidget = nullptr;
        widget->SetDown(false);
        widget->OnPointerUp(x - static_cast<int>(widget->GetX()), y - static_cast<int>(widget->GetY()), code);
    } else {
        // Clears a bit left behind by a press on empty space or on a widget that has since gone.
        m_pressedButtons &= ~bit;
    }
    // Hover was limited to the pressed widget, so look again at what is under the pointer.
    UpdateHover(x, y);
    return true;
}

bool WidgetManager::OnPointerMove(int x, int y)
{
    if (!m_pressedWidget || m_pressedButtons == 0) {
        m_pointerInside = true;
        UpdateHover(x, y);
        return true;
    }
    return OnPointerDrag(x, y);
}

bool WidgetManager::OnPointerDrag(int x, int y)
{
    m_pointerInside = true;
    m_lastPointerX = x;
    m_lastPointerY = y;
    if (m_hoverWidget && m_hoverWidget != m_pressedWidget)
        DropHover();
    if (!m_pressedWidget)
        return true;
    // The widget may sit deep in the tree, so its absolute origin is taken off: x 120 with origin
    // 100 gives 20. Values can be negative or past its size once the pointer leaves it.
    const WidgetPoint origin = m_pressedWidget->GetAbsolutePosition();
    m_pressedWidget->OnPointerDrag(x - origin.x, y - origin.y);
    int localX = 0;
    int localY = 0;
    // Only the pressed widget can be the hover widget while dragging.
    if (m_pressedWidget && FindWidgetAt(x, y, m_defaultFlags, localX, localY) == m_pressedWidget) {
        // The pointer came back over the pressed widget, so it is entered again.
        if (!m_hoverWidget) {
            m_hoverWidget = m_pressedWidget;
            Enter(m_hoverWidget);
        }
    } else {
        DropHover();
    }
    return true;
}

bool WidgetManager::OnPointerLeftWindow()
{
    // With this false, RecheckHover does not bring the hover back at the old position.
    m_pointerInside = false;
    DropHover();
    return true;
}

bool WidgetManager::OnKeyDown(int code)
{
    if (m_focusWidget)
        m_focusWidget->OnKeyDown(code);
    return true;
}

bool WidgetManager::OnKeyUp(int code)
{
    // Control with Tab is reported as handled but kept from the focus widget; OnChar does the same
    // for the tab character.
    if (code == Win::VK_TAB && CtrlHeld())
        return true;
    if (m_focusWidget)
        m_focusWidget->OnKeyUp(code);
    return true;
}

bool WidgetManager::OnChar(char16_t character)
{
    if (character == u'\t' && CtrlHeld())
        return true;
    if (m_focusWidget)
        m_focusWidget->OnChar(character);
    return true;
}

void WidgetManager::OnAppFocusGained()
{
    if (m_appFocused)
        return;
    m_appFocused = true;
    // The focus widget was kept while the application was in the background, so it gets its focus
    // back here.
    if (m_focusWidget)
        m_focusWidget->OnFocusGained();
}

void WidgetManager::OnAppFocusLost()
{
    if (!m_appFocused)
        return;
    // Only the held state is dropped. A press in progress stays with its widget until a release or
    // ReleaseHeldButtons.
    m_heldButtons = 0;
    m_appFocused = false;
    if (m_focusWidget)
        m_focusWidget->OnFocusLost();
}

void WidgetManager::ReleaseHeldButtons()
{
    if (!m_pressedWidget || m_pressedButtons == 0)
        return;
    // Copied and cleared first, so the pointer-up callbacks already find no press in progress.
    Widget* widget = m_pressedWidget;
    const std::uint32_t mask = m_pressedButtons;
    m_pressedWidget = nullptr;
    m_pressedButtons = 0;
    ReleaseButtonsOn(widget, mask);
}

} // namespace Nimbo
