/*
 * Draws in the caller's coordinates with a kept state of translation, colour, clip, blending and
 * filtering. A draw method drops what cannot show, adds the translation and passes the result to a
 * Submit method, which looks up the application's current renderer at each call. The setters store
 * their value in the object and also send it to the renderer when the object is immediate.
 * PushState and PopState keep a stack of these states, and PopState sends the restored one out
 * again.
 */
#include "Renderer/Graphics.h"

#include "Renderer/Font.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/NimboAppBase.h"

namespace Nimbo {
namespace {

// The clip size used while there is no application, or while it has no size yet.
constexpr float kDefaultWidth = 1024.0f;
constexpr float kDefaultHeight = 768.0f;

// Returns a fresh matrix, so callers can add the translation to it without touching the transform
// they were given.
Matrix3x3 ToMatrix3x3(const Matrix3& transform)
{
    Matrix3x3 result;
    transform.CopyTo3x3(result);
    return result;
}

} // namespace

GraphicsState::GraphicsState() : clipWidth(kDefaultWidth), clipHeight(kDefaultHeight)
{
    if (auto application = NimboAppBase::GetGlobalApp()) {
        // Both sides must be positive or neither is taken: a size of 1280 by 0 leaves the clip at
        // 1024 by 768.
        if (application->GetWidth() > 0 && application->GetHeight() > 0) {
            clipWidth = float(application->GetWidth());
            clipHeight = float(application->GetHeight());
        }
    }
}

// Copies the current state but not the saved ones, so PopState on a clone does nothing until the
// clone has pushed a state itself.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Renderer* Graphics::CurrentRenderer()
{
    return NimboAppBase::CurrentRenderer();
}

bool Graphics::DrawsNothing()
{
    // Without a renderer the answer is false, so a draw goes on to its Submit method, which checks
    // for the renderer again.
    const Renderer* renderer = CurrentRenderer();
    return renderer && renderer->DrawsNothing();
}

Renderer* Graphics::ImmediateRenderer() const
{
    // Null either when the object is not immediate or when no renderer exists, so the setters need
    // just one test.
    return IsImmediate() ? CurrentRenderer() : nullptr;
}

std::unique_ptr<Graphics> Graphics::Clone() const
{
    return std::make_unique<Graphics>(*this);
}

// The primitives: forwarded unchanged when a renderer exists.

void Graphics::SubmitImageTransformed(const std::shared_ptr<Image>& image, const Matrix3x3& transform,
                                      const ImageDrawParams& params)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawImageTransformedEx(image.get(), transform, &params);
}

void Graphics::SubmitImageAt(const std::shared_ptr<Image>& image, float x, float y, const ImageDrawParams& params)
{
    // The parameters may be a temporary, as in DrawImage, so the pointer is good only for the
    // length of this call.
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawImageAtEx(image.get(), x, y, &params);
}

void Graphics::SubmitFillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->FillRectTransformed(transform, width, height, colour);
}

void Graphics::SubmitRect(float x, float y, float width, float height, uint32_t colour)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawRect(x, y, width, height, colour);
}

void Graphics::SubmitLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawLine(x1, y1, x2, y2, colour);
}

void Graphics::SubmitImageQuadsTransformed(const std::shared_ptr<Image>& image, const TransformedImageQuad* quads,
                                           int count)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawImageQuadsTransformed(image.get(), quads, count);
}

void Graphics::SubmitImageQuads(const std::shared_ptr<Image>& image, const ImageQuad* quads, int count)
{
    if (Renderer* renderer = CurrentRenderer())
        renderer->DrawImageQuads(image.get(), quads, count);
}

// State.

void Graphics::PushState()
{
    m_savedStates.push_back(*this);
}

void Graphics::PopState()
{
    // A pop without a push leaves the state as it is.
    if (m_savedStates.empty())
        return;
    // Assigns the state part alone, so the stack itself stays untouched. It must come before
    // pop_back, which destroys the entry being copied.
    GraphicsState::operator=(m_savedStates.back());
    m_savedStates.pop_back();
    if (Renderer* renderer = ImmediateRenderer()) {
        // Restoring the fields does not reach the renderer, which would go on with the inner clip,
        // blending and filters; each is sent again.
        renderer->SetClipRect(clipX, clipY, clipWidth, clipHeight);
        renderer->SetBlendFunc(blendSource, blendDestination);
        renderer->SetAddressU(wrapMode);
        renderer->SetAddressV(wrapMode);
        // Goes through the setter because one bool stands for two renderer filters.
        SetLinearFilter(linearFilter);
        renderer->SetPixelSnap(pixelSnap);
    }
}

