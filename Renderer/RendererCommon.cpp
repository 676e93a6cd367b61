/*
 * Turns lines, rectangles, images, materials and quad lists into vertices and hands them to
 * drawing calls such as DrawLineList and DrawQuadBatch. A filled or textured draw first sets up
 * its state, above all the projection, and then adds its geometry. Quad lists take one of two
 * paths: compact batches of four vertices a quad while clipping is off, or six vertices a quad
 * through RunClippedQuads while it is on. Both do the same arithmetic in the same order, so a
 * picture does not shift when clipping is switched. ClipPolygon, the matrix builders, the vertex
 * blending and the per-frame texture counts are kept here as well.
 */
#include "Renderer/RendererCommon.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace Nimbo {
namespace {

// Where a corner lies relative to one clipping edge. OnEdge covers everything within 0.01 of the
// line, and a side that ends in such a corner does not count as crossing, so no sliver is cut off
// there.
enum VertexClass : uint8_t
{
    Outside,
    Inside,
    OnEdge
};

// The z part of the 3-D cross product: zero for parallel vectors, with the sign telling on which
// side of a the vector b lies.
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f Position(const RenderVertex& v)
{
    return {v.x, v.y};
}

// How a triangle P, Q, R that a clipping edge cuts is rebuilt, by which of its sides the edge crosses (bit 0 the
// side PQ, bit 1 QR, bit 2 RP): the triangles kept when the tested corner lies outside, and when it does not.
// Corners 0 to 2 are P, Q, R; 3 to 5 the cuts of PQ, QR and RP; -1 ends a list of one triangle.
struct ClipCase
{
    // The corner (0 to 2) whose class picks the list. Where two sides cross, it is the corner they
    // share, which stands alone on its side of the edge; where one side crosses, it is an end of
    // that side and the third corner lies on the edge.
    uint8_t tested;
    int8_t outside[2][3];
    int8_t inside[2][3];
};

// Indexed by the crossing bits. With P outside and Q and R inside, PQ and RP cross, which gives 1
// + 4 = 5; P is tested and found outside, so the remaining four-sided piece becomes the triangles
// (RP cut, PQ cut, R) and (PQ cut, Q, R).
constexpr ClipCase kClipCases[8] = {
    {0, {{-1, -1, -1}, {-1, -1, -1}}, {{-1, -1, -1}, {-1, -1, -1}}}, // crosses nothing: kept or dropped whole
    {0, {{3, 1, 2}, {-1, -1, -1}}, {{0, 3, 2}, {-1, -1, -1}}},       // PQ
    {1, {{0, 4, 2}, {-1, -1, -1}}, {{0, 1, 4}, {-1, -1, -1}}},       // QR
    {1, {{0, 3, 2}, {3, 4, 2}}, {{3, 1, 4}, {-1, -1, -1}}},          // PQ and QR
    {0, {{5, 1, 2}, {-1, -1, -1}}, {{0, 1, 5}, {-1, -1, -1}}},       // RP
    {0, {{5, 3, 2}, {3, 1, 2}}, {{0, 3, 5}, {-1, -1, -1}}},          // PQ and RP
    {2, {{5, 1, 4}, {0, 1, 5}}, {{5, 4, 2}, {-1, -1, -1}}},          // QR and RP
    {1, {{0, 3, 2}, {3, 4, 2}}, {{3, 1, 4}, {-1, -1, -1}}},          // all three cannot happen; as PQ and QR
};

// Blends the one byte that starts at bit shift. The result is held to 0..255 before the cast and
// its fraction is dropped: from 0 to 255 at t = 0.5 gives 127.5, stored as 127.
uint8_t LerpByte(uint32_t a, uint32_t b, int shift, float t)
{
    const float from = float((a >> shift) & 0xFFu);
    const float to = float((b >> shift) & 0xFFu);
    const float v = from + (to - from) * t;
    return uint8_t(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(v)));
}

} // namespace

ClipLine::ClipLine(const Vector2f& from, const Vector2f& to) : p0(from), p1(to), d(to - from)
{
    // The direction turned by a quarter, so the order of the two points decides which side is
    // positive. From (0, 10) to (1, 10) the direction is (1, 0) and the normal (0, 1), towards
    // larger y. The constant c makes normal.Dot(p) + c zero for points on the line.
    normal = Vector2f(-d.y, d.x);
    normal.Normalize();
    c = -normal.Dot(p0);
}

RendererCommon::RendererCommon()
    : m_batch(kBatchCapacity), m_quadIndices(size_t(kQuadBatchCapacity) * 6)
{
    m_defaultCorners.SetRect(0.0f, 0.0f, 1.0f, 1.0f);
    for (int q = 0; q < kQuadBatchCapacity; ++q) {
        // Four vertices a quad, drawn as the triangles 0-1-3 and 1-2-3 just as WriteQuad lays them
        // out; quad 2 gets 8, 9, 11, 9, 10, 11. The indices have 16 bits, so kQuadBatchCapacity
        // must not go above 16384.
        const uint16_t first = uint16_t(q * 4);
        const uint16_t pattern[6] = {first,
                                     uint16_t(first + 1),
                                     uint16_t(first + 3),
                                     uint16_t(first + 1),
                                     uint16_t(first + 2),
                                     uint16_t(first + 3)};
        std::copy(pattern, pattern + 6, m_quadIndices.begin() + q * 6);
    }
}

RendererCommon::~RendererCommon() = default;

