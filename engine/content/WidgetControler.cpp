#include "engine/content/WidgetControler.h"

#include "engine/core/Matrix3.h"
#include "engine/ui/Widget.h"

namespace Nimbo {

void TWidgetControler::Draw(Graphics& graphics, const Matrix3& /*matrix*/)
{
    auto widget = m_widget.lock();
    if (widget && m_draw)
        widget->Draw(graphics);
}

void TWidgetControler::SetTransform(const Matrix3& matrix)
{
    auto widget = m_widget.lock();
    if (!widget)
        return;
    const NimboVector2 centre = matrix.GetTranslation();
    widget->MoveTo(centre.x - widget->GetWidth() / 2.0f, centre.y - widget->GetHeight() / 2.0f);
    widget->SetTransform(matrix);
}

} // namespace Nimbo
