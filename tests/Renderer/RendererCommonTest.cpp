/*
 * Tests the drawing code that back ends share by putting a recording back end beneath it. A test
 * calls a draw method, the common code clips, batches and sets state, and the overrides at the end
 * keep what arrives for comparison. Quads leave either as compact batches of four indexed vertices
 * or, while clipping is on, as plain triangles of six. The clip rectangle and the logs last from
 * one call to the next, so tests reset them between steps or start with a new renderer.
 */
#include "Renderer/RendererCommon.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/NullImage.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// A back end that records the state calls and the quads the common code hands it.
class RecordingRenderer : public RendererCommon
{
public:
    // With no application present, this size decides what a clip rectangle must cover and what
    // ResetClipRect restores.
    RecordingRenderer()
    {
        m_targetWidth = 1024;
        m_targetHeight = 768;
    }

    // The state and draw calls that tests compare, as text in order of arrival; overrides that log
    // nothing are left out of those comparisons.
    std::vector<std::string> calls;
    std::vector<int> submissions;        // vertex counts of triangle submissions
    std::vector<RenderVertex> triangles; // the last triangle submission
    std::vector<int> batches;            // quad counts of compact batches
    // One entry per batch, in step with batches: whether it was announced as having a single
    // colour.
    std::vector<bool> oneColour;
    std::vector<QuadVertex> compact;    // the last compact batch
    std::vector<QuadVertex> allCompact; // every compact batch, one after the other
    // The last batch's index list, six entries per quad, each pointing into compact.
    std::vector<uint16_t> indices;
    // What GetQuadPlacement hands to the common code; a test sets it before drawing.
    QuadPlacement placement;
    // Texture corners and size from the last AddImageQuad, so the source rectangle test can check
    // what the common code worked out.
    Quad lastCorners;
    float lastWidth = 0, lastHeight = 0;

    void SetCoordOffset(float, float) override {}
    void SetCoordScale(float, float) override {}
    NimboVector2 GetCoordOffset() override { return {}; }
    NimboVector2 GetCoordScale() override { return {1, 1}; }
    void SetScreenRotation(int) override {}
    void SetViewport(int, int, int, int) override {}
    void SetFullScreen(bool, int, int) override {}
    bool IsFullScreen() override { return false; }
    bool GetVSync() override { return false; }
    void SetVSync(bool) override {}
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    bool Init(OsData*, int, int) override { return true; }
    bool Shutdown() override { return true; }
    void DrawLineList(const LineVertex*, int n) override { calls.push_back("lines " + std::to_string(n)); }
    void DrawLineList3D(const LineVertex*, int n) override { calls.push_back("lines3d " + std::to_string(n)); }
    bool SetRenderTarget(Image*) override { return true; }
    uint32_t GetClearColor() override { return 0; }
    void SetClearColor(uint32_t) override {}
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void SetBlendColor(uint32_t) override {}
    uint32_t GetBlendColor() override { return 0; }
    void SetAlphaFunc(int) override {}
    void SetAlphaRef(int) override {}
    uint8_t GetAlphaRef() override { return 0; }
    void EnableLighting(bool) override {}
    void EnableBlending(bool on) override { calls.push_back(on ? "blend on" : "blend off"); }
    void EnableAlphaTest(bool) override {}
    void SetBlendFunc(int, int) override {}
    void GetBlendFunc(int&, int&) override {}
    void SetFillMode(int) override {}
    int GetFillMode() override { return 2; }
    bool SetTextureStage(int s) override
    {
        calls.push_back("stage " + std::to_string(s));
        return true;
    }
    void SetMinFilter(int) override {}
    void SetMagFilter(int) override {}
    void SetAddressU(int) override {}
    void SetAddressV(int) override {}
    void SetColorOp(int op) override { calls.push_back("colour op " + std::to_string(op)); }
    void SetAlphaOp(int op) override { calls.push_back("alpha op " + std::to_string(op)); }
    void SetForceLinearFilter(bool) override {}
    void SetTexture(Material* m) override { calls.push_back(m ? "texture" : "no texture"); }
    void ClearTexturesFrom(int s) override { calls.push_back("clear from " + std::to_string(s)); }
    void PopWorldMatrix() override {}
    void PushWorldMatrix() override {}
    Matrix4x4 GetViewMatrix() override { return {}; }
    // Returns the matrix held by the common code, so a test can see which projection a draw call
    // has put in place.
    Matrix4x4 GetProjectionMatrix() override { return m_projection; }
    Matrix4x4 GetWorldMatrix() override { return {}; }
    void SetViewMatrix(const Matrix4x4&) override {}
    void SetWorldMatrix(const Matrix4x4&) override {}
    std::shared_ptr<Image> CreateImage() override { return nullptr; }
    std::shared_ptr<Combiner> CreateCombiner() override { return nullptr; }
    std::shared_ptr<ImageTexture> CreateTexture() override { return nullptr; }
    int GetBackendKind() override { return 0; }
    int GetMaxTextureSize() override { return 1024; }
    bool SupportsNonPowerOfTwo() override { return true; }
    bool SupportsRenderTargets() override { return false; }
    void Lock() override {}
    void Unlock() override {}