void RendererCommon::GetViewport(int& x, int& y, int& width, int& height)
{
    // Only the viewport's corner is kept on its own; its size is that of the render target.
    x = m_viewportX;
    y = m_viewportY;
    width = m_targetWidth;
    height = m_targetHeight;
}

void RendererCommon::GetApplicationSize(int& width, int& height)
{
    // The shared pointer keeps the application alive while both sizes are read. Without an
    // application the render target's size stands in.
    if (std::shared_ptr<NimboAppBase> application = System::GetApplication()) {
        width = application->GetWidth();
        height = application->GetHeight();
        return;
    }
    width = m_targetWidth;
    height = m_targetHeight;
}

void RendererCommon::SetClipRect(float x, float y, float width, float height)
{
    // The rectangle is stored even when it turns out to cover the whole application, in which case
    // only m_clipping goes false and the quad lists take the faster path.
    m_clipRect.Set(x, y, width, height);
    int appWidth = 0, appHeight = 0;
    GetApplicationSize(appWidth, appHeight);
    // Truncation of non-finite or huge values is undefined; such a rectangle simply never covers everything.
    auto truncated = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? long(v) : -1L; };
    // Compared in whole pixels: in an 800 by 600 application the rectangle 0, 0, 800.6, 600.2
    // truncates to full size and switches clipping off, while a width of 799.9 truncates to 799
    // and leaves it on.
    m_clipping =
        !(truncated(x) == 0 && truncated(y) == 0 && truncated(width) == appWidth && truncated(height) == appHeight);
}

void RendererCommon::ResetClipRect()
{
    int appWidth = 0, appHeight = 0;
    GetApplicationSize(appWidth, appHeight);
    // The rectangle is a snapshot of the present application size, so it does not follow a later
    // resize by itself.
    m_clipRect.Set(0.0f, 0.0f, float(appWidth), float(appHeight));
    m_clipping = false;
}

void RendererCommon::DrawLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    DrawLineV(NimboVector2(x1, y1), NimboVector2(x2, y2), colour);
}

void RendererCommon::DrawLineV(NimboVector2 p1, NimboVector2 p2, uint32_t colour)
{
    LineVertex line[2];
    line[0].Set(p1.x, p1.y, 0.0f, colour);
    line[1].Set(p2.x, p2.y, 0.0f, colour);
    // The count is in vertices, two for each line, and not in lines.
    DrawLineList(line, 2);
}

void RendererCommon::DrawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour)
{
    DrawLine3DV(Vector3f(x1, y1, z1), Vector3f(x2, y2, z2), colour);
}

void RendererCommon::DrawLine3DV(Vector3f p1, Vector3f p2, uint32_t colour)
{
    LineVertex line[2];
    line[0].Set(p1.x, p1.y, p1.z, colour);
    line[1].Set(p2.x, p2.y, p2.z, colour);
    DrawLineList3D(line, 2);
}

void RendererCommon::DrawRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    // The rectangle is centred on the transform's origin, unlike DrawRect, whose x and y are the
    // top left corner.
    const Vector2f corners[4] = {
        transform.TransformPoint({-width / 2, -height / 2}), transform.TransformPoint({width / 2, -height / 2}),
        transform.TransformPoint({width / 2, height / 2}), transform.TransformPoint({-width / 2, height / 2})};
    LineVertex lines[8];
    for (int i = 0; i < 4; ++i) {
        lines[2 * i].Set(corners[i].x, corners[i].y, 0.0f, colour);
        // Taking the next corner modulo 4 joins corner 3 back to corner 0 and closes the outline:
        // four sides, eight vertices.
        lines[2 * i + 1].Set(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0f, colour);
    }
    DrawLineList(lines, 8);
}

void RendererCommon::DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    const Vector2f corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    LineVertex lines[8];
    for (int i = 0; i < 4; ++i) {
        lines[2 * i].Set(corners[i].x, corners[i].y, 0.0f, colour);
        lines[2 * i + 1].Set(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0f, colour);
    }
    DrawLineList(lines, 8);
}

// The state both fills share. Stage 0 is selected before its operations and texture are set,
// because those calls name no stage themselves, and it is left without a texture so that no
// earlier image shows in the fill.
void RendererCommon::PrepareFill()
{
    PrepareDraw();
    UseOrthoProjection();
    // Stages a combiner left bound would otherwise tint the fill.
    ClearTexturesFrom(1);
    SetTextureStage(0);
    SetColorOp(OpModulate);
    SetAlphaOp(OpModulate);
    SetTexture(nullptr);
    EnableBlending(true);
}

void RendererCommon::FillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    PrepareFill();
    AddQuadTransformed(transform, width, height, colour);
}

void RendererCommon::FillRect(float x, float y, float width, float height, uint32_t colour)
{
    PrepareFill();
    AddQuad(x, y, width, height, colour);
}

// The state the image draws share: the image on stage 0, multiplied by the vertex colour, with the
// later stages cleared as for a fill. It does not check the image; its callers turn away null and
// hidden images first, so a skipped draw leaves the render state as it was.
void RendererCommon::PrepareImageDraw(Image* image, bool blend)
{
    PrepareDraw();
    UseOrthoProjection();
    ClearTexturesFrom(1);
    SetTextureStage(0);
    SetTexture(image);
    SetColorOp(OpModulate);
    SetAlphaOp(OpModulate);
    EnableBlending(blend);
}

namespace {

// The quads a list call draws: none without a list or for a count below one.
int ListCount(const void* quads, int count)
{
    return quads && count > 0 ? count : 0;
}

} // namespace

