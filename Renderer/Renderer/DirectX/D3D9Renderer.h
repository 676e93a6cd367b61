#pragma once

#include "Renderer/RendererChoice.h"
#include "Renderer/RendererCommon.h"
#include "engine/core/Lock.h"
#include "platform/Direct3D9.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Nimbo {

class D3D9Texture;

// The default back end: draws through a Direct3D 9 device, keeps a cache of every device state so that repeated
// settings cost nothing, and survives the loss of the device by resetting it and remaking its render targets.
class D3D9Renderer : public RendererCommon
{
public:
    static constexpr int kStages = 8;
    static constexpr int kWorldStackDepth = 64;
    static constexpr unsigned kTriangleFormat = 0x142; // position, diffuse, one texture-coordinate pair
    static constexpr unsigned kLineFormat = 0x42;      // position, diffuse
    static constexpr int kTranslationCount = 35;

    D3D9Renderer();
    ~D3D9Renderer() override;

    void ResetRenderStates() override;
    void SetCoordOffset(float, float) override {}
    void SetCoordScale(float sx, float sy) override { m_coordScale = NimboVector2(sx, sy); }
    NimboVector2 GetCoordOffset() override { return NimboVector2(0.0f, 0.0f); }
    NimboVector2 GetCoordScale() override { return m_coordScale; }
    void SetScreenRotation(int) override {}
    void SetViewport(int x, int y, int width, int height) override;
    void SetFullScreen(bool on, int width, int height) override;
    bool IsFullScreen() override { return !m_present.Windowed; }
    bool GetVSync() override { return m_vsync; }
    void SetVSync(bool on) override;
    bool BeginFrame() override;
    bool EndFrame() override;
    void KeepNextFrame() override { m_keepNext = true; }
    // Tells the device how the first frame's last draw will look, so that it gets ready for it.
    void PrepareFirstFrame() override;
    bool PresentKeptFrame() override;
    bool Init(OsData* data, int width, int height) override;
    bool Shutdown() override;
    void DrawLineList(const LineVertex* vertices, int count) override;
    void DrawLineList3D(const LineVertex* vertices, int count) override;
    bool SetRenderTarget(Image* target) override;
    uint32_t GetClearColor() override { return m_clearColour; }
    void SetClearColor(uint32_t colour) override { m_clearColour = colour; }
    void ClearColorBuffer() override;
    void ClearDepthBuffer() override;
    void SetBlendColor(uint32_t colour) override;
    uint32_t GetBlendColor() override { return m_blendColour; }
    void SetAlphaFunc(int compare) override;
    void SetAlphaRef(int reference) override;
    uint8_t GetAlphaRef() override { return m_alphaRef; }
    void EnableLighting(bool on) override;
    void EnableBlending(bool on) override;
    void EnableAlphaTest(bool on) override;
    void SetBlendFunc(int source, int destination) override;
    void GetBlendFunc(int& source, int& destination) override;
    void SetFillMode(int mode) override;
    bool SetTextureStage(int stage) override;
    void SetMinFilter(int filter) override;
    void SetMagFilter(int filter) override;
    void SetAddressU(int address) override;
    void SetAddressV(int address) override;
    void SetColorOp(int operation) override;
    void SetAlphaOp(int operation) override;
    void SetForceLinearFilter(bool) override {}
    void SetTexture(Material* material) override;
    void ClearTexturesFrom(int stage) override;
    void PopWorldMatrix() override;
    void PushWorldMatrix() override;
    Matrix4x4 GetViewMatrix() override { return m_view; }
    Matrix4x4 GetProjectionMatrix() override { return m_projection; }
    Matrix4x4 GetWorldMatrix() override { return m_worldStack[m_worldIndex]; }
    void SetViewMatrix(const Matrix4x4& matrix) override;
    void SetProjectionMatrix(const Matrix4x4& matrix) override;
    void SetWorldMatrix(const Matrix4x4& matrix) override;
    std::shared_ptr<Image> CreateImage() override;
    std::shared_ptr<Combiner> CreateCombiner() override;
    std::shared_ptr<ImageTexture> CreateTexture() override;
    int GetBackendKind() override { return BackendDirect3D; }
    int GetFillMode() override { return m_fillMode; }
    int GetMaxTextureSize() override;
    bool SupportsNonPowerOfTwo() override;
    bool SupportsRenderTargets() override { return true; }
    void ResetDevice() override;
    void Lock() override { EnterLock(&m_lock); }
    void Unlock() override { LeaveLock(&m_lock); }

    void PrepareDraw() override;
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