    void AddQuad(float, float, float, float, uint32_t) override { calls.push_back("quad"); }
    void AddQuadTransformed(const Matrix3x3&, float, float, uint32_t) override { calls.push_back("quad"); }
    void AddImageQuad(Image*, float, float, float w, float h, uint32_t, const Quad& c) override
    {
        calls.push_back("image quad");
        lastCorners = c;
        lastWidth = w;
        lastHeight = h;
    }
    void AddImageQuadTransformed(Image*, const Matrix3x3&, float, float, uint32_t, const Quad&) override
    {
        calls.push_back("image quad");
    }
    // Quad lists take the common path: compact batches, or six-vertex triangles while clipping.
    QuadPlacement GetQuadPlacement() override { return placement; }
    // Copies the vertices and indices, because the pointers refer to the caller's storage, which
    // may be rewritten for the next batch. Each quad brings four vertices and six indices.
    void DrawQuadBatch(const QuadBatch& batch) override
    {
        batches.push_back(batch.quads);
        oneColour.push_back(batch.oneColour);
        compact.assign(batch.vertices, batch.vertices + size_t(batch.quads) * 4);
        allCompact.insert(allCompact.end(), compact.begin(), compact.end());
        indices.assign(batch.indices, batch.indices + size_t(batch.quads) * 6);
    }
    // A count of zero is recorded as well and leaves triangles empty.
    void SubmitTriangles(RenderVertex* v, int n) override
    {
        submissions.push_back(n);
        triangles.assign(v, v + n);
    }
    void AddMaterialQuad(float, float, float, float, uint32_t, const Quad&, int) override {}
    void AddMaterialQuadTransformed(const Matrix3x3&, float, float, uint32_t, const Quad&, int) override {}
};

// Fills both colour forms from one value, since clipping carries the two side by side and they
// must agree.
RenderVertex Vertex(float x, float y, float u = 0, float v = 0, uint32_t colour = 0xFF000000u)
{
    RenderVertex r;
    r.x = x;
    r.y = y;
    r.u = u;
    r.v = v;
    r.colour = colour;
    r.deviceColour = ToDeviceColor(colour);
    return r;
}

// Order is top left, top right, bottom left, then top right, bottom right, bottom left. Entries 1,
// 3 and 4 are therefore the right edge, which the interpolation test relies on.
std::vector<RenderVertex> QuadTriangles(float x, float y, float w, float h)
{
    return {Vertex(x, y, 0, 0),     Vertex(x + w, y, 1, 0),     Vertex(x, y + h, 0, 1),
            Vertex(x + w, y, 1, 0), Vertex(x + w, y + h, 1, 1), Vertex(x, y + h, 0, 1)};
}