void RendererCommon::DrawImageQuadsTransformed(Image* image, const TransformedImageQuad* quads, int count)
{
    if (!image || image->IsHidden())
        return;
    PrepareImageDraw(image, true);
    // An empty list still sets up the state above and then adds no quads. ListCount also keeps a
    // negative count out of the batch code, where it would turn into a huge size.
    AddImageQuadsTransformed(image->GetTextureCorners(), quads, ListCount(quads, count));
}

void RendererCommon::DrawImageQuads(Image* image, const ImageQuad* quads, int count)
{
    if (!image || image->IsHidden())
        return;
    PrepareImageDraw(image, true);
    AddImageQuads(image->GetTextureCorners(), quads, ListCount(quads, count));
}

namespace {

// The texture corners of the compact writer's quads: a texture rectangle of the image mapped into its corners with
// the arithmetic of MapSourceRect, so the vertices come out bit for bit as the six-vertex path makes them. Quads of
// one list mostly share their rectangle (a sprite's cel, a particle's picture); the last one is kept and reused
// while the next rectangle is the same to the bit (the same bits give the same corners).
class TexelCorners
{
public:
    // Keeps the image's corners as an origin and two edge vectors, from corner 0 to corner 1 and
    // from corner 0 to corner 3. Corner 2 is not read: it is taken to complete the parallelogram.
    explicit TexelCorners(const Quad& corners)
        : m_c0(corners.corners[0]), m_across(corners.corners[1] - m_c0), m_down(corners.corners[3] - m_c0)
    {
    }
    // rect: the quad's u, v, uWidth and vHeight, one after the other.
    void Write(QuadVertex* d, const float* rect)
    {
        // The four floats are compared as 16 bytes. Two rectangles that are equal as numbers but
        // not in their bits, such as 0.0 and -0.0, merely cost another Map.
        uint64_t key[2];
        std::memcpy(key, rect, sizeof key);
        if (!m_valid || ((key[0] ^ m_key[0]) | (key[1] ^ m_key[1])) != 0)
            Map(key, rect);
        d[0].u = m_u0;
        d[0].v = m_v0;
        d[1].u = m_u1;
        d[1].v = m_v1;
        d[2].u = m_u2;
        d[2].v = m_v2;
        d[3].u = m_u3;
        d[3].v = m_v3;
    }

private:
    // Each corner is origin + across * u + down * v. With the origin at (0.5, 0), across (0.5, 0)
    // and down (0, 0.5), the rectangle 0.5, 0, 0.5, 1 has u from 0.5 to 1 and v from 0 to 1;
    // corner 0 becomes (0.75, 0) and corner 2 becomes (1, 0.5). Regrouping the sums could change
    // the last bit and break the match with the six-vertex path.
    void Map(const uint64_t (&key)[2], const float* rect)
    {
        const float u0 = rect[0], u1 = rect[0] + rect[2], v0 = rect[1], v1 = rect[1] + rect[3];
        m_u0 = m_c0.x + m_across.x * u0 + m_down.x * v0;
        m_v0 = m_c0.y + m_across.y * u0 + m_down.y * v0;
        m_u1 = m_c0.x + m_across.x * u1 + m_down.x * v0;
        m_v1 = m_c0.y + m_across.y * u1 + m_down.y * v0;
        m_u2 = m_c0.x + m_across.x * u1 + m_down.x * v1;
        m_v2 = m_c0.y + m_across.y * u1 + m_down.y * v1;
        m_u3 = m_c0.x + m_across.x * u0 + m_down.x * v1;
        m_v3 = m_c0.y + m_across.y * u0 + m_down.y * v1;
        m_key[0] = key[0];
        m_key[1] = key[1];
        m_valid = true;
    }

    Vector2f m_c0, m_across, m_down;
    uint64_t m_key[2] = {};
    float m_u0 = 0, m_v0 = 0, m_u1 = 0, m_v1 = 0, m_u2 = 0, m_v2 = 0, m_u3 = 0, m_v3 = 0;
    // False until the first Map, so the starting contents of m_key are never taken for a rectangle
    // already mapped.
    bool m_valid = false;
};

// The texture rectangle of a list quad as TexelCorners reads it: four floats one after the other.
template <class QuadRecord> const float* TextureRect(const QuadRecord& q)
{
    // Callers copy sixteen bytes starting at u, so reordering the members of a quad record has to
    // stop the build here.
    static_assert(offsetof(QuadRecord, v) == offsetof(QuadRecord, u) + 4 &&
                      offsetof(QuadRecord, uWidth) == offsetof(QuadRecord, u) + 8 &&
                      offsetof(QuadRecord, vHeight) == offsetof(QuadRecord, u) + 12,
                  "the texture rectangle is four floats in a row");
    return &q.u;
}

} // namespace

