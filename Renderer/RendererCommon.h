#pragma once

#include "Renderer/RenderVertex.h"
#include "Renderer/Renderer.h"
#include "engine/core/Quad.h"
#include "engine/core/Vector2f.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Nimbo {

// A clipping edge through p0 and p1; the signed distance n . q + c is positive on the inner side.
struct ClipLine
{
    ClipLine(const Vector2f& from, const Vector2f& to);
    float Distance(const Vector2f& q) const { return normal.Dot(q) + c; }

    Vector2f p0, p1, d, normal;
    float c = 0.0f;
};

// How a back end takes the compact quad batch: each position becomes position * scale + offset, and colours are
// turned into red-first bytes when deviceColours is set (else they stay 0xAARRGGBB words).
struct QuadPlacement
{
    float scaleX = 1.0f, scaleY = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
    bool deviceColours = false;
};

// Quads in the compact batch, four vertices each (top left, top right, bottom right, bottom left), drawn as
// indexed triangles with the shared index list: 0-1-3 and 1-2-3 per quad, the triangles of the six-vertex quad.
// Every vertex lies at depth 0: the writers fill positions in x and y only.
struct QuadBatch
{
    const QuadVertex* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int quads = 0;
    // Every vertex carries one colour, colour (as written into the vertices), so a device may set it once.
    bool oneColour = false;
    uint32_t colour = 0;
};

// What the device back ends share: every drawing operation that reduces to other renderer operations, the
// vertex buffers, software clipping against the clip rectangle, projection presets and frame statistics.
class RendererCommon : public Renderer
{
public:
    static constexpr int kBatchCapacity = 1152;
    // Quads per compact batch (16-bit indices would reach 16384): few enough that a batch's vertices, and the
    // driver's work on them, stay in the processor's cache from their writing to their drawing.
    static constexpr int kQuadBatchCapacity = 2048;
    static constexpr int kLineScratch = 512;

    RendererCommon();
    ~RendererCommon() override;