void Graphics::Translate(float dx, float dy)
{
    // Adds to the translation in force, while SetTranslation replaces it. Neither moves the clip,
    // which is kept in already translated coordinates.
    translateX += dx;
    translateY += dy;
}

void Graphics::SetTranslation(float x, float y)
{
    translateX = x;
    translateY = y;
}

void Graphics::SetDrawMode(int mode)
{
    const uint32_t bits = static_cast<uint32_t>(mode);
    // A mode with 0xFF in its top byte and 0 in its lowest carries both factors: 0xFF040100 gives
    // source 4 and destination 1. Any other mode gives source 4, with destination 1 for mode 1 and
    // 5 for the rest.
    if ((bits & 0xFF0000FFu) == 0xFF000000u) {
        blendSource = int((bits >> 16) & 0xFF);
        blendDestination = int((bits >> 8) & 0xFF);
    } else {
        blendSource = 4;
        blendDestination = mode == 1 ? 1 : 5;
    }
    if (Renderer* renderer = ImmediateRenderer())
        renderer->SetBlendFunc(blendSource, blendDestination);
}

void Graphics::SetWrapMode(int mode)
{
    wrapMode = mode;
    if (Renderer* renderer = ImmediateRenderer()) {
        renderer->SetAddressU(mode);
        renderer->SetAddressV(mode);
    }
}

void Graphics::SetPixelSnap(bool on)
{
    pixelSnap = on;
    if (Renderer* renderer = ImmediateRenderer())
        renderer->SetPixelSnap(on);
}

void Graphics::SetLinearFilter(bool on)
{
    linearFilter = on;
    if (Renderer* renderer = ImmediateRenderer()) {
        const int filter = on ? FilterLinear : FilterNone;
        renderer->SetMagFilter(filter);
        renderer->SetMinFilter(filter);
    }
}

void Graphics::SetClipBounds(float x, float y, float width, float height)
{
    if (Renderer* renderer = ImmediateRenderer())
        renderer->SetClipRect(x, y, width, height);
    // Stored even when no renderer was told, since ClipRect and DrawString work from the kept
    // clip.
    clipX = x;
    clipY = y;
    clipWidth = width;
    clipHeight = height;
}

void Graphics::SetClipRect(const TRect& rect)
{
    SetClipBounds(rect.x, rect.y, rect.width, rect.height);
}

void Graphics::ClipRect(float x, float y, float width, float height)
{
    // Only the wanted rectangle is moved: with a translation of (100, 20), a clip of (0, 0, 50,
    // 50) becomes (100, 20, 50, 50). Cutting it with the present clip means this can narrow the
    // clip but not widen it; SetClipRect or PopState can.
    const TRect wanted(x + translateX, y + translateY, width, height);
    SetClipRect(wanted.Intersection(GetClipRect()));
}

// Drawing.

ImageDrawParams Graphics::ImageParams() const
{
    ImageDrawParams params;
    // The flags name the fields that are filled in; a caller that sets more has to add their
    // flags, as DrawImageTransformedSrc does.
    params.flags = ImageDrawParams::Colour | ImageDrawParams::Blend;
    params.colour = color.ToArgb();
    params.blend = imageBlending;
    return params;
}

void Graphics::FillRectTransformed(const Matrix3& transform, float width, float height)
{
    if (color.a == 0 || DrawsNothing())
        return;
    Matrix3x3 placed = ToMatrix3x3(transform);
    // The translation goes into the local copy here, so callers such as FillRect must not add it
    // themselves.
    placed.Translate(translateX, translateY);
    SubmitFillRectTransformed(placed, width, height, color.ToArgb());
}