// Writes the quads into m_quadBatch, one batch at a time, and draws each batch. Positions are
// written afresh, while texture coordinates and colours left by earlier batches are kept where
// they still fit. For that, place may set only x and y, and other code that writes to m_quadBatch
// has to zero m_quadBatchTexelQuads and m_quadBatchColourQuads. Count must not be negative.
template <class QuadRecord, class Place>
void RendererCommon::RunQuadBatches(const Quad& corners, const QuadRecord* quads, int count, bool deviceColours,
                                    Place place)
{
    const int capacity = kQuadBatchCapacity;
    // The compact batch grows to the largest batch drawn so far, so that a game drawing a few hundred quads a
    // frame never touches the memory of a full one; growing keeps what its first quads hold.
    const size_t wanted = size_t(count < capacity ? count : capacity) * 4;
    if (m_quadBatch.size() < wanted)
        m_quadBatch.resize(wanted);
    // Taken after the resize, which may move the storage.
    QuadVertex* const vertices = m_quadBatch.data();
    TexelCorners texels(corners);
    // Each batch starts again at the first vertex, so DrawQuadBatch has to be done with the
    // vertices when it returns. One quad more than the capacity makes two batches, the second with
    // a single quad.
    for (int first = 0; first < count; first += capacity) {
        const int n = count - first < capacity ? count - first : capacity;
        const QuadRecord* batch = quads + first;
        // The positions first, and whether every quad shares the first one's texture rectangle and colour: quads
        // of one list mostly do (a particle's picture, a sprite's cel, one tint).
        uint64_t rect[2];
        std::memcpy(rect, TextureRect(batch[0]), sizeof rect);
        const uint32_t colour = batch[0].colour;
        uint64_t rectsDiffer = 0;
        uint32_t coloursDiffer = 0;
        for (int k = 0; k < n; ++k) {
            const QuadRecord& q = batch[k];
            place(vertices + 4 * k, q);
            uint64_t own[2];
            std::memcpy(own, TextureRect(q), sizeof own);
            // Differences are gathered with XOR and OR instead of leaving the loop early, since
            // the positions of the remaining quads have to be written anyway. The result stays
            // zero only if each rectangle has the same bits as the first.
            rectsDiffer |= (own[0] ^ rect[0]) | (own[1] ^ rect[1]);
            coloursDiffer |= q.colour ^ colour;
        }
        if (rectsDiffer != 0) {
            for (int k = 0; k < n; ++k)
                texels.Write(vertices + 4 * k, TextureRect(batch[k]));
            // The first quads now hold mixed coordinates, so the next batch with one shared
            // rectangle has to write all of its own.
            m_quadBatchTexelQuads = 0;
        } else {
            // One set of coordinates for the batch; the quads that hold it from an earlier batch keep it.
            QuadVertex shared[4];
            texels.Write(shared, TextureRect(batch[0]));
            const float uv[8] = {shared[0].u, shared[0].v, shared[1].u, shared[1].v,
                                 shared[2].u, shared[2].v, shared[3].u, shared[3].v};
            // The number of leading quads that already hold these coordinates. After a batch of
            // 100, a batch of 40 with the same ones writes none, and a later batch of 150 writes
            // only quads 100 to 149.
            const int from = std::memcmp(uv, m_quadBatchTexels, sizeof uv) == 0 ? m_quadBatchTexelQuads : 0;
            for (int k = from; k < n; ++k)
                for (int c = 0; c < 4; ++c) {
                    vertices[4 * k + c].u = uv[2 * c];
                    vertices[4 * k + c].v = uv[2 * c + 1];
                }
            std::memcpy(m_quadBatchTexels, uv, sizeof uv);
            // The larger of the two, because a short batch leaves the quads behind it untouched
            // and still usable.
            m_quadBatchTexelQuads = std::max(from, n);
        }
        // The form that goes into the vertices. The reuse check below compares this value and not
        // the quad's own colour, so a switch between device and plain colours cannot leave stale
        // ones behind.
        const uint32_t written = deviceColours ? ToDeviceColor(colour) : colour;
        if (coloursDiffer != 0) {
            // Turned into the device's form only when the colour changes from one quad to the next.
            uint32_t last = colour, lastWritten = written;
            for (int k = 0; k < n; ++k) {
                if (batch[k].colour != last) {
                    last = batch[k].colour;
                    lastWritten = deviceColours ? ToDeviceColor(last) : last;
                }
                QuadVertex* d = vertices + 4 * k;
                d[0].colour = d[1].colour = d[2].colour = d[3].colour = lastWritten;
            }
            // As with the coordinates, mixed colours end the reuse until a batch of one colour has
            // been written.
            m_quadBatchColourQuads = 0;
        } else {
            // Counted separately from the coordinates, so a list that changes only its tint
            // rewrites its colours and keeps its texture coordinates.
            const int from = m_quadBatchColour == written ? m_quadBatchColourQuads : 0;
            for (int k = from; k < n; ++k) {
                QuadVertex* d = vertices + 4 * k;
                d[0].colour = d[1].colour = d[2].colour = d[3].colour = written;
            }
            m_quadBatchColour = written;
            m_quadBatchColourQuads = std::max(from, n);
        }
        QuadBatch drawn;
        drawn.vertices = vertices;
        drawn.indices = m_quadIndices.data();
        drawn.quads = n;
        drawn.oneColour = coloursDiffer == 0;
        // The first quad's colour; it speaks for the whole batch only when oneColour is set.
        drawn.colour = written;
        DrawQuadBatch(drawn);
    }
}

void RendererCommon::AddImageQuads(const Quad& corners, const ImageQuad* quads, int count)
{
    if (m_clipping) {
        // Clipping needs whole triangles in application coordinates, so these quads are written
        // with six vertices and without the placement used below.
        RunClippedQuads(corners, quads, count, [](RenderVertex* d, const ImageQuad& q, const Quad& mapped) {
            WriteQuad(d, q.x, q.y, q.width, q.height, q.colour, mapped);
        });
        return;
    }
    // The arithmetic is that of MapSourceRect, WriteQuad and the back end's placement, in the same order, so the
    // vertices come out bit for bit as the six-vertex path makes them.
    const QuadPlacement p = GetQuadPlacement();
    const float scale[4] = {p.scaleX, p.scaleY, p.scaleX, p.scaleY};
    const float offset[4] = {p.offsetX, p.offsetY, p.offsetX, p.offsetY};
    RunQuadBatches(corners, quads, count, p.deviceColours, [&](QuadVertex* d, const ImageQuad& q) {
        // Left, top, right and bottom as the device takes them.
        float edge[4] = {q.x, q.y, q.x + q.width, q.y + q.height};
        for (int k = 0; k < 4; ++k)
            edge[k] = edge[k] * scale[k] + offset[k];
        // Corners run top left, top right, bottom right, bottom left, the order in which
        // TexelCorners writes its coordinates and m_quadIndices picks them up.
        d[0].x = edge[0];
        d[0].y = edge[1];
        d[1].x = edge[2];
        d[1].y = edge[1];
        d[2].x = edge[2];
        d[2].y = edge[3];
        d[3].x = edge[0];
        d[3].y = edge[3];
    });
}

