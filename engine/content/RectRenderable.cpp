/*
 * Draws a filled rectangle and a framed variant that adds a picture border. The fill is tinted by
 * own colour times inherited colour. The frame looks its two pictures up once, at construction,
 * and holds them weakly; if either is gone at draw time, only the fill appears. Edges and corners
 * are placed around a local origin at the frame's centre, and the caller's matrix is applied after
 * that.
 */
#include "engine/content/RectRenderable.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Matrix3.h"
#include "engine/core/System.h"

namespace Nimbo {

namespace {

std::weak_ptr<Image> FindFrameImage(const std::string& name)
{
    if (name.empty())
        return {};
    auto manager = System::GetResourceManager();
    // Only pictures the manifests declare: a stray name must not load a loose file or a stand-in pattern.
    if (!manager || !manager->FindImageRes(name))
        return {};
    return manager->GetImage(name);
}

// M, then turned a further 180 degrees about the frame's centre.
Matrix3 TurnedHalfway(const Matrix3& local)
{
    // The local matrix is applied first and the turn after it, so an edge at (-w / 2, 0) lands at
    // (w / 2, 0), facing the other way.
    Matrix3 turn;
    turn.MakeRotationDegrees(180.0f);
    Matrix3 result;
    local.Multiply(result, turn);
    return result;
}

} // namespace

TRectRenderable::TRectRenderable(float width, float height) : m_width(width), m_height(height) {}

std::shared_ptr<TClipContent> TRectRenderable::Clone() const
{
    return std::make_shared<TRectRenderable>(*this);
}

void TRectRenderable::FillRect(Graphics& graphics, const Matrix3& matrix) const
{
    graphics.SetColor(ColorMultiply(m_color, m_inherited));
    graphics.SetDrawMode(0);
    graphics.SetImageBlending(true);
    graphics.FillRectTransformed(matrix, m_width, m_height);
}

void TRectRenderable::Draw(Graphics& graphics, const Matrix3& matrix)
{
    if (m_shown)
        FillRect(graphics, matrix);
}

TFrameRenderable::TFrameRenderable(float width, float height, const std::string& borderImage,
                                   const std::string& cornerImage)
    : TRectRenderable(width, height), m_border(FindFrameImage(borderImage)), m_corner(FindFrameImage(cornerImage))
{
}

std::shared_ptr<TClipContent> TFrameRenderable::Clone() const
{
    return std::make_shared<TFrameRenderable>(*this);
}

bool TFrameRenderable::HasBorderAndCorner() const
{
    // Tests the same conditions under which Draw goes on past the fill.
    auto border = m_border.lock();
    return border && m_corner.lock() && border->GetWidthF() / 2.0f > 0.0f;
}

void TFrameRenderable::Draw(Graphics& graphics, const Matrix3& matrix)
{
    if (!m_shown)
        return;
    graphics.SetColor(ColorMultiply(m_color, m_inherited));
    graphics.SetDrawMode(0);
    graphics.SetReservedFlag(false);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(true);
    graphics.SetPixelSnap(false);
    graphics.SetWrapMode(1);
    graphics.FillRectTransformed(matrix, m_width, m_height);

    std::shared_ptr<Image> border = m_border.lock();
    std::shared_ptr<Image> corner = m_corner.lock();
    if (!border || !corner)
        return;
    const float bw = border->GetWidthF();
    const float bh = border->GetHeightF();
    const float half = bw / 2.0f;
    // The edges divide by this width, so an image without width stops here, after the fill.
    if (!(half > 0.0f))
        return;

    // White leaves the pictures their own colours; m_color tints only the fill.
    graphics.SetColor(ColorMultiply(Color(255, 255, 255, 255), m_inherited));
    // Only the middle half of the border picture is used: of 64 pixels, 16 to 48, stretched to the
    // full side length.
    const TRect edge(bw / 4.0f, 0.0f, half, bh);
    auto drawEdge = [&](const Matrix3& local) {
        Matrix3 placed;
        local.Multiply(placed, matrix);
        graphics.DrawImageTransformedSrc(border, placed, edge, 0.0f, 0.0f);
    };

    Matrix3 left;
    // Scaling comes before the turn so that it stretches along the picture's width: a height of
    // 320 and a half of 32 give 10.
    left.MakeScale(m_height / half, 1.0f);
    left.RotateDegrees(90.0f);
    left.Translate(-m_width / 2.0f, 0.0f);
    drawEdge(left);
    drawEdge(TurnedHalfway(left));

    Matrix3 top;
    top.MakeScale(m_width / half, 1.0f);
    top.Translate(0.0f, -m_height / 2.0f);
    drawEdge(top);
    drawEdge(TurnedHalfway(top));

    struct CornerPlace
    {
        float x, y, degrees;
    };
    // Each corner turns the picture a further -90 degrees; unturned, it belongs at positive x and
    // negative y. Corners come last and so cover the edge ends.
    const CornerPlace corners[4] = {{m_width / 2.0f, -m_height / 2.0f, 0.0f},
                                    {m_width / 2.0f, m_height / 2.0f, -90.0f},
                                    {-m_width / 2.0f, m_height / 2.0f, -180.0f},
                                    {-m_width / 2.0f, -m_height / 2.0f, -270.0f}};
    for (const CornerPlace& place : corners) {
        Matrix3 local;
        local.SetRotationDegrees(place.degrees);
        local.SetTranslation(place.x, place.y);
        Matrix3 placed;
        local.Multiply(placed, matrix);
        graphics.DrawImageTransformed(corner, placed, 0.0f, 0.0f);
    }
}

} // namespace Nimbo