// ClipPolygon takes a count of triangles, not vertices, and returns true when it cut or dropped
// something. The output is filled in either case.
TEST(RendererCommon, ClipPolygonAgainstTheClipRectangle)
{
    RecordingRenderer r;
    r.SetClipRect(100, 100, 200, 100);
    ASSERT_TRUE(r.IsClipping());
    std::vector<RenderVertex> out;

    // The quad spans y 10 to 60, wholly above the rectangle's top at 100, so nothing is left.
    auto above = QuadTriangles(120, 10, 50, 50);
    EXPECT_TRUE(r.ClipPolygon(above.data(), 2, out));
    EXPECT_TRUE(out.empty());

    auto inside = QuadTriangles(120, 120, 50, 50);
    EXPECT_FALSE(r.ClipPolygon(inside.data(), 2, out));
    ASSERT_EQ(out.size(), inside.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(out[i].x == inside[i].x && out[i].y == inside[i].y);

    // 0.005 beyond the edge counts as on it: the triangle comes back whole.
    std::vector<RenderVertex> grazing = {Vertex(99.995f, 150), Vertex(150, 120), Vertex(150, 180)};
    EXPECT_FALSE(r.ClipPolygon(grazing.data(), 1, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].x, 99.995f);
}

// A quad from x 50 to 150 is cut at x = 100, exactly halfway, so each interpolated value is easy
// to work out.
TEST(RendererCommon, ClippedEdgesInterpolatePositionTextureAndColour)
{
    RecordingRenderer r;
    r.SetClipRect(100, 0, 500, 768);
    std::vector<RenderVertex> quad = QuadTriangles(50, 10, 100, 40);
    // Colours the right edge only; the left edge stays black, giving the cut a colour gradient to
    // interpolate.
    for (int i : {1, 3, 4}) {
        quad[i].colour = 0xFFC86400u;
        quad[i].deviceColour = ToDeviceColor(0xFFC86400u);
    }
    std::vector<RenderVertex> out;
    ASSERT_TRUE(r.ClipPolygon(quad.data(), 2, out));
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.size() % 3, 0u);
    float area = 0;
    // Sums triangle areas from cross products, so the check holds however the clipper splits the
    // remaining shape into triangles.
    for (size_t t = 0; t < out.size(); t += 3) {
        const RenderVertex &a = out[t], &b = out[t + 1], &c = out[t + 2];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    EXPECT_NEAR(area, 50.0f * 40.0f, 0.01f); // the right half survives
    bool sawCut = false;
    for (const RenderVertex& v : out) {
        EXPECT_GE(v.x, 100.0f - 0.001f);
        // A vertex on the cut lies midway, so u is 0.5, red 0xC8 halves to 0x64 and green 0x64 to
        // 0x32. The device colour must match the same result with its bytes reordered.
        if (std::fabs(v.x - 100.0f) < 0.001f) {
            sawCut = true;
            EXPECT_NEAR(v.u, 0.5f, 1e-5f);
            EXPECT_EQ(v.colour, 0xFF643200u); // each byte halfway, truncated
            EXPECT_EQ(v.deviceColour, ToDeviceColor(0xFF643200u));
        }
    }
    // Without this the checks on the cut could pass by never running.
    EXPECT_TRUE(sawCut);
}

TEST(RendererCommon, ClipRectangleCoveringTheApplicationLeavesClippingOff)
{
    RecordingRenderer r; // no application: the target size counts
    struct Case
    {
        float x, y, w, h;
        bool clipping;
    } cases[] = {{0, 0, 1024, 768, false},
                 {0.9f, 0, 1024, 768, false},
                 {0, 0, 1023, 768, true},
                 {5, 0, 1024, 768, true},
                 {0, 0, 1e30f, 768, true}};
    for (const Case& c : cases) {
        r.SetClipRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.IsClipping(), c.clipping) << c.x << " " << c.w;
    }
    // Resetting restores the full target size as well as turning clipping off.
    r.ResetClipRect();
    EXPECT_FALSE(r.IsClipping());
    EXPECT_EQ(r.GetClipRect().width, 1024.0f);
}

TEST(RendererCommon, QuadListsGoOutInCompactBatchesOrThroughTheClippingPath)
{
    RecordingRenderer r;
    NullImage image;
    std::vector<ImageQuad> quads(40000);
    // Quad 7 falls in the first batch, so that batch alone loses its single-colour mark.
    quads[7].colour = 0xFF000001u;
    r.DrawImageQuads(&image, quads.data(), 40000);
    // Full batches, then the rest; only the first holds the quad of another colour.
    const int capacity = RendererCommon::kQuadBatchCapacity;
    // Expects as many full batches as fit and one with the remainder. This counts on a capacity
    // that does not divide 40000, as otherwise an empty last batch would be expected.
    std::vector<int> batches(size_t(40000 / capacity), capacity);
    batches.push_back(40000 % capacity);
    std::vector<bool> oneColour(batches.size(), true);
    oneColour[0] = false;
    EXPECT_EQ(r.batches, batches);
    EXPECT_EQ(r.oneColour, oneColour);
    EXPECT_TRUE(r.submissions.empty());
    r.batches.clear();
    r.DrawImageQuads(&image, quads.data(), 0);
    EXPECT_TRUE(r.batches.empty()) << "no quads, no batch";

    // While clipping, quads go as triangles through the clipping path, 191 quads at a time.
    r.SetClipRect(10, 10, 100, 100);
    r.DrawImageQuads(&image, quads.data(), 400);
    // 400 quads split into 191, 191 and 18, which is 1146, 1146 and 108 vertices.
    EXPECT_EQ(r.submissions, (std::vector<int>{191 * 6, 191 * 6, 18 * 6}));
    r.submissions.clear();
    r.DrawImageQuads(&image, quads.data(), 0);
    // An empty list still makes one submission of zero vertices on this path, unlike the compact
    // path, which sends nothing.
    EXPECT_EQ(r.submissions, (std::vector<int>{0}));
    EXPECT_TRUE(r.batches.empty());
}

