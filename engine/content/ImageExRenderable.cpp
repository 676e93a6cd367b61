/*
 * Draws one cel of an image grid and keeps the playback, panning and colour state that decides how
 * it looks. Update only moves time and pan on; Draw turns the time into a cel, calls the end
 * callback and places the picture. The image is held weakly, so users lock it or fetch it again by
 * path, and the grid numbers read from it are kept in members. Setters note a draw change, and
 * those that can start time-driven work also report that start.
 */
#include "engine/content/ImageExRenderable.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageResInfo.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {

namespace {

// Read only when SetFiltering runs, so switching it does not touch contents already set up.
bool g_imageForceFlag = false;

// Image size over cel size, truncated, kept in 1 .. 32767: a cel wider than its image, a zero cel size or a
// huge grid must not give a grid of 0 cels (a division by zero in drawing and reversal).
int16_t GridCount(float imageSize, float celSize)
{
    // Written as negated comparisons so that NaN also ends up as 1.
    if (!(celSize > 0.0f) || !(imageSize > 0.0f))
        return 1;
    // An image 100 wide with cels of 32 gives 3.125, so 3 columns. The clamp comes before the
    // cast, which could not hold larger values.
    const float count = std::floor(imageSize / celSize);
    return static_cast<int16_t>(std::clamp(count, 1.0f, 32767.0f));
}

// The offset reduced by whole multiples of the size, keeping its sign.
float ReducePan(float offset, float size)
{
    if (!(size > 0.0f))
        return offset;
    // With size 32, an offset of 70 becomes 6 and -70 becomes -6.
    const float whole = std::trunc(offset / size);
    return offset - whole * size;
}

} // namespace

void SetImageForceFlag(bool on)
{
    g_imageForceFlag = on;
}

bool GetImageForceFlag()
{
    return g_imageForceFlag;
}

TImageExRenderable::TImageExRenderable(const std::shared_ptr<Image>& image)
{
    m_lastMatrix.Clear();
    SetImage(image);
}

TImageExRenderable::TImageExRenderable(const std::string& path) : m_path(path)
{
    m_lastMatrix.Clear();
    SetImage(FetchByPath());
}

TImageExRenderable::TImageExRenderable(const std::string& path, const std::shared_ptr<Image>& image) : m_path(path)
{
    m_lastMatrix.Clear();
    SetImage(image);
}

std::shared_ptr<TClipContent> TImageExRenderable::Clone() const
{
    // Copies the members as they are, so the clone carries on from the same time, cel and pan,
    // with its own copy of the end callback.
    return std::make_shared<TImageExRenderable>(*this);
}

std::shared_ptr<Image> TImageExRenderable::FetchByPath() const
{
    if (m_path.empty())
        return {};
    auto manager = System::GetResourceManager();
    return manager ? manager->GetImage(m_path) : nullptr;
}

void TImageExRenderable::ReadGrid(const Image& image)
{
    m_celWidth = image.GetCelWidth();
    m_celHeight = image.GetCelHeight();
    m_columns = GridCount(image.GetWidthF(), m_celWidth);
    m_rows = GridCount(image.GetHeightF(), m_celHeight);
    // Multiplied as int and then capped: 200 by 200 cels would be 40000, which int16_t cannot
    // hold, so 32767 is kept.
    m_celCount = static_cast<int16_t>(std::min(32767, int(m_columns) * int(m_rows)));
    // The source rectangle goes back to one whole cel, which drops an earlier SetSourceRect.
    m_srcX = 0;
    m_srcY = 0;
    m_srcWidth = m_celWidth;
    m_srcHeight = m_celHeight;
}

// Resets playback, panning, drawing flags and colours, but leaves the path, the end callback and
// m_colorGiven. A null image keeps the previous grid numbers, so the counts stay at least 1 for
// the divisions in Draw.
void TImageExRenderable::SetImage(const std::shared_ptr<Image>& image)
{
    NoteDrawChange();
    m_image = image;
    m_currentCel = 0;
    m_time = 0;
    m_startCel = 0;
    m_animating = false;
    m_paused = false;
    m_reversed = false;
    m_shown = true;
    m_filtering = true;
    m_useAlpha = true;
    m_drawMode = 0;
    m_panU = m_panV = 0;
    m_panSpeedU = m_panSpeedV = 0;
    // Any value above 10 makes the next Draw take its own matrix as the last one and count as
    // steady at once.
    m_steadyDraws = 100000;
    m_color = m_inherited = m_effective = Color(255, 255, 255, 255);
    if (image)
        ReadGrid(*image);
}

