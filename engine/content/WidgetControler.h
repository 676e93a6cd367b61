#pragma once
// The content that places a widget on a clip: the widget is centred on the clip's origin and takes the clip's
// world matrix; it draws with the scene unless its draw flag is off.

#include "Renderer/DrawChange.h"
#include "engine/content/ClipContent.h"

#include <memory>

namespace Nimbo {

class Widget;

class TWidgetControler : public TUpdatable
{
public:
    explicit TWidgetControler(const std::shared_ptr<Widget>& widget) : m_widget(widget) {}

    // A widget lives once on the screen: a copied clip loses its controller.
    std::shared_ptr<TClipContent> Clone() const override { return nullptr; }
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetTransform(const Matrix3& matrix) override;
    bool TakesTransform() const override { return true; }
    // Nothing of it changes over time: the update walk passes clips that hold only such contents by.
    void Update(float) final {}
    bool HasUpdateWork() const final { return false; }

    std::shared_ptr<Widget> GetWidget() const { return m_widget.lock(); }
    void SetDraw(bool on)
    {
        m_draw = on;
        NoteDrawChange();
    }
    bool GetDraw() const { return m_draw; }

protected:
    std::weak_ptr<Widget> m_widget;
    bool m_draw = true;
};

} // namespace Nimbo
