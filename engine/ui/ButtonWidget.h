#pragma once
// The engine's clickable widget: drawn from named state images (normal, over, down, disabled) or, without images,
// as a bevelled box from its colour list, with an optional label and a hover fade. Hits are refined by a hit
// rectangle, an optional transform and an optional per-pixel hit map; events go to a ButtonListener with the id.

#include "engine/ui/Widget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

class ButtonListener;
class Font;
class Image;
class cImageHitMap;

// The inverse of a transform, or false when it has none worth using (a clip scaled to 0, or numbers that are
// not finite); mapping a point through a near-singular matrix would give meaningless or unbounded coordinates.
bool InvertRegular(const Matrix3& matrix, Matrix3& inverse);

struct ButtonSourceRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ButtonWidget : public Widget
{
public:
    // Hit maps of buttons need more alpha than those of gameplay objects.
    static constexpr std::uint8_t kButtonHitThreshold = 150;

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Tick() override;
    void Draw(Graphics& graphics) override;
    void SetInputDisabled(bool disabled) override;
    void OnPointerEnter() override;
    void OnPointerLeave() override;
    void OnPointerMove(int x, int y) override;
    void OnPointerPress(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerRelease(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerUpAt(int /*x*/, int /*y*/) override {}
    void OnPointerDrag(int x, int y) override;
    bool HitTestLocal(int x, int y) override;
    bool InsetContainsPoint(int x, int y) const override;

    virtual void DrawStateImage(Graphics& graphics, const std::string& imageId, const ButtonSourceRect& source,
                                float offsetX, float offsetY);
    // None keeps the font there is.
    virtual void SetFont(Font* font);
    virtual bool IsPressedLook() const;
    virtual void SetBounds(float x, float y, int width, int height);

    void SetHitMapImage(const std::string& imageId);
    void SetPerPixelHitTest(bool on);
    void SetPerPixelHitTestUnlessTouch(bool on);
    bool IsPerPixelHitTest() const { return m_perPixel; }
    const std::shared_ptr<cImageHitMap>& GetHitMap() const { return m_hitMap; }
    const std::string& GetHitMapImageId() const { return m_hitMapImageId; }
    const WidgetRect& GetHitRect() const { return m_hitRect; }

    int GetId() const { return m_id; }
    bool IsPointerOver() const { return m_pointerOver; }
    Font* GetFont() const { return m_font; }
    void SetDrawnByClip(bool on)
    {
        m_drawnByClip = on;
        NoteDrawChange();
    }
    // Whatever changes the look marks a change: the setters, the pointer, the hover fade, and the owners that set
    // the state images below. A kind that draws more marks nothing of that.
    bool MarksDrawChanges() const override { return m_drawnByClip; }
    // The look of a button whose clip draws it, drawn by the clip's content.
    void DrawLook(Graphics& graphics)
    {
        const bool byClip = m_drawnByClip;
        m_drawnByClip = false;
        Draw(graphics);
        m_drawnByClip = byClip;
    }
    bool IsDrawnByClip() const { return m_drawnByClip; }
    void SetFiltering(bool on)
    {
        m_filtering = on ? 1 : 0;
        NoteDrawChange();
    }
    double GetHoverFade() const { return m_hoverFade; }

    // The state image ids and source rectangles; a state has an image when its id is set or its rectangle has a
    // width.
    std::string m_normalImage, m_overImage, m_downImage, m_disabledImage;
    ButtonSourceRect m_normalRect, m_overRect, m_downRect, m_disabledRect;
    // Fields an owner sets directly, marking the change (NoteDrawChange); nothing in the engine changes them.
    std::shared_ptr<Matrix3> m_hitTransform;
    std::wstring m_label;
    int m_labelAlignment = 0;
    bool m_invertedLook = false;
    bool m_noFrame = false;
    double m_fadeOutStep = 0.0;
    double m_fadeInStep = 0.0;

    // The image of a resource id the manager holds (loaded on demand); none for an id it does not declare.
    static std::shared_ptr<Image> FindStateImage(const std::string& imageId);

protected:
    bool HasNormalImage() const { return !m_normalImage.empty() || m_normalRect.width != 0; }
    bool HasOverImage() const { return !m_overImage.empty() || m_overRect.width != 0; }
    bool HasDownImage() const { return !m_downImage.empty() || m_downRect.width != 0; }
    bool HasDisabledImage() const { return !m_disabledImage.empty() || m_disabledRect.width != 0; }
    bool NeedsRedrawOnHover() const;
    // Whether the application takes input now; a widget outside a manager counts as active.
    bool IsApplicationActive() const;
    // A local point mapped into the untransformed button (absolute when `addPosition`); false when the transform
    // cannot be undone or the point does not fit an int.
    bool MapThroughTransform(int x, int y, bool addPosition, int& outX, int& outY) const;
    void DrawLabel(Graphics& graphics, const Color& colour, float x, float y);

    WidgetRect m_hitRect;
    bool m_perPixel = false;
    std::shared_ptr<cImageHitMap> m_hitMap;
    std::string m_hitMapImageId;
    int m_id;
    Font* m_font = nullptr;
    bool m_drawnByClip = false;
    ButtonListener* m_listener;
    int m_filtering = 1;
    double m_hoverFade = 0.0;
    bool m_pointerOver = false;
};

} // namespace Nimbo
