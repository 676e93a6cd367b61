/*
 * Implements the Renderer interface without a device: setters and draw calls drop their arguments,
 * and getters answer with constants. Because no state is kept, a value that was set cannot be read
 * back, and saving and restoring state through this class has no effect. Frame and start-up calls
 * report success, so a main loop runs on as usual. Subclasses can replace the factory methods to
 * give pictures real contents, as the memory renderer does.
 */
#pragma once

#include "Renderer/Renderer.h"

namespace Nimbo {

// Draws nothing and fails nothing, so the system runs without any 3-D interface.
class NullRenderer : public Renderer
{
public:
    void SetCoordOffset(float, float) override {}
    void SetCoordScale(float, float) override {}
    // Stays (1, 1) whatever SetCoordOffset was given.
    NimboVector2 GetCoordOffset() override { return NimboVector2(1.0f, 1.0f); }
    NimboVector2 GetCoordScale() override { return NimboVector2(1.0f, 1.0f); }
    void SetScreenRotation(int) override {}
    void SetViewport(int, int, int, int) override {}
    // Leaves the four arguments untouched, so a caller must initialise them before reading them.
    void GetViewport(int&, int&, int&, int&) override {}
    void SetFullScreen(bool, int, int) override {}
    // Remains false even after SetFullScreen(true, ...).
    bool IsFullScreen() override { return false; }
    bool GetVSync() override { return false; }
    void SetVSync(bool) override {}
    void SetClipRect(float, float, float, float) override {}
    // A default rectangle, not the one last passed to SetClipRect.
    TRect GetClipRect() override { return TRect(); }
    void ResetClipRect() override {}
    // Returning true lets callers that draw only after a successful begin go through their whole
    // frame.
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    // The arguments are not looked at, so a null OsData pointer is accepted.
    bool Init(OsData*, int, int) override { return true; }
    bool Shutdown() override { return true; }
    void DrawLineList(const LineVertex*, int) override {}
    void DrawLine(float, float, float, float, uint32_t) override {}
    void DrawLineV(NimboVector2, NimboVector2, uint32_t) override {}
    void DrawLineList3D(const LineVertex*, int) override {}
    void DrawLine3D(float, float, float, float, float, float, uint32_t) override {}
    void DrawLine3DV(Vector3f, Vector3f, uint32_t) override {}
    void DrawRectTransformed(const Matrix3x3&, float, float, uint32_t) override {}
    void DrawRect(float, float, float, float, uint32_t) override {}
    void FillRectTransformed(const Matrix3x3&, float, float, uint32_t) override {}
    void FillRect(float, float, float, float, uint32_t) override {}
    // The image and quad pointers are not followed in any of these draw calls, so null or an empty
    // list does no harm here.
    void DrawImageQuadsTransformed(Image*, const TransformedImageQuad*, int) override {}
    void DrawImageQuads(Image*, const ImageQuad*, int) override {}
    void DrawImageTransformed(Image*, const Matrix3x3&, uint32_t) override {}
    void DrawImageTransformedEx(Image*, const Matrix3x3&, const ImageDrawParams*) override {}
    void DrawImageAt(Image*, float, float, uint32_t) override {}
    void DrawImageAtEx(Image*, float, float, const ImageDrawParams*) override {}
    void DrawMaterialTransformed(Material*, const Matrix3x3&, uint32_t) override {}
    void DrawMaterialAt(Material*, float, float, uint32_t) override {}
    // Reports success although SupportsRenderTargets answers false; code that needs a real target
    // has to ask that first.
    bool SetRenderTarget(Image*) override { return true; }
    void DrawDebugGrid() override {}
    uint32_t GetClearColor() override { return 0xFFFFFFFFu; }
    void SetClearColor(uint32_t) override {}
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void SetBlendColor(uint32_t) override {}
    // All bits set, which is opaque white in either byte order of the colours.
    uint32_t GetBlendColor() override { return 0xFFFFFFFFu; }
    void SetAlphaFunc(int) override {}
    void SetAlphaRef(int) override {}
    // Stays 255 regardless of SetAlphaRef.
    uint8_t GetAlphaRef() override { return 255; }
    void EnableLighting(bool) override {}
    void EnableBlending(bool) override {}
    void EnableAlphaTest(bool) override {}
    void SetBlendFunc(int, int) override {}
    // Like GetViewport, writes nothing to its arguments.
    void GetBlendFunc(int&, int&) override {}
    void SetFillMode(int) override {}
    bool SetTextureStage(int) override { return true; }
    void SetMinFilter(int) override {}
    void SetMagFilter(int) override {}
    void SetAddressU(int) override {}
    void SetAddressV(int) override {}
    void SetColorOp(int) override {}
    void SetAlphaOp(int) override {}
    void SetForceLinearFilter(bool) override {}
    void SetTexture(Material*) override {}
    void ClearTexturesFrom(int) override {}
    // There is no matrix stack behind these two, so an unmatched push or pop goes unnoticed here.
    void PopWorldMatrix() override {}
    void PushWorldMatrix() override {}
    // The three matrix getters return a default-constructed matrix, not the one last set.
    Matrix4x4 GetViewMatrix() override { return Matrix4x4(); }
    Matrix4x4 GetProjectionMatrix() override { return Matrix4x4(); }
    Matrix4x4 GetWorldMatrix() override { return Matrix4x4(); }
    void SetViewMatrix(const Matrix4x4&) override {}
    void SetProjectionMatrix(const Matrix4x4&) override {}
    void SetWorldMatrix(const Matrix4x4&) override {}
    std::shared_ptr<Image> CreateImage() override;
    std::shared_ptr<Combiner> CreateCombiner() override;
    // No textures: uploads do nothing under the null renderer.
    std::shared_ptr<ImageTexture> CreateTexture() override { return nullptr; }
    int GetBackendKind() override { return BackendNull; }
    int GetFillMode() override { return FillSolid; }
    // A fixed limit, as there is no device to ask.
    int GetMaxTextureSize() override { return 2048; }
    int GetFrameTextureBytes() override { return 0; }
    int GetFrameAtlasCount() override { return 0; }
    void ResetFrameStats() override {}
    bool SupportsNonPowerOfTwo() override { return true; }
    bool SupportsRenderTargets() override { return false; }
    void ResetDevice() override {}
    // Takes no mutex: two threads can be between Lock and Unlock at once, so data shared between
    // them needs a lock of its own.
    void Lock() override {}
    void Unlock() override {}
};

} // namespace Nimbo