void RendererCommon::AddImageQuadsTransformed(const Quad& corners, const TransformedImageQuad* quads, int count)
{
    if (m_clipping) {
        RunClippedQuads(corners, quads, count, [](RenderVertex* d, const TransformedImageQuad& q, const Quad& mapped) {
            WriteQuadTransformed(d, q.transform, q.width, q.height, q.colour, mapped);
        });
        return;
    }
    const QuadPlacement p = GetQuadPlacement();
    RunQuadBatches(corners, quads, count, p.deviceColours, [&](QuadVertex* d, const TransformedImageQuad& q) {
        // The right edge is left + width and not width / 2, because WriteQuadTransformed builds it
        // that way and the bits have to agree.
        const float left = -q.width / 2, top = -q.height / 2;
        const Vector2f local[4] = {
            {left, top}, {left + q.width, top}, {left + q.width, top + q.height}, {left, top + q.height}};
        for (int k = 0; k < 4; ++k) {
            // The transform comes first and the placement second, since the placement applies to
            // application coordinates and not to the quad's local ones.
            const Vector2f at = q.transform.TransformPoint(local[k]);
            d[k].x = at.x * p.scaleX + p.offsetX;
            d[k].y = at.y * p.scaleY + p.offsetY;
        }
    });
}

void RendererCommon::DrawImageTransformed(Image* image, const Matrix3x3& transform, uint32_t colour)
{
    if (!image || image->IsHidden())
        return;
    const float width = image->GetWidthF(), height = image->GetHeightF();
    PrepareImageDraw(image, true);
    AddImageQuadTransformed(image, transform, width, height, colour, image->GetTextureCorners());
}

void RendererCommon::DrawImageAt(Image* image, float x, float y, uint32_t colour)
{
    if (!image || image->IsHidden())
        return;
    const float width = image->GetWidthF(), height = image->GetHeightF();
    PrepareImageDraw(image, true);
    AddImageQuad(image, x, y, width, height, colour, image->GetTextureCorners());
}

// Fills out with the image's own size and corners, lets the flagged parameters replace them, and
// then sets up the draw with the resulting blend choice. Colour and blend keep what ResolvedDraw
// starts with unless flagged. On false nothing has been set up and the caller must not draw.
bool RendererCommon::PrepareImageDrawEx(Image* image, const ImageDrawParams* params, ResolvedDraw& out)
{
    if (!image || image->IsHidden())
        return false;
    out.width = image->GetWidthF();
    out.height = image->GetHeightF();
    out.corners = image->GetTextureCorners();
    if (params) {
        // A source rectangle is in image pixels and wins over a texture rectangle when both flags
        // are set. For a 64 by 32 image, the rectangle 16, 0, 32, 32 becomes 0.25, 0, 0.5, 1 of
        // the image's corners. It does not change the drawn size, which needs the Width and Height
        // flags.
        if (params->flags & ImageDrawParams::SourceRect) {
            const float iw = float(image->width), ih = float(image->height);
            // An image without an area would mean a division by zero; it keeps its full corners.
            if (iw > 0.0f && ih > 0.0f)
                MapSourceRect(out.corners, params->rect[0] / iw, params->rect[1] / ih, params->rect[2] / iw,
                              params->rect[3] / ih, out.corners);
        } else if (params->flags & ImageDrawParams::TextureRect) {
            // Taken as texture coordinates as they stand, replacing the image's corners instead of
            // being mapped into them.
            out.corners.SetRect(params->rect[0], params->rect[1], params->rect[2], params->rect[3]);
        }
        if (params->flags & ImageDrawParams::Width)
            out.width = params->width;
        if (params->flags & ImageDrawParams::Height)
            out.height = params->height;
        if (params->flags & ImageDrawParams::Colour)
            out.colour = params->colour;
        if (params->flags & ImageDrawParams::Blend)
            out.blend = params->blend;
    }
    PrepareImageDraw(image, out.blend);
    return true;
}

void RendererCommon::DrawImageTransformedEx(Image* image, const Matrix3x3& transform, const ImageDrawParams* params)
{
    ResolvedDraw d;
    if (PrepareImageDrawEx(image, params, d))
        AddImageQuadTransformed(image, transform, d.width, d.height, d.colour, d.corners);
}

void RendererCommon::DrawImageAtEx(Image* image, float x, float y, const ImageDrawParams* params)
{
    ResolvedDraw d;
    if (PrepareImageDrawEx(image, params, d))
        AddImageQuad(image, x, y, d.width, d.height, d.colour, d.corners);
}

// Unlike the image draws, this leaves texture stages and blending to the material's Bind. False
// means there is no material, so the callers read its size and corners only after true.
bool RendererCommon::PrepareMaterialDraw(Material* material)
{
    if (!material)
        return false;
    PrepareDraw();
    UseOrthoProjection();
    material->Bind(0);
    return true;
}