void Graphics::FillRect(float x, float y, float width, float height)
{
    if (color.a == 0)
        return;
    Matrix3 centre;
    // The transformed fill is placed by its centre, so the corner is moved by half the size: x =
    // 10 with width 40 gives 30.
    centre.MakeTranslation(x + width / 2.0f, y + height / 2.0f);
    FillRectTransformed(centre, width, height);
}

void Graphics::DrawRect(float x, float y, float width, float height)
{
    if (color.a == 0 || DrawsNothing())
        return;
    SubmitRect(x + translateX, y + translateY, width, height, color.ToArgb());
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    if (DrawsNothing())
        return;
    // The integers become floats before the addition, so a fractional translation survives: 5 with
    // 0.5 gives 5.5.
    SubmitLine(float(x1) + translateX, float(y1) + translateY, float(x2) + translateX, float(y2) + translateY,
               color.ToArgb());
}

void Graphics::DrawImage(const std::shared_ptr<Image>& image, float x, float y)
{
    if (!image || DrawsNothing())
        return;
    SubmitImageAt(image, x + translateX, y + translateY, ImageParams());
}

void Graphics::DrawImageTransformed(const std::shared_ptr<Image>& image, const Matrix3& transform, float x, float y)
{
    if (!image || DrawsNothing())
        return;
    Matrix3x3 placed = ToMatrix3x3(transform);
    placed.Translate(translateX + x, translateY + y);
    SubmitImageTransformed(image, placed, ImageParams());
}

void Graphics::DrawImageTransformedSrc(const std::shared_ptr<Image>& image, const Matrix3& transform,
                                       const TRect& source, float x, float y)
{
    if (!image || DrawsNothing())
        return;
    Matrix3x3 placed = ToMatrix3x3(transform);
    placed.Translate(translateX + x, translateY + y);
    ImageDrawParams params = ImageParams();
    params.flags |= ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::SourceRect;
    // The drawn size is that of the source piece, so a 16 by 8 piece is asked for at 16 by 8 and
    // any scaling comes from the transform.
    params.width = source.width;
    params.height = source.height;
    params.rect[0] = source.x;
    params.rect[1] = source.y;
    params.rect[2] = source.width;
    params.rect[3] = source.height;
    SubmitImageTransformed(image, placed, params);
}

void Graphics::DrawImageQuads(const std::shared_ptr<Image>& image, ImageQuad* quads, int count)
{
    // Moves the caller's own array, so the quads must be filled in anew for each draw: with a
    // translation of 10, x = 5 becomes 15, and 25 if passed again. It happens even when nothing is
    // drawn, so the array ends up the same either way.
    if (quads && (translateX != 0.0f || translateY != 0.0f)) {
        for (int i = 0; i < count; ++i) {
            quads[i].x += translateX;
            quads[i].y += translateY;
        }
    }
    if (!DrawsNothing())
        SubmitImageQuads(image, quads, count);
}

void Graphics::DrawTransformedImageQuads(const std::shared_ptr<Image>& image, TransformedImageQuad* quads, int count)
{
    // As in DrawImageQuads, the caller's transforms are changed in place and would gather the
    // translation again on reuse.
    if (quads && (translateX != 0.0f || translateY != 0.0f)) {
        for (int i = 0; i < count; ++i)
            quads[i].transform.Translate(translateX, translateY);
    }
    if (!DrawsNothing())
        SubmitImageQuadsTransformed(image, quads, count);
}

void Graphics::DrawString(const std::wstring& text, float x, float y, int justification, const Matrix3* transform)
{
    if (!font || DrawsNothing())
        return;
    const float width = font->StringWidth(text);
    const float height = font->GetAscent();
    // 0 centres the text on x, 1 ends it there and any other value starts it there: a width of 80
    // at x = 100 starts at 60, 20 or 100.
    if (justification == 0)
        x -= width / 2.0f;
    else if (justification == 1)
        x -= width;
    // y is the baseline, so the box reaches up from it by the ascent. It includes the translation
    // because the clip it is tested against does.
    TRect box(translateX + x, translateY + y - height, width, height);
    if (transform)
        box = box.TransformBounds(*transform);
    if (!box.Intersects(GetClipRect()))
        return;
    // x and y go out without the translation: the font draws through this object, whose draw
    // methods add it.
    font->Draw(*this, x, y, transform ? *transform : Matrix3(), text, color);
}

} // namespace Nimbo