void TImageExRenderable::SetImagePath(const std::string& path)
{
    NoteDrawChange();
    m_path = path;
    // Held in a local so the image stays alive while its grid is read; m_image alone would not
    // keep it.
    std::shared_ptr<Image> image = FetchByPath();
    m_image = image;
    if (image)
        ReadGrid(*image);
}

void TImageExRenderable::SetStartFrame(int cel)
{
    NoteDrawChange();
    // Taken before the state changes, so that StartsUpdating is called only on the step from no
    // update work to some.
    const bool had = HasUpdateWork();
    m_time = 0;
    m_animating = true;
    m_paused = false;
    m_startCel = static_cast<int16_t>(cel);
    m_currentCel = static_cast<int16_t>(cel);
    // A grid of one cel has nothing to animate; the start cel is still stored.
    if (m_columns <= 1 && m_rows <= 1)
        m_animating = false;
    if (!had && HasUpdateWork())
        StartsUpdating();
    if (m_animating)
        StartsDrawing();
}

void TImageExRenderable::Rewind()
{
    NoteDrawChange();
    m_time = 0;
    m_currentCel = m_startCel;
}

void TImageExRenderable::SetColor(const Color& color)
{
    if (color == m_color)
        return;
    NoteDrawChange();
    m_color = color;
    // The effective colour is the product of both colours, so either setter must work it out
    // again.
    m_effective = ColorMultiply(m_color, m_inherited);
}

void TImageExRenderable::SetInheritedColor(const Color& color)
{
    if (color == m_inherited)
        return;
    NoteDrawChange();
    m_inherited = color;
    m_effective = ColorMultiply(m_color, m_inherited);
}

void TImageExRenderable::SetFiltering(bool on)
{
    NoteDrawChange();
    m_filtering = on || g_imageForceFlag;
}

void TImageExRenderable::SetSourceRect(float x, float y, float width, float height)
{
    // The position is relative to the corner of the current cel, since Draw adds it to the cel's
    // place in the grid.
    NoteDrawChange();
    m_srcX = x;
    m_srcY = y;
    m_srcWidth = width;
    m_srcHeight = height;
}

void TImageExRenderable::Update(float seconds)
{
    if (HasUpdateWork())
        NoteDrawChange();
    if (m_animating && !m_paused)
        m_time += seconds;
    if (m_panSpeedU != 0.0f || m_panSpeedV != 0.0f) {
        // Reducing by the source size keeps the offset small however long the pan runs: 30 plus
        // 0.5 s at speed 20 is 40, which at width 32 becomes 8.
        m_panU = ReducePan(m_panU + seconds * m_panSpeedU, m_srcWidth);
        m_panV = ReducePan(m_panV + seconds * m_panSpeedV, m_srcHeight);
    }
}

std::shared_ptr<Image> TImageExRenderable::LockImage()
{
    std::shared_ptr<Image> image = m_image.lock();
    if (!image) {
        image = FetchByPath();
        // Remembered so that later draws need no new fetch while some owner keeps the image alive.
        m_image = image;
    }
    return image;
}

Image* TImageExRenderable::GetImagePointer() const
{
    std::shared_ptr<Image> image = m_image.lock();
    if (!image)
        image = FetchByPath();
    return image.get();
}

int TImageExRenderable::GetWidth() const
{
    Image* image = GetImagePointer();
    return image ? static_cast<int>(image->GetCelWidth()) : 0;
}

int TImageExRenderable::GetHeight() const
{
    Image* image = GetImagePointer();
    return image ? static_cast<int>(image->GetCelHeight()) : 0;
}

float TImageExRenderable::GetCelWidth() const
{
    // The size comes from the member read with the grid; the pointer only decides whether there is
    // an image at all.
    return GetImagePointer() ? m_celWidth : 0.0f;
}

float TImageExRenderable::GetCelHeight() const
{
    return GetImagePointer() ? m_celHeight : 0.0f;
}