// A compact quad, its four vertices read through the index list, is the six-vertex quad of the clipping path
// bit for bit once the back end's placement is applied: the frames stay the same whichever path draws them.
TEST(RendererCommon, CompactQuadsMatchTheSixVertexWriterExactly)
{
    // After a turn, moving across the picture no longer moves along u alone, so both writers have
    // to map texture coordinates through all the corners.
    Quad turnedCorners;
    turnedCorners.SetRect(0.25f, 0.125f, 0.5f, 0.375f);
    turnedCorners.RotateCorners();
    Matrix3x3 spin;
    spin.MakeRotation(0.7f);
    spin.Translate(301.3f, 77.9f);
    // A placement holds the scale for x and y, the offset for x and y, and whether colours go out
    // in device order. In the second case x = 10.1 becomes 10.1 * 0.75 - 0.5 = 7.075.
    const struct
    {
        const char* name;
        QuadPlacement placement;
        Quad corners;
    } cases[] = {{"OpenGL at scale 1", {1.0f, 1.0f, 0.0f, 0.0f, true}, Quad(0.0f, 0.0f, 1.0f, 1.0f)},
                 {"Direct3D at scale 0.75", {0.75f, 0.75f, -0.5f, -0.5f, false}, Quad(0.1f, 0.3f, 0.33f, 0.6f)},
                 {"turned atlas corners", {1.3f, 0.9f, -0.5f, -0.5f, true}, turnedCorners}};
    // Most of these values have no exact binary form, so a different order of arithmetic would
    // show in the last bits. The second quad is almost without width and runs past the bottom of
    // the target; the third has zero alpha and crosses the right edge.
    std::vector<ImageQuad> quads(3);
    quads[0] = {10.1f, 20.7f, 33.3f, 17.9f, 0.1f, 0.2f, 0.3f, 0.7f, 0x80C0FFEEu};
    quads[1] = {-5.5f, 700.25f, 1e-3f, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF102030u};
    quads[2] = {1023.9f, 0.3f, 64.0f, 64.0f, 0.875f, 0.125f, 0.1f, 0.9f, 0x00FFFFFFu};
    std::vector<TransformedImageQuad> turned(2);
    turned[0].transform = spin;
    turned[0].width = 40.5f;
    turned[0].height = 19.25f;
    turned[0].u = 0.2f;
    turned[0].v = 0.4f;
    turned[0].uWidth = 0.6f;
    turned[0].vHeight = 0.3f;
    turned[0].colour = 0xFFAABBCCu;
    // Shares size, texture rectangle and colour with the first and differs only in its position.
    turned[1] = turned[0];
    turned[1].transform.Translate(-100.0f, 33.0f);

    // Expands the compact batch through its indices and compares it corner by corner with the
    // six-vertex list. Triangles arrive without the placement, so it is applied to them here,
    // whereas compact vertices already contain it. Comparison is exact on purpose: a tolerance
    // would hide differences that could change which pixels are lit.
    auto check = [](const RecordingRenderer& r, const std::vector<RenderVertex>& six, int quadCount) {
        ASSERT_EQ(int(six.size()), quadCount * 6);
        ASSERT_EQ(int(r.indices.size()), quadCount * 6);
        for (int i = 0; i < quadCount * 6; ++i) {
            const RenderVertex& want = six[i];
            const QuadVertex& got = r.compact[r.indices[i]];
            // A compact vertex has room for one colour, so the placement decides which of the two
            // forms it must equal.
            const uint32_t colour = r.placement.deviceColours ? want.deviceColour : want.colour;
            EXPECT_EQ(got.x, want.x * r.placement.scaleX + r.placement.offsetX) << i;
            EXPECT_EQ(got.y, want.y * r.placement.scaleY + r.placement.offsetY) << i;
            EXPECT_EQ(got.u, want.u) << i;
            EXPECT_EQ(got.v, want.v) << i;
            EXPECT_EQ(got.z, 0.0f) << i;
            EXPECT_EQ(got.colour, colour) << i;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        r.placement = c.placement;
        // The compact list goes first; the clipped call after it reaches only SubmitTriangles, so
        // compact and indices still hold this batch when check runs.
        r.AddImageQuads(c.corners, quads.data(), int(quads.size()));
        r.SetClipRect(-1e6f, -1e6f, 2e6f, 2e6f); // clips nothing, but takes the six-vertex path
        r.AddImageQuads(c.corners, quads.data(), int(quads.size()));
        check(r, r.triangles, int(quads.size()));

        // Clipping must be off again, or the turned list would also go out as triangles and check
        // would compare it with the old batch of three upright quads.
        r.ResetClipRect();
        r.AddImageQuadsTransformed(c.corners, turned.data(), int(turned.size()));
        r.SetClipRect(-1e6f, -1e6f, 2e6f, 2e6f);
        r.AddImageQuadsTransformed(c.corners, turned.data(), int(turned.size()));
        check(r, r.triangles, int(turned.size()));
    }
}

// The compact batch keeps the texture coordinates and colour its quads share from one list to the next and
// writes only what differs: every batch must still come out as a fresh renderer writes it, whatever came before.
TEST(RendererCommon, CompactBatchesCarryNothingStaleFromTheListsBefore)
{
    const int capacity = RendererCommon::kQuadBatchCapacity;
    // Builds n quads that share a texture rectangle and colour but each have their own position,
    // the case in which the batch can keep earlier values.
    auto list = [](int n, float u, uint32_t colour) {
        std::vector<ImageQuad> quads(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            quads[size_t(i)] = {float(i) * 3.5f, 100.0f - float(i), 8.0f, 6.0f, u, 0.25f, 0.5f, 0.5f, colour};
        return quads;
    };
    // Quad 2 departs in its texture rectangle and quad 5 in its colour, so each kind of difference
    // occurs alone.
    std::vector<ImageQuad> mixed = list(7, 0.0f, 0xFF00FF00u);
    mixed[2].u = 0.125f;
    mixed[5].colour = 0x80FF0000u;
    // The odd colour is the very last quad, in the second batch, so the first batch is still of
    // one colour and the second is not.
    std::vector<ImageQuad> lateColour = list(capacity + 5, 0.0f, 0xFFFFFFFFu);
    lateColour.back().colour = 0xFF0000FFu;
    // The order matters, as each list meets what the one before left behind. After five white
    // quads and three of another colour, the six white ones need quads 0 to 2 rewritten, may find
    // 3 and 4 still right, and need quad 5 written for the first time.
    const struct
    {
        const char* name;
        std::vector<ImageQuad> quads;
    } lists[] = {{"five quads", list(5, 0.0f, 0xFFFFFFFFu)},
                 {"fewer, another rectangle and colour", list(3, 0.5f, 0xFF123456u)},
                 {"more, the first rectangle and colour again", list(6, 0.0f, 0xFFFFFFFFu)},
                 {"more still, the same", list(9, 0.0f, 0xFFFFFFFFu)},
                 {"rectangles and colours that differ", mixed},
                 {"shared ones after differing ones", list(9, 0.0f, 0xFFFFFFFFu)},
                 {"more than a batch", list(capacity + 3, 0.5f, 0xFF123456u)},
                 {"a last quad of its own colour", lateColour},
                 {"the shared colour once more", list(capacity, 0.5f, 0xFF123456u)}};
    // Corners covering part of the texture make the stored coordinates differ from the quads' own:
    // u = 0.5 becomes 0.25 + 0.5 * 0.5 = 0.5, while u = 0 becomes 0.25.
    Quad corners;
    corners.SetRect(0.25f, 0.0f, 0.5f, 1.0f);
    // Run for both colour orders, since a kept colour is stored in the form the placement asks
    // for.
    for (bool deviceColours : {false, true}) {
        // Lives through the whole sequence of lists, while each list also gets a fresh renderer
        // with no past to compare against.
        RecordingRenderer reused;
        reused.placement.deviceColours = deviceColours;
        for (const auto& l : lists) {
            SCOPED_TRACE(std::string(l.name) + (deviceColours ? ", device colours" : ""));
            RecordingRenderer fresh;
            fresh.placement.deviceColours = deviceColours;
            reused.AddImageQuads(corners, l.quads.data(), int(l.quads.size()));
            fresh.AddImageQuads(corners, l.quads.data(), int(l.quads.size()));
            // Batch and vertex counts are asserted first, because the loop indexes both renderers'
            // vertices by the same number.
            ASSERT_EQ(reused.batches, fresh.batches);
            ASSERT_EQ(reused.allCompact.size(), fresh.allCompact.size());
            for (size_t i = 0; i < fresh.allCompact.size(); ++i) {
                const QuadVertex &got = reused.allCompact[i], &want = fresh.allCompact[i];
                ASSERT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.u == want.u &&
                            got.v == want.v && got.colour == want.colour)
                    << "vertex " << i << " of " << fresh.allCompact.size();
            }
            EXPECT_EQ(reused.oneColour, fresh.oneColour);
            // Empties only the recorder's logs; whatever the common code keeps between lists
            // stays, which is the point of the test.
            reused.batches.clear();
            reused.oneColour.clear();
            reused.allCompact.clear();
        }
    }
}

// An empty log means these draws return before setting any state, not merely before drawing the
// quad. That holds for a hidden image, a null image and a null material.
TEST(RendererCommon, HiddenOrMissingImagesDrawNothing)
{
    RecordingRenderer r;
    NullImage image;
    image.SetHidden(true);
    r.DrawImageAt(&image, 0, 0, 0xFFFFFFFFu);
    r.DrawImageAt(nullptr, 0, 0, 0xFFFFFFFFu);
    r.DrawMaterialAt(nullptr, 0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(r.calls.empty());
}

// Later texture stages are cleared before stage 0 is set up, and the quad comes last, once its
// state is in place. A fill sets the operations before removing the texture, while an image draw
// sets its texture first.
TEST(RendererCommon, FillAndImageDrawsSetTheirStateInOrder)
{
    RecordingRenderer r;
    r.FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"clear from 1", "stage 0", "colour op 0", "alpha op 0", "no texture",
                                                 "blend on", "quad"}));
    r.calls.clear();
    NullImage image;
    ImageDrawParams params;
    // The flag makes the blend field count, so its false value turns blending off for this draw.
    params.flags = ImageDrawParams::Blend;
    params.blend = false;
    r.DrawImageAtEx(&image, 0, 0, &params);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"clear from 1", "stage 0", "texture", "colour op 0", "alpha op 0",
                                                 "blend off", "image quad"}));
}

