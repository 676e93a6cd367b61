/*
 * Implements a button that finds out whether the pointer hits it, reports to a listener and draws
 * itself from state pictures or a plain bevelled frame. The pointer handlers keep m_pointerOver,
 * Tick moves m_hoverFade along with it, and Draw chooses the look from these and m_isDown. Hit
 * tests take the point back through the transform of the clip that shows the button, then check
 * the rectangle and, if wanted, the picture's pixels. When a clip does the drawing, Draw returns
 * at once while input works as before.
 */
#include "engine/ui/ButtonWidget.h"

#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Rect.h"
#include "engine/core/System.h"
#include "engine/ui/ButtonListener.h"
#include "engine/ui/ImageHitMap.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"

#include <climits>
#include <cmath>

namespace Nimbo {

namespace {

// Draw uses these by index: 0 label, 1 label under the pointer, 2 dark edge, 3 light edge, 4 inner
// edge, 5 face. The first two are equal, so by default hovering alone calls for no redraw.
const int kButtonColours[6][3] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

bool FitsInt(float value)
{
    // float(INT_MAX) rounds up to 2147483648, which an int cannot hold; the strict comparison
    // keeps that value out of the casts.
    return std::isfinite(value) && value > float(INT_MIN) && value < float(INT_MAX);
}

} // namespace

// On false, inverse is left as the caller had it and must not be used.
bool InvertRegular(const Matrix3& matrix, Matrix3& inverse)
{
    for (float element : matrix.m) {
        if (!std::isfinite(element))
            return false;
    }
    // The matrix's own inversion fakes determinants below 0.001; those are refused here instead.
    const float determinant = matrix.m[0] * matrix.m[4] - matrix.m[3] * matrix.m[1];
    // Written as a negated >= so that a NaN determinant is refused too. A scale of 0.03 on both
    // axes gives 0.0009 and fails, while 0.04 gives 0.0016 and passes.
    if (!(std::fabs(determinant) >= 0.001f))
        return false;
    inverse = matrix;
    inverse.Invert();
    return true;
}

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : m_id(id), m_listener(listener)
{
    SetTransparent(true);
    SetColorsRgb(kButtonColours, 6);
}

ButtonWidget::~ButtonWidget() = default;

std::shared_ptr<Image> ButtonWidget::FindStateImage(const std::string& imageId)
{
    if (imageId.empty())
        return nullptr;
    auto resources = System::GetResourceManager();
    // The id is checked before the picture is asked for, so an unknown name ends as null here and
    // callers need to test only the pointer.
    if (!resources || !resources->FindImageRes(imageId))
        return nullptr;
    return resources->GetImage(imageId);
}

void ButtonWidget::SetFont(Font* font)
{
    // Null keeps the font set before, so a failed font lookup does not take the text away.
    if (font)
        m_font = font;
    NoteDrawChange();
}

void ButtonWidget::SetBounds(float x, float y, int width, int height)
{
    Resize(x, y, width, height);
    // The hit rectangle is relative to the widget and starts at 0,0 wherever the widget stands.
    m_hitRect = {0, 0, width, height};
}

bool ButtonWidget::IsPressedLook() const
{
    // A held button looks released while the pointer is off it, and pressed again when the pointer
    // comes back.
    return m_isDown && m_pointerOver && !m_disabled;
}

void ButtonWidget::SetInputDisabled(bool disabled)
{
    Widget::SetInputDisabled(disabled);
    if (HasDisabledImage())
        MarkDirty();
}

void ButtonWidget::SetHitMapImage(const std::string& imageId)
{
    if (!m_hitMap)
        m_hitMap = std::make_shared<cImageHitMap>();
    // An empty id leaves an empty map, but HitTestLocal checks the id first and never asks that
    // map.
    if (!imageId.empty())
        m_hitMap->BuildFromImage(FindStateImage(imageId).get());
    else
        m_hitMap->Build(nullptr, 0, 0, 0, 0, 0, 0);
    m_hitMap->SetThreshold(kButtonHitThreshold);
    m_hitMapImageId = imageId;
}

void ButtonWidget::SetPerPixelHitTest(bool on)
{
    m_perPixel = on;
    // The map is built from m_normalImage only if none has been named yet, so the normal picture
    // must be set before this call.
    if (on && m_hitMapImageId.empty())
        SetHitMapImage(m_normalImage);
}

void ButtonWidget::SetPerPixelHitTestUnlessTouch(bool on)
{
    if (GetWidgetServices().IsTouchActive())
        return;
    SetPerPixelHitTest(on);
}

bool ButtonWidget::NeedsRedrawOnHover() const
{
    const Color& normal = GetColor(0);
    const Color& over = GetColor(1);
    const bool coloursDiffer = normal.r != over.r || normal.g != over.g || normal.b != over.b || normal.a != over.a;
    return m_isDown || HasOverImage() || coloursDiffer;
}

bool ButtonWidget::IsApplicationActive() const
{
    return !m_manager || m_manager->IsAppFocused();
}

void ButtonWidget::OnPointerEnter()
{
    // Without a fade-in, what is left of an earlier fade-out is dropped, and Draw shows the over
    // picture in full at once.
    if (m_fadeInStep == 0.0 && m_hoverFade > 0.0)
        m_hoverFade = 0.0;
    if (NeedsRedrawOnHover())
        MarkDirty();
    m_pointerOver = true;
    NoteDrawChange();
    if (m_listener)
        m_listener->OnEnter(m_id);
}

void ButtonWidget::OnPointerLeave()
{
    // Without a fade-out the hover look ends at once. With one, a fade still at 0, as after an
    // enter without fade-in, is set to 1 so that Tick has something to count down.
    if (m_fadeOutStep == 0.0 && m_hoverFade > 0.0)
        m_hoverFade = 0.0;
    else if (m_fadeOutStep > 0.0 && m_hoverFade == 0.0)
        m_hoverFade = 1.0;
    if (NeedsRedrawOnHover())
        MarkDirty();
    m_pointerOver = false;
    NoteDrawChange();
    if (m_listener)
        m_listener->OnLeave(m_id);
}

void ButtonWidget::OnPointerMove(int x, int y)
{
    if (m_listener)
        m_listener->OnMove(m_id, x, y);
}

void ButtonWidget::OnPointerPress(int x, int y, int buttonIndex, int clickCount)
{
    Widget::OnPointerPress(x, y, buttonIndex, clickCount);
    MarkDirty();
    if (m_listener)
        m_listener->OnPress(m_id, buttonIndex, clickCount);
}

void ButtonWidget::OnPointerRelease(int /*x*/, int /*y*/, int buttonIndex, int /*clickCount*/)
{
    // A release away from the button is no click.
    if (!m_pointerOver || !IsApplicationActive())
        return;
    MarkDirty();
    if (m_listener)
        m_listener->OnClick(m_id, buttonIndex);
}

void ButtonWidget::OnPointerDrag(int x, int y)
{
    if (!m_pointerOver || !IsApplicationActive())
        return;
    MarkDirty();
    if (m_listener)
        m_listener->OnDrag(m_id, x, y);
}

// Turns a point into widget coordinates from the top left corner, undoing scale and rotation.
// addPosition is for points already relative to the widget, as in HitTestLocal; InsetContainsPoint
// passes points that still include the widget's position.
bool ButtonWidget::MapThroughTransform(int x, int y, bool addPosition, int& outX, int& outY) const
{
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    if (addPosition) {
        px += m_x;
        py += m_y;
    }
    // The transform is moved to the widget's centre, so the inverse yields a point relative to
    // that centre, and half the size is added back below. For a 200 by 50 widget at 0,0 without
    // scale or rotation, 150,30 becomes 50,5 and then 150,30 again.
    Matrix3 placed = *m_hitTransform;
    placed.Translate(m_x + static_cast<float>(m_width / 2), m_y + static_cast<float>(m_height / 2));
    Matrix3 inverse;
    if (!InvertRegular(placed, inverse))
        return false;
    const NimboVector2 local = inverse.TransformPoint({px, py});
    const float lx = local.x + static_cast<float>(m_width) * 0.5f;
    const float ly = local.y + static_cast<float>(m_height) * 0.5f;
    if (!FitsInt(lx) || !FitsInt(ly))
        return false;
    outX = static_cast<int>(lx);
    outY = static_cast<int>(ly);
    return true;
}

bool ButtonWidget::HitTestLocal(int x, int y)
{
    // The clip that shows the button hands its world transform down; scaled to nothing, it shows nothing to hit.
    Matrix3 unused;
    if (!InvertRegular(m_transform, unused))
        return false;
    // x and y serve as input and output at once, which works because MapThroughTransform copies
    // them before it writes.
    if (m_hitTransform && !MapThroughTransform(x, y, true, x, y))
        return false;
    if (x < m_hitRect.x || x > m_hitRect.x + m_hitRect.width || y < m_hitRect.y || y > m_hitRect.y + m_hitRect.height)
        return false;
    if (m_hitMapImageId.empty() || !m_perPixel)
        return true;
    auto image = FindStateImage(m_hitMapImageId);
    // A mask loaded with the picture takes precedence; the map built by SetHitMapImage answers
    // only when there is none.
    if (image && image->hitMaskLoaded)
        return image->HitTestMask(static_cast<float>(x), static_cast<float>(y));
    return m_hitMap && m_hitMap->HitTest(static_cast<float>(x), static_cast<float>(y));
}

bool ButtonWidget::InsetContainsPoint(int x, int y) const
{
    if (!m_hitTransform)
        return Widget::InsetContainsPoint(x, y);
    int lx = 0;
    int ly = 0;
    if (!MapThroughTransform(x, y, false, lx, ly))
        return false;
    return lx >= m_insets.left && lx < m_width - m_insets.right && ly >= m_insets.top &&
           ly < m_height - m_insets.bottom;
}

void ButtonWidget::Tick()
{
    Widget::Tick();
    if (m_isDown && m_pointerOver && m_listener)
        m_listener->OnHeld(m_id);
    // With a fade-in step of 0.25 the fade reaches 1 in four ticks. It falls only after the button
    // is released as well as left, so dragging off a held button keeps the hover look.
    if (m_pointerOver) {
        if (m_fadeInStep > 0.0 && m_hoverFade < 1.0) {
            m_hoverFade = std::min(1.0, m_hoverFade + m_fadeInStep);
            NoteDrawChange();
            MarkDirty();
        }
    } else if (!m_isDown && m_hoverFade > 0.0) {
        m_hoverFade = m_fadeOutStep > 0.0 ? std::max(0.0, m_hoverFade - m_fadeOutStep) : 0.0;
        NoteDrawChange();
        MarkDirty();
    }
}

void ButtonWidget::DrawLabel(Graphics& graphics, const Color& colour, float x, float y)
{
    graphics.SetColor(colour);
    graphics.DrawString(m_label, x, y, -1, nullptr);
}

void ButtonWidget::Draw(Graphics& graphics)
{
    if (m_drawnByClip)
        return;
    Widget::Draw(graphics);
    // m_invertedLook swaps the two looks, so an inverted button appears pressed while at rest.
    const bool pressed = IsPressedLook() != m_invertedLook;

    float labelX = 0.0f;
    float labelY = 0.0f;
    if (m_font) {
        const float width = static_cast<float>(m_width);
        const float textWidth = m_font->StringWidth(m_label);
        // 0 centres the label, 1 puts it at the right edge, and other values leave it at the left.
        if (m_labelAlignment == 0)
            labelX = (width - textWidth) * 0.5f;
        else if (m_labelAlignment == 1)
            labelX = width - textWidth;
        const float ascent = m_font->GetAscent();
        // This is the text's baseline, not its top. A height of 40 and an ascent of 24 give (40 +
        // 24 - 4 - 1) / 2 = 29.5.
        labelY = (static_cast<float>(m_height) + ascent - ascent / 6.0f - 1.0f) * 0.5f;
    }
    graphics.SetFont(m_font);
    const Color& overColour = GetColor(1);
    const Color& labelColour = m_pointerOver ? GetColor(1) : GetColor(0);

    if (!m_normalImage.empty() || !m_downImage.empty() || !m_overImage.empty()) {
        if (!pressed) {
            // The order decides: the disabled picture comes before any hover look, and a running
            // fade before the plain over picture.
            if (m_disabled && HasDisabledImage()) {
                DrawStateImage(graphics, m_disabledImage, m_disabledRect, 0, 0);
            } else if (m_hoverFade > 0.0 && HasOverImage()) {
                if (HasNormalImage() && m_hoverFade < 1.0)
                    DrawStateImage(graphics, m_normalImage, m_normalRect, 0, 0);
                DrawStateImage(graphics, m_overImage, m_overRect, 0, 0);
            } else if ((m_pointerOver || m_isDown) && HasOverImage()) {
                DrawStateImage(graphics, m_overImage, m_overRect, 0, 0);
            } else if (HasNormalImage()) {
                DrawStateImage(graphics, m_normalImage, m_normalRect, 0, 0);
            }
            DrawLabel(graphics, labelColour, labelX, labelY);
        } else {
            // A down picture is drawn in place, as it shows the press itself. Without one, the
            // over or normal picture is shifted by one pixel to suggest it.
            if (HasDownImage())
                DrawStateImage(graphics, m_downImage, m_downRect, 0, 0);
            else if (HasOverImage())
                DrawStateImage(graphics, m_overImage, m_overRect, 1, 1);
            else
                DrawStateImage(graphics, m_normalImage, m_normalRect, 1, 1);
            DrawLabel(graphics, overColour, labelX + 1, labelY + 1);
        }
        return;
    }

    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    auto fill = [&graphics, this](int colour, float x, float y, float width, float height) {
        graphics.SetColor(GetColor(colour));
        graphics.FillRect(x, y, width, height);
    };
    if (!m_noFrame)
        fill(5, 0, 0, w, h);
    if (!pressed) {
        if (!m_noFrame) {
            // Light edges at the top and left and dark ones at the bottom and right make the frame
            // look raised; the pressed branch swaps colours 2 and 3 to make it look sunken.
            fill(3, 0, 0, w - 1, 1);
            fill(3, 0, 0, 1, h - 1);
            fill(2, 0, h - 1, w, 1);
            fill(2, w - 1, 0, 1, h);
            fill(4, 1, h - 2, w - 2, 1);
            fill(4, w - 2, 1, 1, h - 2);
        }
        DrawLabel(graphics, labelColour, labelX, labelY);
    } else {
        if (!m_noFrame) {
            fill(2, 0, 0, w - 1, 1);
            fill(2, 0, 0, 1, h - 1);
            fill(3, 0, h - 1, w, 1);
            fill(3, w - 1, 0, 1, h);
            fill(4, 1, 1, w - 3, 1);
            fill(4, 1, 1, 1, h - 3);
        }
        DrawLabel(graphics, labelColour, labelX + 1, labelY + 1);
    }
}

void ButtonWidget::DrawStateImage(Graphics& graphics, const std::string& imageId, const ButtonSourceRect& source,
                                  float offsetX, float offsetY)
{
    auto image = FindStateImage(imageId);
    if (!image)
        return;
    // The matrix below already holds the full position, so the current translation is set to zero
    // for this draw and put back at the end. An early return between the two would misplace
    // whatever is drawn next.
    const float savedX = graphics.GetTranslationX();
    const float savedY = graphics.GetTranslationY();
    graphics.SetTranslation(0, 0);

    const Matrix3& widgetTransform = m_transform;
    Matrix3 matrix;
    // Only angle and scale are taken from the widget's transform; the position comes from m_x and
    // m_y. Moving last, to the picture's centre, makes it turn and scale about that centre: a 100
    // by 40 picture at 10,20 is centred on 60,40.
    matrix.MakeRotation(widgetTransform.angle);
    matrix.Scale(widgetTransform.scaleX, widgetTransform.scaleY);
    matrix.Translate(m_x + offsetX + image->GetWidthF() * 0.5f, m_y + offsetY + image->GetHeightF() * 0.5f);

    graphics.SetColor(Color(255, 255, 255, 255));
    graphics.SetDrawMode(0);
    graphics.SetReservedFlag(true);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(m_filtering != 0);
    // Snapping is kept to pictures drawn upright at their own size.
    graphics.SetPixelSnap(widgetTransform.HasNoScaleOrRotation());
    graphics.SetWrapMode(1);
    // A source width of 0 means the whole picture.
    if (source.width != 0) {
        const TRect rect(static_cast<float>(source.x), static_cast<float>(source.y), static_cast<float>(source.width),
                         static_cast<float>(source.height));
        graphics.DrawImageTransformedSrc(image, matrix, rect, 0, 0);
    } else {
        graphics.DrawImageTransformed(image, matrix, 0, 0);
    }
    graphics.SetTranslation(savedX, savedY);
}

} // namespace Nimbo
