#pragma once

#include "Renderer/RendererCommon.h"
#include "engine/core/Lock.h"

#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class GlFramebuffer;
class GlImage;
class GlTexture;

// Device constants by the renderer's enumeration values; the core fills what every OpenGL flavour shares.
struct GlEnumTable
{
    unsigned blend[12] = {};
    unsigned colourOp[5] = {};
    unsigned alphaOp[5] = {};
    unsigned address[2] = {};
    unsigned filter[3] = {};
    unsigned compare[8] = {};
    unsigned fill[3] = {};
    unsigned framebuffer[8] = {};
    unsigned combineSources[4] = {};
};

// Texture stages, sampler values and the frame-buffer calls as the texture and frame-buffer code reach them.
constexpr int kMaxTextureStages = 8;

// True when glGetError reports no error; an error is logged by name.
bool GlCheckError();

// The whole renderer on fixed-function OpenGL 1.x with client vertex arrays. Subclasses supply the platform
// calls (extension entry points, context, present) and complete the enumeration table.
class GlRenderer : public RendererCommon
{
public:
    GlRenderer();
    ~GlRenderer() override;

    void ResetRenderStates() override;
    void SetCoordOffset(float x, float y) override { m_coordOffset = NimboVector2(x, y); }
    void SetCoordScale(float sx, float sy) override;
    NimboVector2 GetCoordOffset() override { return m_coordOffset; }
    NimboVector2 GetCoordScale() override { return m_coordScale; }
    void SetScreenRotation(int quarterTurns) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetFullScreen(bool on, int width, int height) override;
    bool IsFullScreen() override { return m_fullScreen; }
    bool GetVSync() override { return m_vsync; }
    void SetVSync(bool on) override;
    bool GetPixelSnap() override { return m_pixelSnap; }
    void SetPixelSnap(bool on) override { m_pixelSnap = on; }
    bool Shutdown() override;
    void DrawLineList(const LineVertex* vertices, int count) override;
    void DrawLineList3D(const LineVertex* vertices, int count) override;
    bool SetRenderTarget(Image* target) override;
    uint32_t GetClearColor() override;
    void SetClearColor(uint32_t colour) override;
    void ClearColorBuffer() override;
    void ClearDepthBuffer() override;
    void SetBlendColor(uint32_t colour) override;
    uint32_t GetBlendColor() override;
    void SetAlphaFunc(int compare) override;
    void SetAlphaRef(int reference) override;
    uint8_t GetAlphaRef() override { return m_alphaRef; }
    void EnableLighting(bool) override {}
    void EnableBlending(bool on) override;
    void EnableAlphaTest(bool on) override;
    void SetBlendFunc(int source, int destination) override;
    void GetBlendFunc(int& source, int& destination) override;
    void SetFillMode(int mode) override;
    int GetFillMode() override;
    bool SetTextureStage(int stage) override;
    void SetMinFilter(int filter) override;
    void SetMagFilter(int filter) override;
    void SetAddressU(int address) override;
    void SetAddressV(int address) override;
    void SetColorOp(int operation) override;
    void SetAlphaOp(int operation) override;
    void SetForceLinearFilter(bool on) override { m_forceLinear = on; }
    void SetTexture(Material* material) override;
    void ClearTexturesFrom(int stage) override;
    void PopWorldMatrix() override {}
    void PushWorldMatrix() override {}
    Matrix4x4 GetViewMatrix() override { return m_view; }
    Matrix4x4 GetProjectionMatrix() override { return m_glProjection; }
    Matrix4x4 GetWorldMatrix() override { return m_world; }
    void SetViewMatrix(const Matrix4x4& matrix) override;
    void SetProjectionMatrix(const Matrix4x4& matrix) override;
    void SetWorldMatrix(const Matrix4x4& matrix) override;
    std::shared_ptr<Image> CreateImage() override;
    std::shared_ptr<Combiner> CreateCombiner() override;
    std::shared_ptr<ImageTexture> CreateTexture() override;
    int GetBackendKind() override { return BackendOpenGl; }
    int GetMaxTextureSize() override { return m_maxTextureSize; }
    bool SupportsNonPowerOfTwo() override { return m_nonPowerOfTwo; }
    bool SupportsRenderTargets() override { return m_framebufferObjects; }
    // Textures take their pixels as bytes red, green, blue, alpha: the pictures are loaded in that order.
    static constexpr bool kPicturesRedFirst = true;
    bool TakesPicturesRedFirst() const override { return kPicturesRedFirst; }
    void Lock() override { EnterLock(&m_lock); }
    void Unlock() override { LeaveLock(&m_lock); }