// The image fills x 0.5 to 0.75 and y 0 to 0.5 of its texture. A source rectangle starting at
// pixel 32 of 64 begins halfway, at 0.5 + 0.5 * 0.25 = 0.625, and ends at the right edge, 0.75.
// Corners run top left, top right, bottom right, bottom left.
TEST(RendererCommon, SourceRectangleMapsIntoTheImageCorners)
{
    RecordingRenderer r;
    NullImage image;
    image.width = 64;
    image.height = 32;
    image.textureCorners.SetRect(0.5f, 0.0f, 0.25f, 0.5f);
    ImageDrawParams params;
    params.flags = ImageDrawParams::SourceRect;
    params.rect[0] = 32;
    params.rect[1] = 0;
    params.rect[2] = 32;
    params.rect[3] = 32;
    r.DrawImageAtEx(&image, 0, 0, &params);
    EXPECT_FLOAT_EQ(r.lastCorners.corners[0].x, 0.625f);
    EXPECT_FLOAT_EQ(r.lastCorners.corners[1].x, 0.75f);
    EXPECT_FLOAT_EQ(r.lastCorners.corners[2].y, 0.5f);
    EXPECT_FLOAT_EQ(r.lastWidth, 64.0f); // the quad keeps the image's size
    EXPECT_FLOAT_EQ(r.lastHeight, 32.0f);

    // A rotated atlas placement: the right half of the picture is the lower half of the texture rectangle.
    image.textureCorners.SetRect(0.0f, 0.0f, 0.5f, 1.0f);
    // Three turns put the picture's top edge on the right side of the rectangle, running from
    // (0.5, 0) to (0.5, 1). The top left of the right half is then the middle of that side, (0.5,
    // 0.5), and its bottom right is (0, 1).
    for (int i = 0; i < 3; ++i)
        image.textureCorners.RotateCorners();
    r.DrawImageAtEx(&image, 0, 0, &params);
    const Quad& c = r.lastCorners;
    EXPECT_FLOAT_EQ(c.corners[0].x, 0.5f);
    EXPECT_FLOAT_EQ(c.corners[0].y, 0.5f);
    EXPECT_FLOAT_EQ(c.corners[2].x, 0.0f);
    EXPECT_FLOAT_EQ(c.corners[2].y, 1.0f);
}

