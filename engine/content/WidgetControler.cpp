#include "engine/content/WidgetControler.h"

#include "engine/core/Matrix3.h"
#include "engine/ui/Widget.h"

#include <cmath>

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
    // A clip placed at no finite point (or beyond any screen) would hand the widget tree coordinates that its
    // integer hit tests cannot hold; the widget stays where it was.
    const auto usable = [](float value) { return std::isfinite(value) && std::fabs(value) < 1e9f; };
    if (!usable(centre.x) || !usable(centre.y))
        return;
    widget->MoveTo(centre.x - widget->GetWidth() / 2.0f, centre.y - widget->GetHeight() / 2.0f);
    widget->SetTransform(matrix);
}

} // namespace Nimbo