    void GetViewport(int& x, int& y, int& width, int& height) override;
    void SetClipRect(float x, float y, float width, float height) override;
    TRect GetClipRect() override { return m_clipRect; }
    void ResetClipRect() override;
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour) override;
    void DrawLineV(NimboVector2 p1, NimboVector2 p2, uint32_t colour) override;
    void DrawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour) override;
    void DrawLine3DV(Vector3f p1, Vector3f p2, uint32_t colour) override;
    void DrawRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override;
    void DrawRect(float x, float y, float width, float height, uint32_t colour) override;
    void FillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override;
    void FillRect(float x, float y, float width, float height, uint32_t colour) override;
    void DrawImageQuadsTransformed(Image* image, const TransformedImageQuad* quads, int count) override;
    void DrawImageQuads(Image* image, const ImageQuad* quads, int count) override;
    void DrawImageTransformed(Image* image, const Matrix3x3& transform, uint32_t colour) override;
    void DrawImageTransformedEx(Image* image, const Matrix3x3& transform, const ImageDrawParams* params) override;
    void DrawImageAt(Image* image, float x, float y, uint32_t colour) override;
    void DrawImageAtEx(Image* image, float x, float y, const ImageDrawParams* params) override;
    void DrawMaterialTransformed(Material* material, const Matrix3x3& transform, uint32_t colour) override;
    void DrawMaterialAt(Material* material, float x, float y, uint32_t colour) override;
    void DrawDebugGrid() override;
    void SetProjectionMatrix(const Matrix4x4& matrix) override;
    int GetFrameTextureBytes() override { return m_frameTextureBytes; }
    int GetFrameAtlasCount() override { return m_frameAtlasCount; }
    void ResetFrameStats() override;
    void ResetDevice() override {}

    virtual void PrepareDraw() {}
    virtual void AddQuad(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual void AddQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) = 0;
    virtual void AddImageQuad(Image* image, float x, float y, float width, float height, uint32_t colour,
                              const Quad& corners) = 0;
    virtual void AddImageQuadTransformed(Image* image, const Matrix3x3& transform, float width, float height,
                                         uint32_t colour, const Quad& corners) = 0;
    // Quad lists: compact indexed batches through DrawQuadBatch, or, while clipping, six-vertex quads through the
    // clipping path in batches of the triangle buffer.
    virtual void AddImageQuadsTransformed(const Quad& corners, const TransformedImageQuad* quads, int count);
    virtual void AddImageQuads(const Quad& corners, const ImageQuad* quads, int count);
    virtual void AddMaterialQuad(float x, float y, float width, float height, uint32_t colour, const Quad& corners,
                                 int stageCount) = 0;
    virtual void AddMaterialQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour,
                                            const Quad& corners, int stageCount) = 0;

    void UseOrthoProjection();
    void UsePerspectiveProjection();
    void ReapplyProjection();
    bool BuildOrthoProjection(int width, int height);
    bool BuildPerspectiveProjection(float fieldOfView, int width, int height);
    static void MapSourceRect(const Quad& corners, float x, float y, float w, float h, Quad& out);
    // The quad writer of the six-vertex path: triangles top left, top right, bottom left and top right, bottom
    // right, bottom left; both colour words are filled.
    static void WriteQuad(RenderVertex* destination, float x, float y, float width, float height, uint32_t colour,
                          const Quad& corners);
    // The same quad centred on the origin and transformed.
    static void WriteQuadTransformed(RenderVertex* destination, const Matrix3x3& transform, float width, float height,
                                     uint32_t colour, const Quad& corners);
    // Clips a triangle list against the clip rectangle into out; false when nothing had to be cut.
    bool ClipPolygon(const RenderVertex* vertices, int triangleCount, std::vector<RenderVertex>& out);

    bool IsClipping() const { return m_clipping; }
    bool IsInFrame() const { return m_inFrame; }
    int GetFrameCounter() const { return m_frameCounter; }
    int GetProjectionPreset() const { return m_projectionPreset; }
    const Matrix4x4& GetOrthoProjection() const { return m_ortho; }
    // Counts a texture the first time it is bound in a frame; lastFrame is the texture's own memory of that.
    void CountTextureUse(int& lastFrame, int byteSize, bool shared);
    // The same for the texture an image draws from, by the one rule every back end follows: the texture counts as
    // an atlas texture when the image is placed in an atlas.
    void CountImageTextureUse(const Image& image, int& lastFrame, int byteSize);