    void AddQuad(float x, float y, float width, float height, uint32_t colour) override;
    void AddQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override;
    void AddImageQuad(Image* image, float x, float y, float width, float height, uint32_t colour,
                      const Quad& corners) override;
    void AddImageQuadTransformed(Image* image, const Matrix3x3& transform, float width, float height, uint32_t colour,
                                 const Quad& corners) override;
    void AddImageQuadsTransformed(const Quad& corners, const TransformedImageQuad* quads, int count) override;
    void AddImageQuads(const Quad& corners, const ImageQuad* quads, int count) override;
    void AddMaterialQuad(float x, float y, float width, float height, uint32_t colour, const Quad& corners,
                         int stageCount) override;
    void AddMaterialQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour,
                                    const Quad& corners, int stageCount) override;

    // Operations of the OpenGL flavour, supplied by the subclasses.
    virtual void ScheduleUpload(const std::shared_ptr<GlTexture>& texture);
    virtual void DeleteTexture(GlTexture& texture);
    virtual void CancelUpload(const GlTexture* texture);
    // A render-target texture of that size made ahead (cleared to transparent black, drawn into by no one), handed
    // over once; none when the renderer has none of that size.
    virtual std::shared_ptr<GlTexture> TakePreparedTarget(int /*width*/, int /*height*/) { return nullptr; }
    // Fills the texture's corner of that size with the colour (0xAARRGGBB) without drawing; false when the
    // driver cannot.
    virtual bool ClearTextureCorner(unsigned /*texture*/, int /*width*/, int /*height*/, uint32_t /*colour*/)
    {
        return false;
    }
    // True while scheduled textures wait for their frame's upload.
    bool HasPendingUploads();
    virtual int QueryTextureUnits() = 0;
    virtual void ApplyBlendColor(float red, float green, float blue, float alpha) = 0;
    virtual void CompressedTexImage2D(unsigned target, int level, unsigned format, int width, int height, int border,
                                      int size, const void* data) = 0;
    virtual void ActivateTextureUnit(unsigned unit) = 0;
    virtual void ClientActiveTexture(unsigned unit) = 0;
    virtual void GenFramebuffers(int count, unsigned* names) = 0;
    virtual void GenRenderbuffers(int count, unsigned* names) = 0;
    virtual void DeleteFramebuffers(int count, const unsigned* names) = 0;
    virtual void DeleteRenderbuffers(int count, const unsigned* names) = 0;
    virtual void GetCompressedTexImage(unsigned target, int level, void* destination) = 0;
    virtual bool SetSwapInterval(int interval) = 0;
    virtual int GetSwapInterval() = 0;
    virtual bool HasCurrentContext() = 0;
    virtual int QueryUnpackAlignment();
    virtual void BindRenderbuffer(unsigned target, unsigned name) = 0;
    virtual void RenderbufferStorage(unsigned target, unsigned format, int width, int height) = 0;
    virtual unsigned CheckFramebufferStatus(unsigned target) = 0;
    virtual void BindFramebuffer(unsigned target, unsigned name) = 0;
    virtual void FramebufferTexture2D(unsigned target, unsigned attachment, unsigned textureTarget, unsigned texture,
                                      int level) = 0;
    virtual void FramebufferRenderbuffer(unsigned target, unsigned attachment, unsigned renderbufferTarget,
                                         unsigned renderbuffer) = 0;
    virtual void Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) = 0;

    // The frame-buffer calls by table index, as the frame-buffer code uses them.
    void FbBindRenderbuffer(int target, unsigned name);
    void FbRenderbufferStorage(int target, int format, int width, int height);
    // 0 complete, 1 unsupported, 2 anything else.
    int FbCheckStatus(int target);
    void FbBindFramebuffer(int target, unsigned name);
    void FbAttachTexture(int target, int attachment, unsigned textureTarget, unsigned texture, int level);
    void FbAttachRenderbuffer(int target, int attachment, int renderbufferTarget, unsigned renderbuffer);

    // Binds a texture (or none) on the current stage; false on an OpenGL error.
    bool BindTextureObject(const std::shared_ptr<GlTexture>& texture);
    bool SetTextureFilters(GlTexture& texture, int minFilter, int magFilter);
    bool SetTextureWrap(GlTexture& texture, int addressU, int addressV);
    // Deletes the textures released since and uploads those waiting; with ahead false only the deletions are
    // made, and waiting textures are uploaded when first drawn or at a later call.
    void ProcessDeferredTextures(bool ahead = true);
    bool HasExtension(const std::string& name) const;
    int GetTextureStageCount() const { return m_stageCount; }
    int GetCurrentStage() const { return m_currentStage; }
    bool SupportsPvrtc() const { return m_pvrtc; }
    const std::shared_ptr<GlFramebuffer>& GetFramebuffer() const { return m_framebuffer; }
    const std::shared_ptr<GlTexture>& GetFallbackTexture() const { return m_fallback; }
    // Forgets what the cache believes of a stage's operations, after code that set the environment directly.
    void InvalidateStageOps(int stage);
    CriticalSection* GetLock() { return &m_lock; }
    // The window's viewport, which a frame into a render target leaves for the target's size.
    void RestoreWindowViewport();
    // Clears the whole of the bound frame buffer to the colour given; the clear colour in force stays.
    void ClearBoundTarget(float red, float green, float blue, float alpha);