    virtual void SetDeviceTexture(Platform::IDirect3DTexture9* texture);
    virtual void SetTexCoordIndex(int index);

    // The list of render-target textures that are released before and remade after a device reset.
    void RegisterResettable(const std::weak_ptr<D3D9Texture>& texture);
    void UnregisterResettable(const std::weak_ptr<D3D9Texture>& texture);

    Platform::IDirect3DDevice9* GetDevice() const { return m_device.get(); }
    bool IsDeviceLost() const { return m_deviceLost; }
    int GetCurrentStage() const { return m_currentStage; }
    int GetWorldStackIndex() const { return m_worldIndex; }
    const Platform::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_present; }
    // Engine value to device value by column of the translation table.
    unsigned TranslateOp(int op) const { return m_translation[op]; }

protected:
    // Makes the Direct3D object and the device from the loaded library with the present parameters as set.
    virtual bool OpenDevice(Platform::D3DLibrary* library, std::uint32_t window);
    // What a full-screen reset that failed tries next.
    virtual Platform::D3DPRESENT_PARAMETERS WindowedRetryParameters() const;
    // Whether a state reset sends every stage with its arguments and texture, or the first stage's filters,
    // addressing and operations only.
    virtual bool ResendsEveryStage() const { return false; }
    Platform::D3DPRESENT_PARAMETERS& PresentParameters() { return m_present; }
    void SetDeviceObjects(std::shared_ptr<Platform::IDirect3D9> direct3D,
                          std::shared_ptr<Platform::IDirect3DDevice9> device)
    {
        m_direct3D = std::move(direct3D);
        m_device = std::move(device);
    }
    void SetVSyncFlag(bool on) { m_vsync = on; }
    void ResetWithParameters();
    bool Usable() const { return m_device && !m_deviceLost; }

private:
    struct StageCache
    {
        int minFilter = 1, magFilter = 1, texCoordIndex = 0, colourOp = 0, alphaOp = 0;
        Platform::IDirect3DTexture9* texture = nullptr;
        int addressU = 1, addressV = 1;
    };

    void ResetStateCache();
    QuadPlacement GetQuadPlacement() override;
    void DrawQuadBatch(const QuadBatch& batch) override;
    void SubmitTriangles(RenderVertex* vertices, int count) override;
    void DrawTriangles(RenderVertex* vertices, int count);
    void SetStageSampler(unsigned state, int value, int StageCache::*field, int tableBase, int count);
    void SetStageOperation(unsigned state, int value, int StageCache::*field);
    void SendWorld();
    void SendProjection();
    void ApplyViewport(int width, int height);
    NimboVector2 m_coordScale{1.0f, 1.0f};
    std::shared_ptr<Platform::IDirect3D9> m_direct3D;
    std::shared_ptr<Platform::IDirect3DDevice9> m_device;
    Image* m_renderTarget = nullptr;
    bool m_vsync = false;
    bool m_statesDirty = false;
    int16_t m_worldIndex = 0;
    uint32_t m_clearColour = 0xFF000000u;
    Matrix4x4 m_view;
    Matrix4x4 m_worldStack[kWorldStackDepth];
    StageCache m_stages[kStages];
    const Platform::D3DMATERIAL9* m_material = nullptr;
    int m_srcBlend = 4, m_destBlend = 5;
    int m_fillMode = 2;
    bool m_blending = true, m_lighting = false, m_alphaTest = false;
    bool m_deviceLost = false;
    // The next presented frame is to be kept; the last presented frame is kept and nothing was drawn since.
    bool m_keepNext = false;
    bool m_frameKept = false;
    uint8_t m_currentStage = 0;
    uint32_t m_blendColour = 0;
    unsigned m_vertexFormat = kTriangleFormat;
    uint8_t m_alphaRef = 0;
    int m_alphaFunc = 7;
    unsigned m_translation[kTranslationCount] = {};
    Platform::D3DPRESENT_PARAMETERS m_present;
    Platform::D3DCAPS9 m_caps;
    std::vector<std::weak_ptr<D3D9Texture>> m_resetList;
    CriticalSection m_lock;
    int m_viewportWidth = 0, m_viewportHeight = 0;
    std::vector<LineVertex> m_scaledLines;
};

// Makes the default renderer choice and "-dx9" find this back end.
void RegisterD3D9RendererBackend();
// Registers a Direct3D back end with the renderer choice: how its layer loads and frees, and how it is made.
void RegisterD3DRendererBackend(RendererApi api, Platform::D3DLibrary* (*load)(), int (*free)(Platform::D3DLibrary*),
                                std::shared_ptr<Renderer> (*create)());

} // namespace Nimbo