bool TImageExRenderable::HitTest(float x, float y) const
{
    Image* image = GetImagePointer();
    if (!image)
        return false;
    // Points arrive relative to the centre of the cel: for a cel of 64 by 32, (-32, -16) becomes
    // (0, 0).
    return image->HitTestMask(x + GetWidth() * 0.5f, y + GetHeight() * 0.5f);
}

void TImageExRenderable::Draw(Graphics& graphics, const Matrix3& matrix)
{
    std::shared_ptr<Image> image = LockImage();
    if (!image || !m_shown)
        return;
    if (m_time < 0.0f)
        m_time = 0.0f;

    bool calledBack = false;
    if (m_animating) {
        const int hundredths = static_cast<int>(m_time * 100.0f);
        // The image is asked in hundredths of a second, so 0.25 s asks for 25. The start cel
        // shifts the answer and may push it past the grid, which the remainders below bring back.
        m_currentCel = static_cast<int16_t>(image->GetAnimationFrame(hundredths) + m_startCel);
        const CelAnimation* record = image->GetAnimationInfo();
        if (m_endCallback && record && record->totalTime > 0 &&
            static_cast<float>(record->totalTime) <= m_time * 100.0f && !m_paused) {
            // A copy: the callback may clear or replace itself.
            EndCallback callback = m_endCallback;
            callback();
            calledBack = true;
        }
        // With 8 cels, cel 2 becomes 5, and cel 10 first wraps to 2 and then becomes 5 too.
        if (m_reversed)
            m_currentCel = static_cast<int16_t>(m_celCount - (m_currentCel % m_celCount) - 1);
    }

    // With 4 columns and 2 rows, cel 6 is column 2, row 1; cel 9 is column 1, and its row 2 wraps
    // to 0.
    const int column = m_currentCel % m_columns;
    const int row = (m_currentCel / m_columns) % m_rows;
    // What follows only places the picture; the clip walk hands no matrix when nothing is drawn.
    if (Graphics::DrawsNothing())
        return;

    if (m_steadyDraws > 10) {
        m_lastMatrix = matrix;
        m_steadyDraws = 10;
    }
    if (matrix.SamePlacement(m_lastMatrix))
        m_steadyDraws = std::min(10, m_steadyDraws + 1);
    else
        m_steadyDraws = 0;
    m_lastMatrix = matrix;
    // Pixel snapping comes on after ten draws in one place: until then the next draw differs from this one.
    if (m_steadyDraws < 10)
        NoteDrawChange();

    graphics.SetColor(m_effective);
    graphics.SetDrawMode(m_drawMode == 1 ? 1 : 0);
    graphics.SetReservedFlag(m_colorGiven);
    graphics.SetImageBlending(m_useAlpha);
    graphics.SetLinearFilter(m_filtering);
    graphics.SetPixelSnap(m_steadyDraws == 10);

    // The width of the picture held here is what GetWidth gives, unless an end callback has changed the picture:
    // it is not taken again.
    const int width = calledBack ? GetWidth() : static_cast<int>(image->GetCelWidth());
    // Half the difference between source and cel width: a source of 48 on a cel of 32 gives 8.
    const float offsetX = (m_srcWidth - static_cast<float>(width)) * 0.5f;
    // Pan offsets count only for a tileable image; for others the plain path below ignores them.
    if ((m_panU != 0.0f || m_panV != 0.0f) && image->IsTileable()) {
        graphics.SetWrapMode(0);
        const TRect source(m_celWidth * column + m_srcX - m_panU, m_celHeight * row + m_srcY - m_panV, m_srcWidth,
                           m_srcHeight);
        graphics.DrawImageTransformedSrc(image, matrix, source, offsetX, 0.0f);
        return;
    }
    graphics.SetWrapMode(1);
    // A source that starts left of or above the image is not drawn on this path.
    const TRect source(m_celWidth * column + m_srcX, m_celHeight * row + m_srcY, m_srcWidth, m_srcHeight);
    if (source.x >= 0.0f && source.y >= 0.0f)
        graphics.DrawImageTransformedSrc(image, matrix, source, offsetX, 0.0f);
}

} // namespace Nimbo