void RendererCommon::DrawMaterialTransformed(Material* material, const Matrix3x3& transform, uint32_t colour)
{
    if (PrepareMaterialDraw(material))
        AddMaterialQuadTransformed(transform, material->GetWidthF(), material->GetHeightF(), colour,
                                   material->GetTextureCorners(), material->stageCount);
}

void RendererCommon::DrawMaterialAt(Material* material, float x, float y, uint32_t colour)
{
    if (PrepareMaterialDraw(material))
        AddMaterialQuad(x, y, material->GetWidthF(), material->GetHeightF(), colour, material->GetTextureCorners(),
                        material->stageCount);
}

void RendererCommon::DrawDebugGrid()
{
    // The saved world matrix is put back at the end, so the grid does not disturb the caller's
    // transform.
    PushWorldMatrix();
    SetWorldMatrix(Matrix4x4());
    const float h = 512.0f;
    const float corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        const float* a = corners[e[0]];
        const float* b = corners[e[1]];
        DrawLine3D(a[0], a[1], a[2], b[0], b[1], b[2], 0xFFFFFFFFu);
    }
    int k = 0;
    // 128 lines, 8 units apart, from x = -512 to 504. With the second loop that makes 2 * 128 * 2
    // = 512 vertices, so m_lineScratch needs room for that many and kLineScratch, the count drawn
    // below, has to agree.
    for (int i = -64; i < 64; ++i) {
        m_lineScratch[k++].Set(8.0f * i, 0.0f, -h, 0xFF0000A0u);
        m_lineScratch[k++].Set(8.0f * i, 0.0f, h, 0xFF0000A0u);
    }
    for (int i = -64; i < 64; ++i) {
        m_lineScratch[k++].Set(-h, 0.0f, 8.0f * i, 0xFF0000A0u);
        m_lineScratch[k++].Set(h, 0.0f, 8.0f * i, 0xFF0000A0u);
    }
    DrawLineList3D(m_lineScratch, kLineScratch);
    PopWorldMatrix();
}

// Preset 0 stands for a matrix set from outside. It makes the next UseOrthoProjection or
// UsePerspectiveProjection set its own matrix again instead of returning early.
void RendererCommon::SetProjectionMatrix(const Matrix4x4& matrix)
{
    m_projection = matrix;
    m_projectionPreset = 0;
}

// Leaves m_frameCounter alone. Textures counted before are counted again only once that counter
// has changed.
void RendererCommon::ResetFrameStats()
{
    m_frameTextureBytes = 0;
    m_frameAtlasCount = 0;
}

// Counts a texture once per frame, however often it is drawn. The caller keeps lastFrame with the
// texture; it is compared with the frame counter and then updated, so a second use in the same
// frame returns at once.
void RendererCommon::CountTextureUse(int& lastFrame, int byteSize, bool shared)
{
    if (lastFrame == m_frameCounter)
        return;
    lastFrame = m_frameCounter;
    m_frameTextureBytes += byteSize;
    if (shared)
        ++m_frameAtlasCount;
}

void RendererCommon::CountImageTextureUse(const Image& image, int& lastFrame, int byteSize)
{
    CountTextureUse(lastFrame, byteSize, image.inAtlas);
}

void RendererCommon::UseOrthoProjection()
{
    if (m_projectionPreset == 1)
        return;
    SetProjectionMatrix(m_ortho);
    // Has to follow SetProjectionMatrix, which resets the preset to 0; in the other order the
    // matrix would be set again at each draw.
    m_projectionPreset = 1;
}

void RendererCommon::UsePerspectiveProjection()
{
    if (m_projectionPreset == 2)
        return;
    SetProjectionMatrix(m_perspective);
    m_projectionPreset = 2;
}

void RendererCommon::ReapplyProjection()
{
    // Copied first, because SetProjectionMatrix takes a reference and writes m_projection.
    // Afterwards the preset is 0, so the next preset request is carried out in full.
    const Matrix4x4 current = m_projection;
    SetProjectionMatrix(current);
}

// Only rebuilds m_ortho. While preset 1 is active UseOrthoProjection returns early, so the new
// matrix takes effect after the preset has been left, for example through ReapplyProjection. A
// size that is not positive gives false and keeps the old matrix.
bool RendererCommon::BuildOrthoProjection(int width, int height)
{
    return MakeOrthoMatrix(m_ortho, float(width), float(height), 0.0f, 1.0f);
}

bool RendererCommon::BuildPerspectiveProjection(float fieldOfView, int width, int height)
{
    // Checked here because the aspect ratio is divided out before MakePerspectiveMatrix can judge
    // it.
    if (height == 0)
        return false;
    return MakePerspectiveMatrix(m_perspective, fieldOfView, float(width) / float(height), 0.0f, 1.0f);
}

// The rectangle is given in fractions of the corners' area, so 0, 0, 1, 1 stands for all of it.
void RendererCommon::MapSourceRect(const Quad& corners, float x, float y, float w, float h, Quad& out)
{
    const Quad rect(x, y, w, h);
    corners.MapQuad(out, rect);
}