protected:
    // The back end's placement of compact quads, its drawing of a compact batch and its triangle submission.
    virtual QuadPlacement GetQuadPlacement() { return {}; }
    virtual void DrawQuadBatch(const QuadBatch&) {}
    virtual void SubmitTriangles(RenderVertex*, int) {}

    // Writes count quads into the compact batch and draws it whenever it fills and after the last quad; nothing
    // for no quads. place(vertices, quad) fills the positions of a quad; the texture coordinates are the quad's
    // texture rectangle mapped into corners, the colours are the quads' own.
    template <class QuadRecord, class Place>
    void RunQuadBatches(const Quad& corners, const QuadRecord* quads, int count, bool deviceColours, Place place);

    // The clipping path of the quad lists: each quad's texture rectangle mapped into the image's corners, its six
    // vertices written by write(destination, quad, mapped corners), submitted in batches of the triangle buffer.
    template <class QuadRecord, class Write>
    void RunClippedQuads(const Quad& corners, const QuadRecord* quads, int count, Write write)
    {
        RunQuadList(
            count,
            [&](RenderVertex* d, int i) {
                const QuadRecord& q = quads[i];
                Quad mapped;
                MapSourceRect(corners, q.u, q.v, q.uWidth, q.vHeight, mapped);
                write(d, q, mapped);
            },
            [&](RenderVertex* v, int n) { SubmitTriangles(v, n); });
    }

    // The common submission rule around a back end's own draw, called as draw(vertices, count, clipped).
    template <class Draw> void SubmitClipped(RenderVertex* vertices, int count, Draw draw)
    {
        if (!m_clipping) {
            draw(vertices, count, false);
            return;
        }
        if (count % 3 != 0)
            return;
        const bool clipped = ClipPolygon(vertices, count / 3, m_clipOutput);
        if (!m_clipOutput.empty())
            draw(m_clipOutput.data(), int(m_clipOutput.size()), clipped);
    }

    // The quad-list rule: quads written into the batch buffer and submitted whenever it fills.
    template <class Write, class Submit> void RunQuadList(int count, Write write, Submit submit)
    {
        int mark = 6;
        bool submitted = false;
        for (int i = 0; i < count; ++i) {
            write(&m_batch[mark - 6], i);
            mark += 6;
            if (mark >= m_batchCapacity) {
                submit(m_batch.data(), mark - 6);
                submitted = true;
                mark = 6;
            }
        }
        if (mark > 6 || !submitted)
            submit(m_batch.data(), mark - 6);
    }

    // The application's size, which a clip rectangle covering everything matches; the target size without one.
    void GetApplicationSize(int& width, int& height);

    Matrix4x4 m_ortho;
    Matrix4x4 m_perspective;
    Matrix4x4 m_projection;
    int m_projectionPreset = 0;
    bool m_clipping = false;
    bool m_inFrame = false;
    TRect m_clipRect;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_viewportX = 0;
    int m_viewportY = 0;
    int m_batchCapacity = kBatchCapacity;
    int m_frameTextureBytes = 0;
    int m_frameAtlasCount = 0;
    int m_frameCounter = 0;
    Quad m_defaultCorners;
    RenderVertex m_scratchQuad[6];
    LineVertex m_lineScratch[kLineScratch];
    std::vector<RenderVertex> m_batch;
    std::vector<QuadVertex> m_quadBatch;
    std::vector<uint16_t> m_quadIndices;
    // What the compact batch's first quads still hold from the batches before: one set of texture coordinates
    // (u and v of the four corners) in the first m_quadBatchTexelQuads quads, one colour in the first
    // m_quadBatchColourQuads. A batch whose quads all share them does not write them again.
    float m_quadBatchTexels[8] = {};
    int m_quadBatchTexelQuads = 0;
    uint32_t m_quadBatchColour = 0;
    int m_quadBatchColourQuads = 0;

private:
    void PrepareImageDraw(Image* image, bool blend);
    void PrepareFill();
    // Binds the material for a draw; false for none.
    bool PrepareMaterialDraw(Material* material);
    // Width, height, colour, corners and blending of an image draw with parameters.
    struct ResolvedDraw
    {
        float width = 0.0f, height = 0.0f;
        uint32_t colour = 0xFFFFFFFFu;
        Quad corners;
        bool blend = true;
    };
    // Resolves the parameters and prepares the draw; false for no image or a hidden one, which draw nothing.
    bool PrepareImageDrawEx(Image* image, const ImageDrawParams* params, ResolvedDraw& out);

    std::vector<uint8_t> m_classes;
    std::vector<RenderVertex> m_clipWork;
    std::vector<RenderVertex> m_clipEmit;
    std::vector<RenderVertex> m_clipOutput;
};

// Holds a renderer's lock for the life of a scope; nothing without a renderer.
class ScopedRendererLock
{
public:
    explicit ScopedRendererLock(std::shared_ptr<Renderer> renderer) : m_renderer(std::move(renderer))
    {
        if (m_renderer)
            m_renderer->Lock();
    }
    ~ScopedRendererLock()
    {
        if (m_renderer)
            m_renderer->Unlock();
    }
    ScopedRendererLock(const ScopedRendererLock&) = delete;
    ScopedRendererLock& operator=(const ScopedRendererLock&) = delete;

private:
    std::shared_ptr<Renderer> m_renderer;
};

bool MakeOrthoMatrix(Matrix4x4& out, float width, float height, float nearZ, float farZ);
bool MakePerspectiveMatrix(Matrix4x4& out, float fieldOfView, float aspect, float nearZ, float farZ);
void MakeLookAtMatrix(Matrix4x4& out, const Vector3f& eye, const Vector3f& target, const Vector3f& up);
bool IsTranslationOnly(const Matrix3x3& m);
void LerpColorBytes(uint32_t a, uint32_t b, uint32_t& out, float t);
void LerpVertex(const RenderVertex& a, const RenderVertex& b, RenderVertex& out, float t);
void LockRenderer();
void UnlockRenderer();

} // namespace Nimbo
