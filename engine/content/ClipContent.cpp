/*
 * A content's default behaviour: drawing, colour, update and transform do nothing and the hit test
 * misses. The two Starts calls lock the weak owner and mark work on it, or do nothing when no
 * owner is set or it is gone.
 */
#include "engine/content/ClipContent.h"

#include "engine/content/Clip.h"

namespace Nimbo {

std::ptrdiff_t TClipContent::AddressDistance(const void* from, const void* to) const
{
    return static_cast<const char*>(to) - static_cast<const char*>(from);
}

void TClipContent::Draw(Graphics&, const Matrix3&) {}

void TClipContent::SetInheritedColor(const Color&) {}

void TClipContent::Update(float) {}

void TClipContent::StartsUpdating() const
{
    if (std::shared_ptr<Clip> owner = m_owner.lock())
        owner->MarkUpdateWork();
}

void TClipContent::StartsDrawing() const
{
    if (std::shared_ptr<Clip> owner = m_owner.lock())
        owner->MarkDrawWork();
}

void TClipContent::SetTransform(const Matrix3&) {}

bool TClipContent::HitTestContent(float, float) const
{
    return false;
}

} // namespace Nimbo