// Writes six vertices, the triangles 0-1-3 and 1-2-3; the tables of x, y and corner numbers have
// to stay in step. The caller provides room for six. Both the plain and the device colour are
// stored, the latter converted once for the quad.
void RendererCommon::WriteQuad(RenderVertex* d, float x, float y, float width, float height, uint32_t colour,
                               const Quad& corners)
{
    const float xs[6] = {x, x + width, x, x + width, x + width, x};
    const float ys[6] = {y, y, y + height, y, y + height, y + height};
    const int corner[6] = {0, 1, 3, 1, 2, 3};
    const uint32_t device = ToDeviceColor(colour);
    for (int i = 0; i < 6; ++i) {
        d[i].x = xs[i];
        d[i].y = ys[i];
        d[i].z = 0.0f;
        d[i].colour = colour;
        d[i].u = corners.corners[corner[i]].x;
        d[i].v = corners.corners[corner[i]].y;
        d[i].deviceColour = device;
    }
}

void RendererCommon::WriteQuadTransformed(RenderVertex* d, const Matrix3x3& transform, float width, float height,
                                          uint32_t colour, const Quad& corners)
{
    // Laid out around the origin first and then moved in place, so the transform turns the quad
    // about its centre.
    WriteQuad(d, -width / 2, -height / 2, width, height, colour, corners);
    for (int i = 0; i < 6; ++i) {
        const Vector2f p = transform.TransformPoint({d[i].x, d[i].y});
        d[i].x = p.x;
        d[i].y = p.y;
    }
}

// Cuts the triangles against the four sides of the clip rectangle in turn, each side working on
// what the last one left. True means that something was cut or dropped, and out may then be empty;
// false means that out is an unchanged copy, or empty for empty input. The input must not lie in
// out, which is cleared before it is read.
bool RendererCommon::ClipPolygon(const RenderVertex* vertices, int triangleCount, std::vector<RenderVertex>& out)
{
    out.clear();
    if (!vertices || triangleCount <= 0)
        return false;
    out.assign(vertices, vertices + size_t(triangleCount) * 3);
    bool clipped = false;
    const TRect& r = m_clipRect;
    // The point order makes each normal face into the rectangle. The right side runs from (right,
    // 0) to (right, 1), so its direction (0, 1) gives the normal (-1, 0), towards smaller x.
    const ClipLine lines[4] = {
        ClipLine({0.0f, r.y}, {1.0f, r.y}), ClipLine({r.x + r.width, 0.0f}, {r.x + r.width, 1.0f}),
        ClipLine({1.0f, r.y + r.height}, {0.0f, r.y + r.height}), ClipLine({r.x, 1.0f}, {r.x, 0.0f})};
    for (const ClipLine& line : lines) {
        const size_t n = out.size();
        m_classes.resize(n);
        bool anyInside = false, anyOutside = false;
        for (size_t i = 0; i < n; ++i) {
            const float s = line.Distance(Position(out[i]));
            m_classes[i] = s < -0.01f ? Outside : (s > 0.01f ? Inside : OnEdge);
            anyInside |= m_classes[i] == Inside;
            anyOutside |= m_classes[i] == Outside;
        }
        // Corners on the edge do not count as inside, so triangles that only touch this side
        // vanish, and the remaining sides need no test.
        if (!anyInside) {
            out.clear();
            return true;
        }
        if (!anyOutside)
            continue;
        clipped = true;
        m_clipEmit.clear();
        // A triangle turns into two at most, so twice the vertices is enough for this side without
        // growing.
        m_clipEmit.reserve(n * 2);
        auto cut = [&](const RenderVertex& a, const RenderVertex& b) {
            const Vector2f pa = Position(a), pb = Position(b);
            // The share of the way from a to b at which the side meets the clipping line. For a
            // line at y = 10 with direction (1, 0), from (0, 0) to (0, 20), it is -10 / -20 = 0.5.
            // The divisor is not zero, since cut is called only for sides whose ends lie on
            // opposite sides of the line.
            const float t = Cross(line.p0 - pa, line.d) / Cross(pb - pa, line.d);
            RenderVertex x;
            LerpVertex(a, b, x, t);
            return x;
        };
        auto crosses = [](uint8_t a, uint8_t b) {
            return (a == Inside && b == Outside) || (a == Outside && b == Inside);
        };
        auto emit = [&](const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
            m_clipEmit.push_back(a);
            m_clipEmit.push_back(b);
            m_clipEmit.push_back(c);
        };
        for (size_t t = 0; t + 2 < n; t += 3) {
            const RenderVertex &P = out[t], &Q = out[t + 1], &R = out[t + 2];
            const uint8_t classes[3] = {m_classes[t], m_classes[t + 1], m_classes[t + 2]};
            const bool e0 = crosses(classes[0], classes[1]), e1 = crosses(classes[1], classes[2]),
                       e2 = crosses(classes[2], classes[0]);
            const int crossed = (e0 ? 1 : 0) | (e1 ? 2 : 0) | (e2 ? 4 : 0);
            if (crossed == 0) {
                if (!(classes[0] == Outside && classes[1] == Outside && classes[2] == Outside))
                    emit(P, Q, R);
                continue;
            }
            // Only the cuts of crossing sides are worked out; the chosen case refers to no others.
            RenderVertex cuts[3];
            if (e0)
                cuts[0] = cut(P, Q);
            if (e1)
                cuts[1] = cut(Q, R);
            if (e2)
                cuts[2] = cut(R, P);
            const RenderVertex* corners[6] = {&P, &Q, &R, &cuts[0], &cuts[1], &cuts[2]};
            const ClipCase& c = kClipCases[crossed];
            for (const auto& triangle : classes[c.tested] == Outside ? c.outside : c.inside)
                if (triangle[0] >= 0)
                    emit(*corners[triangle[0]], *corners[triangle[1]], *corners[triangle[2]]);
        }
        // The result becomes the input of the next side, and the old storage is kept in m_clipEmit
        // for reuse.
        out.swap(m_clipEmit);
    }
    return clipped;
}

