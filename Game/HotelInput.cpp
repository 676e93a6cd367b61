// Pointer input over the hotel level. Two roads lead here: a press on a level button (a room, a counter, the
// laundry, the trash) comes through the button's own press and release handlers, every other pointer event through
// the game screen. Both run the same press stages: the queue icons first, then the request bubbles, luggage, traps,
// intruders, busy guests and the pick-up of a reception guest. A press that no stage takes queues the level
// button's own action; a release finishes what the press hit.

#include "Game/HotelImpl.h"

#include "Common/Customer.h"
#include "Game/HotelGame.h"
#include "Game/HotelRequest.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/ZoomManager.h"

#include <cmath>


void THotelImpl::GetPointerPosition(int& x, int& y) const
{
    x = y = 0;
    if (const auto zoom = Nimbo::System::GetZoomManager()) {
        const Nimbo::ZoomPoint point = zoom->GetPointerPosition();
        x = static_cast<int>(std::trunc(point.x));
        y = static_cast<int>(std::trunc(point.y));
        return;
    }
    const auto screen = GetHotelScreen();
    if (const Nimbo::WidgetManager* widgets = screen ? screen->GetManager() : nullptr) {
        x = widgets->GetLastPointerX();
        y = widgets->GetLastPointerY();
    }
}

void THotelImpl::OnPointerPress(int x, int y, int button)
{
    if (button == 0)
        ClickAt(x, y, 0);
}

bool THotelImpl::ClickAt(int x, int y, int /*extra*/)
{
    RecoverLostDrag();
    if (ToggleQueuedActionAt(mActions))
        return true;

    mPressedLuggage.reset();
    mPressedTrap.reset();
    mPressedIntruder.reset();
    mDraggedCustomer.reset();
    mPressedRequest.reset();

    if (PressRequestBubble(x, y))
        return true;
    if (PressLuggage(x, y))
        return true;
    if (PressTrap(x, y))
        return true;
    if (PressIntruder(x, y))
        return true;
    if (!mPressedCustomer && PressBusyCustomer(x, y))
        return true;
    if (!mDraggedCustomer)
        return PickUpCustomer(x, y);
    return false;
}

void THotelImpl::DragAt(int x, int y)
{
    DragCustomer(x, y);
    UpdateHover(x, y, true);
}

void THotelImpl::DropAt(int x, int y, int button)
{
    if (button != 0)
        return;
    if (const auto screen = GetHotelScreen())
        if (Nimbo::WidgetManager* widgets = screen->GetManager())
            widgets->SetPointerHeld(false);
    UpdateHover(x, y, false);

    if (mPressedRequest) {
        // The action was queued at the press; a request whose guest has gone keeps its record until a later press.
        const auto request = std::dynamic_pointer_cast<THotelRequest>(mPressedRequest);
        if (request && request->GetCustomer())
            mPressedRequest.reset();
        return;
    }
    if (ReleasePressedLuggage(x, y))
        return;
    if (ReleasePressedTrap(x, y))
        return;
    if (ReleasePressedIntruder(x, y))
        return;
    if (ReleasePressedCustomer(x, y))
        return;
    if (mDraggedCustomer)
        DropCustomer(x, y);
}

void THotelImpl::OnCursorClick(const std::string& name, const std::shared_ptr<Nimbo::TButton>& button, int /*extra*/)
{
    int x = 0;
    int y = 0;
    GetPointerPosition(x, y);
    if (!ClickAt(x, y, 0))
        QueueAction(name, button, nullptr);
}

void THotelImpl::OnCursorRelease()
{
    int x = 0;
    int y = 0;
    GetPointerPosition(x, y);
    DropAt(x, y, 0);
}