protected:
    struct Stage
    {
        int minApplied = 1, magApplied = 1, addressUApplied = 1, addressVApplied = 1;
        unsigned name = 0;
        std::shared_ptr<GlTexture> texture;
        int colourOp = 2, alphaOp = 2;
        const void* texCoords = nullptr;
        int texCoordStride = 0;
        bool texCoordArray = false;
        int minRequested = 1, magRequested = 1, addressURequested = 1, addressVRequested = 1;
    };

    bool InitGL();
    void ReadExtensions();
    void UpdateModelView();
    void PrepareSnap(Image* image, float x, float y, float width, float height);
    void PrepareSnapTransformed(Image* image, const Matrix3x3& transform, float width, float height);
    QuadPlacement GetQuadPlacement() override;
    void DrawQuadBatch(const QuadBatch& batch) override;
    void SubmitTriangles(RenderVertex* vertices, int count) override;
    void DrawTriangles(RenderVertex* vertices, int count);
    void DrawMaterialQuad(int stageCount);
    void SetTexCoordArray(const void* pointer, int stride, int stage);
    void EnableClientArrays(bool texCoords, bool colours, bool vertices);
    void SetColourPointer(const void* pointer, int stride);
    void SetVertexPointer(const void* pointer, int stride, int components);
    void ApplySamplerState();
    void RequestSampler(int Stage::*field, int value, int count);
    bool BindTextureName(unsigned name);
    void ApplyStageOp(bool alpha, int operation);
    std::shared_ptr<GlTexture> TextureForMaterial(Material* material);
    // Positions scaled to device pixels in a copy; the caller's vertices stay as they are.
    const LineVertex* ScaledLines(const LineVertex* vertices, int count);

    int m_stageCount = 1;
    bool m_nonPowerOfTwo = false;
    bool m_pvrtc = false;
    bool m_framebufferObjects = false;
    bool m_scaleNotOne = false;
    bool m_pixelSnap = false;
    Vector2f m_snapPosition;
    float m_snapWidth = 0.0f;
    float m_snapHeight = 0.0f;
    bool m_snapPending = true;
    std::shared_ptr<GlFramebuffer> m_framebuffer;
    std::shared_ptr<GlImage> m_renderTarget;
    float m_fieldOfView = 45.0f;
    NimboVector2 m_coordScale{1.0f, 1.0f};
    NimboVector2 m_coordOffset{1.0f, 1.0f};
    int m_unpackAlignment = 4;
    int m_maxTextureSize = 1024;
    std::vector<std::string> m_extensions;
    float m_clearColour[4] = {1.0f, 0.0f, 0.0f, 0.0f}; // alpha, red, green, blue
    float m_blendColourF[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_blendColour = 0;
    Stage m_stages[kMaxTextureStages];
    int m_blendSource = 4, m_blendDestination = 5;
    int m_defaultBlendSource = 4, m_defaultBlendDestination = 5;
    int m_alphaCompare = 7;
    uint8_t m_alphaRef = 0;
    bool m_blending = false, m_vertexArray = false, m_colourArray = false, m_texCoordArray = false, m_alphaTest = false,
         m_vsync = false, m_fullScreen = false;
    const void* m_colourPointer = nullptr;
    int m_colourStride = 0;
    // The current colour as a one-colour quad batch last set it; a draw from a colour array leaves it undefined.
    bool m_currentColourKnown = false;
    uint32_t m_currentColour = 0;
    const void* m_vertexPointer = nullptr;
    int m_vertexStride = 0, m_vertexComponents = 0;
    uint8_t m_currentStage = 0;
    GlEnumTable m_enums;
    bool m_forceLinear = false;
    Matrix4x4 m_glProjection, m_world, m_view, m_modelView, m_screenRotation;
    const Matrix4x4* m_rotationInForce;
    int m_rotation = 0;
    std::vector<std::weak_ptr<GlTexture>> m_uploads;
    std::vector<unsigned> m_deletions;
    CriticalSection m_lock;
    std::shared_ptr<GlTexture> m_fallback;
    std::vector<LineVertex> m_scaledLines;
    Matrix4x4 m_identity;
};

} // namespace Nimbo