TEST(RendererCommon, ProjectionMatrices)
{
    Matrix4x4 m;
    // A marker value: a refused call must leave the matrix as it was.
    m.At(0, 0) = 7;
    // A width of zero is refused, as the scale is a division by it.
    EXPECT_FALSE(MakeOrthoMatrix(m, 0, 100, 0, 1));
    EXPECT_EQ(m.At(0, 0), 7.0f);
    ASSERT_TRUE(MakeOrthoMatrix(m, 200, 100, 0, 1));
    // Multiplies a row vector by the matrix, so the translation is read from row 3.
    auto apply = [&](float x, float y) {
        return Vector2f(x * m.At(0, 0) + y * m.At(1, 0) + m.At(3, 0), x * m.At(0, 1) + y * m.At(1, 1) + m.At(3, 1));
    };
    // The top left of a 200 by 100 area maps to (-1, 1) and the bottom right to (1, -1), so y
    // grows downwards on the screen.
    EXPECT_FLOAT_EQ(apply(0, 0).x, -1);
    EXPECT_FLOAT_EQ(apply(0, 0).y, 1);
    EXPECT_FLOAT_EQ(apply(200, 100).x, 1);
    EXPECT_FLOAT_EQ(apply(200, 100).y, -1);
    // A zero first argument is refused, and so is a depth range whose two ends are equal.
    EXPECT_FALSE(MakePerspectiveMatrix(m, 0, 1, 0, 1));
    EXPECT_FALSE(MakePerspectiveMatrix(m, 1, 1, 1, 1));
    EXPECT_TRUE(MakePerspectiveMatrix(m, 1, 1, 0, 1));

    RecordingRenderer r;
    ASSERT_TRUE(r.BuildOrthoProjection(200, 100));
    // Setting a matrix by hand drops the preset to 0. The next 2D draw then brings back the
    // orthographic projection of the last size built, whose first element is 2 / 200.
    r.SetProjectionMatrix(Matrix4x4());
    EXPECT_EQ(r.GetProjectionPreset(), 0);
    r.FillRect(0, 0, 1, 1, 0);
    EXPECT_EQ(r.GetProjectionPreset(), 1);
    EXPECT_FLOAT_EQ(r.GetProjectionMatrix().At(0, 0), 2.0f / 200);
}