bool MakeOrthoMatrix(Matrix4x4& out, float width, float height, float nearZ, float farZ)
{
    // Written as negated comparisons so that NaN is turned away too. On false out is untouched.
    if (!(width > 0.0f) || !(height > 0.0f))
        return false;
    Matrix4x4 m;
    for (float& v : m.m)
        v = 0.0f;
    // Maps pixels to -1..1 with y turned over, with the translation in the last row. At a width of
    // 800, x = 0 gives -1 and x = 800 gives 800 * 0.0025 - 1 = 1; y = 0 gives 1 and y = height
    // gives -1.
    m.At(0, 0) = 2.0f / width;
    m.At(1, 1) = -2.0f / height;
    m.At(2, 2) = 1.0f / (nearZ - farZ);
    m.At(3, 0) = -1.0f;
    m.At(3, 1) = 1.0f;
    m.At(3, 2) = nearZ / (nearZ - farZ);
    m.At(3, 3) = 1.0f;
    out = m;
    return true;
}

bool MakePerspectiveMatrix(Matrix4x4& out, float fieldOfView, float aspect, float nearZ, float farZ)
{
    const float s = std::sin(fieldOfView / 2.0f);
    // Turns away angles whose half has a sine near zero, where the cotangent below would grow
    // without bound, as well as equal depth planes, a zero aspect and a NaN angle.
    if (!(std::fabs(s) >= 0.001f) || farZ == nearZ || !(aspect != 0.0f))
        return false;
    // The cotangent of half the angle, which is in radians. A field of view of 90 degrees gives 1,
    // and with an aspect of 4 / 3 the x scale becomes 0.75.
    const float k = std::cos(fieldOfView / 2.0f) / s;
    const float q = farZ / (farZ - nearZ);
    Matrix4x4 m;
    for (float& v : m.m)
        v = 0.0f;
    m.At(0, 0) = k / aspect;
    m.At(1, 1) = k;
    m.At(2, 2) = q;
    // Copies z into w, so the later division by w makes distant things smaller. With it, nearZ
    // comes out at depth 0 and farZ at depth 1.
    m.At(2, 3) = 1.0f;
    m.At(3, 2) = -nearZ * q;
    out = m;
    return true;
}

// Builds a view matrix whose z axis runs from the eye to the target. Eye and target have to differ
// and up must not be parallel to the view, or an axis has no direction.
void MakeLookAtMatrix(Matrix4x4& out, const Vector3f& eye, const Vector3f& target, const Vector3f& up)
{
    Vector3f z = target - eye;
    z.Normalize();
    Vector3f x = up.Cross(z);
    x.Normalize();
    // Already of length one, because z and x are unit vectors at right angles.
    const Vector3f y = z.Cross(x);
    // The axes stand in the columns and the last row moves the eye to the origin. With the eye at
    // (0, 0, -5), the target at the origin and up along y, the axes are the unit axes and the last
    // row is 0, 0, 5, 1.
    const float rows[4][4] = {{x.x, y.x, z.x, 0.0f},
                              {x.y, y.y, z.y, 0.0f},
                              {x.z, y.z, z.z, 0.0f},
                              {-x.Dot(eye), -y.Dot(eye), -z.Dot(eye), 1.0f}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.At(r, c) = rows[r][c];
}

bool IsTranslationOnly(const Matrix3x3& m)
{
    // Compared exactly, so a matrix that rounding left slightly off counts as not translation
    // only. The entries (2, 0) and (2, 1) hold the translation and may have any value.
    return m.At(0, 0) == 1.0f && m.At(1, 1) == 1.0f && m.At(2, 2) == 1.0f && m.At(0, 1) == 0.0f && m.At(1, 0) == 0.0f &&
           m.At(0, 2) == 0.0f && m.At(1, 2) == 0.0f;
}

void LerpColorBytes(uint32_t a, uint32_t b, uint32_t& out, float t)
{
    uint32_t result = 0;
    // Each byte is blended by itself so that no channel carries into its neighbour: 0xFF000000 to
    // 0xFFFFFFFF at t = 0.5 gives 0xFF7F7F7F.
    for (int shift = 0; shift < 32; shift += 8)
        result |= uint32_t(LerpByte(a, b, shift, t)) << shift;
    out = result;
}

void LerpVertex(const RenderVertex& a, const RenderVertex& b, RenderVertex& out, float t)
{
    out.x = a.x + (b.x - a.x) * t;
    out.y = a.y + (b.y - a.y) * t;
    // Clipping is a 2-D matter, so z is not blended but set to 0, as WriteQuad does.
    out.z = 0.0f;
    out.u = a.u + (b.u - a.u) * t;
    out.v = a.v + (b.v - a.v) * t;
    LerpColorBytes(a.colour, b.colour, out.colour, t);
    // Blended directly instead of being converted again from the new plain colour; working byte by
    // byte, it does not depend on the order of the channels.
    LerpColorBytes(a.deviceColour, b.deviceColour, out.deviceColour, t);
}

// Does nothing when there is no renderer. The shared pointer keeps the renderer alive for the
// length of the call only, and UnlockRenderer looks it up afresh, so the renderer must not be
// exchanged between the two.
void LockRenderer()
{
    if (std::shared_ptr<Renderer> renderer = System::GetRenderer())
        renderer->Lock();
}

void UnlockRenderer()
{
    if (std::shared_ptr<Renderer> renderer = System::GetRenderer())
        renderer->Unlock();
}

} // namespace Nimbo
