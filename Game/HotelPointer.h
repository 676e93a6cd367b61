#pragma once
// Where the pointer is, for the level's objects that follow it between events (the hover marks of traps and
// intruders): the zoom manager's last pointer position in virtual-screen coordinates, each value truncated.

#include "engine/core/System.h"
#include "engine/ui/ZoomManager.h"

namespace HotelPointer {

// False when there is no zoom manager to ask.
inline bool Position(int& x, int& y)
{
    const auto zoom = Nimbo::System::GetZoomManager();
    if (!zoom)
        return false;
    const Nimbo::ZoomPoint point = zoom->GetPointerPosition();
    x = static_cast<int>(point.x);
    y = static_cast<int>(point.y);
    return true;
}

} // namespace HotelPointer
