/*
 * Chooses the pointer's look on each tick and draws the cursor from a game image when one is in
 * use. Tick calls Update, which tests PointerBelongsToGame and then UseShapeCursor to pick the
 * arrow, a standard shape or hiding; the calls it ends in have empty bodies in this class and take
 * effect through overrides. Draw is a separate path that goes ahead only when NeedsSoftwareCursor
 * agrees. Both paths read the same current index, flags and image table, and the clock that Tick
 * advances selects the animation cel.
 */
#include "engine/ui/CursorManager.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/Renderer.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/ZoomManager.h"

#include <algorithm>

namespace Nimbo {

float CursorCelWidth(const Image& image)
{
    return image.GetCelWidth();
}

float CursorCelHeight(const Image& image)
{
    return image.GetCelHeight();
}

int CursorHotSpotX(const Image& image)
{
    return image.GetHotSpotX();
}

int CursorHotSpotY(const Image& image)
{
    return image.GetHotSpotY();
}

int CursorAnimationFrame(const Image& image, int hundredths)
{
    return image.GetAnimationFrame(hundredths);
}

bool ICursorManager::PointerBelongsToGame() const
{
    auto app = System::GetApplication();
    if (!app || !app->IsActive() || app->IsMouseInputIgnored())
        return false;
    auto input = System::GetInputManager();
    return input && input->IsPointerInWindow();
}

int ICursorManager::Update()
{
    if (!PointerBelongsToGame()) {
        ShowArrow();
        return 0;
    }
    if (UseShapeCursor())
        SetShape(m_currentIndex);
    else
        HideUnlessCustom();
    return 0;
}

// Active touch input turns custom cursors off without changing m_customCursors, so the setting
// applies again once touch ends.
bool ICursorManager::UsesCustomCursors()
{
    auto input = System::GetInputManager();
    if (input && input->IsTouchActive())
        return false;
    return m_customCursors;
}

bool ICursorManager::NeedsSoftwareCursor()
{
    return m_cursorEnabled && UsesCustomCursors() && HasCursorImage(m_currentIndex);
}

// While the cursor is enabled this is the exact opposite of NeedsSoftwareCursor. Change both
// together, or a shape and a drawn image could show at once, or neither. Touch is tested first, so
// it yields a shape even with the cursor disabled.
bool ICursorManager::UseShapeCursor()
{
    auto input = System::GetInputManager();
    if (input && input->IsTouchActive())
        return true;
    if (!m_cursorEnabled)
        return false;
    if (m_customCursors && HasCursorImage(m_currentIndex))
        return false;
    return true;
}

bool ICursorManager::SetCursorImages(int index, Image* cursorImage, Image* shapeImage)
{
    if (!ValidIndex(index)) {
        NIMBO_LOG(LogWarning, "cursor index %d is outside 0-%d; image not set", index, kCursorCount - 1);
        return false;
    }
    m_cursorImages[index] = cursorImage;
    m_shapeImages[index] = shapeImage;
    return true;
}

void ICursorManager::SetCursorIndex(int index)
{
    if (index < 0) {
        NIMBO_LOG(LogWarning, "cursor index %d refused", index);
        return;
    }
    // There is no upper limit: index 25 has no image slot, so Update hands it to SetShape
    // unchanged.
    m_currentIndex = index;
}

void ICursorManager::Tick(float seconds)
{
    Update();
    m_clock += seconds;
}

TRect ICursorManager::CelRect(Image* image) const
{
    if (!image)
        return TRect(0, 0, 0, 0);
    const float celWidth = CursorCelWidth(*image);
    const float celHeight = CursorCelHeight(*image);
    const float width = image->GetWidthF();
    const float height = image->GetHeightF();
    // Cel sizes of zero or less leave here too, which keeps them out of the divisions below.
    if ((celWidth == width && celHeight == height) || celWidth <= 0.0f || celHeight <= 0.0f)
        return TRect(0, 0, celWidth, celHeight);
    const int cols = std::max(1, static_cast<int>(width / celWidth));
    const int rows = std::max(1, static_cast<int>(height / celHeight));
    // The clock is in seconds and the frame lookup takes hundredths. On a 128x64 sheet of 32x32
    // cels (4 columns, 2 rows), frame 6 gives column 2, row 1, so the cel starts at (64, 32);
    // frame 9 wraps back to row 0, at (32, 0).
    const int frame = std::max(0, CursorAnimationFrame(*image, static_cast<int>(m_clock / 0.01f)));
    return TRect(celWidth * static_cast<float>(frame % cols), celHeight * static_cast<float>((frame / cols) % rows),
                 celWidth, celHeight);
}

void ICursorManager::Draw(Graphics& graphics)
{
    if (!NeedsSoftwareCursor())
        return;
    graphics.SetColor(Color(255, 255, 255, 255));
    graphics.SetDrawMode(0);
    graphics.SetReservedFlag(false);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(false);
    graphics.SetPixelSnap(false);
    graphics.SetWrapMode(1);

    auto zoom = System::GetZoomManager();
    // The frame's renderer: the frame may be drawing through a fingerprint of it.
    Renderer* renderer = NimboAppBase::CurrentRenderer();
    Image* image = GetCursorImage(m_currentIndex);
    if (!zoom || !renderer || !image)
        return;
    // The cursor is drawn after the frame has been scaled into the window, in window pixels: it goes where the
    // pointer is in the window, not where the pointer falls on the virtual screen.
    const ZoomPoint pointer = zoom->GetWindowPointerPosition();
    const TRect cel = CelRect(image);
    Matrix3x3 place;
    // The record's "HotSpotY" moves the image sideways and "HotSpotX" up and down, as the cursor data expects.
    place.m[6] = pointer.x - static_cast<float>(CursorHotSpotY(*image));
    // Elements 6 and 7 of the matrix hold the translation: a pointer y of 300 with a HotSpotX of
    // 16 puts the image's top at 284.
    place.m[7] = pointer.y - static_cast<float>(CursorHotSpotX(*image));
    ImageDrawParams params;
    params.flags = ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::SourceRect;
    // The drawn size equals the source cel's size, so the cursor is not scaled with the virtual
    // screen.
    params.width = cel.width;
    params.height = cel.height;
    params.rect[0] = cel.x;
    params.rect[1] = cel.y;
    params.rect[2] = cel.width;
    params.rect[3] = cel.height;
    renderer->DrawImageTransformedEx(image, place, &params);
}

} // namespace Nimbo