TEST(RendererCommon, LinesAndOutlines)
{
    RecordingRenderer r;
    r.DrawLine(0, 0, 1, 1, 0);
    r.DrawRect(0, 0, 5, 5, 0);
    r.DrawDebugGrid();
    EXPECT_EQ(r.calls.front(), "lines 2");
    // The outline goes out as one call with four edges of two vertices each.
    EXPECT_EQ(r.calls[1], "lines 8");
    EXPECT_EQ(r.calls.back(), "lines3d 512");
    // Two calls for the line and the outline, twelve others between them and the grid, and the
    // grid's own single call of 512 vertices, or 256 lines.
    EXPECT_EQ(r.calls.size(), 2u + 12u + 1u);
}

// Halfway between 0 and 255 is 127.5, cut to 0x7F in each byte. Equal ends must come back
// unchanged at any factor, so truncation may not lose a step at 0.3.
TEST(RendererCommon, ColourInterpolationTruncatesEachByte)
{
    uint32_t out = 0;
    LerpColorBytes(0x00000000u, 0xFFFFFFFFu, out, 0.5f);
    EXPECT_EQ(out, 0x7F7F7F7Fu);
    LerpColorBytes(0x10203040u, 0x10203040u, out, 0.3f);
    EXPECT_EQ(out, 0x10203040u);
    // Device order swaps the red and blue bytes and leaves alpha and green in place.
    EXPECT_EQ(ToDeviceColor(0x11223344u), 0x11443322u);
}

} // namespace
