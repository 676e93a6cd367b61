#pragma once

#include "engine/core/Matrix3x3.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/NimboVector2.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector3f.h"

#include <cstdint>
#include <memory>

struct ImageDrawParams;

namespace Nimbo {

class Combiner;
class Image;
class ImageTexture;
class Material;
class OsData;
struct ImageQuad;
struct LineVertex;
struct TransformedImageQuad;

// Values every back end accepts; each indexes the back end's table of device constants.
enum BlendFactor
{
    BlendZero,
    BlendOne,
    BlendSrcColor,
    BlendInvSrcColor,
    BlendSrcAlpha,
    BlendInvSrcAlpha,
    BlendDestAlpha,
    BlendInvDestAlpha,
    BlendDestColor,
    BlendInvDestColor,
    BlendFactorColor,
    BlendInvFactorColor,
    BlendFactorCount
};
enum AlphaCompare
{
    CompareNever,
    CompareLess,
    CompareEqual,
    CompareLessEqual,
    CompareGreater,
    CompareNotEqual,
    CompareGreaterEqual,
    CompareAlways,
    AlphaCompareCount
};
enum TextureFilter
{
    FilterNone, // sampled as point
    FilterPoint,
    FilterLinear,
    TextureFilterCount
};
enum TextureAddress
{
    AddressWrap,
    AddressClamp,
    TextureAddressCount
};
enum FillMode
{
    FillPoint,
    FillWireframe,
    FillSolid,
    FillModeCount
};
enum StageOperation
{
    OpModulate,
    OpAdd,
    OpSubtract,
    OpVertexColour,
    OpTexture,
    StageOperationCount
};
enum BackendKind
{
    BackendNull = -1,
    BackendDirect3D = 0,
    BackendOpenGl = 1
};

// Back ends look values up in tables, so a value outside its enumeration is refused before any lookup.
inline bool IsInTable(int value, int count)
{
    return value >= 0 && value < count;
}

// The abstract renderer every drawing path talks to. Colours are 0xAARRGGBB words; positions are
// virtual-screen pixels, y downwards.
class Renderer
{
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    virtual void ResetRenderStates() {}
    virtual void Hook() {}
    virtual void SetCoordOffset(float x, float y) = 0;
    virtual void SetCoordScale(float sx, float sy) = 0;
    virtual NimboVector2 GetCoordOffset() = 0;
    virtual NimboVector2 GetCoordScale() = 0;
    virtual void SetScreenRotation(int quarterTurns) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int& x, int& y, int& width, int& height) = 0;
    virtual void SetFullScreen(bool on, int width, int height) = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool GetVSync() = 0;
    virtual void SetVSync(bool on) = 0;
    virtual bool GetPixelSnap() { return false; }
    virtual void SetPixelSnap(bool) {}
    virtual void SetClipRect(float x, float y, float width, float height) = 0;
    virtual TRect GetClipRect() = 0;
    virtual void ResetClipRect() = 0;
    virtual bool BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual bool Init(OsData* data, int width, int height) = 0;
    virtual bool Shutdown() = 0;
    virtual void DrawLineList(const LineVertex* vertices, int count) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour) = 0;
    virtual void DrawLineV(NimboVector2 p1, NimboVector2 p2, uint32_t colour) = 0;
    virtual void DrawLineList3D(const LineVertex* vertices, int count) = 0;
    virtual void DrawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour) = 0;
    virtual void DrawLine3DV(Vector3f p1, Vector3f p2, uint32_t colour) = 0;
    virtual void DrawRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) = 0;
    virtual void DrawRect(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual void FillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) = 0;
    virtual void FillRect(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual void DrawImageQuadsTransformed(Image* image, const TransformedImageQuad* quads, int count) = 0;
    virtual void DrawImageQuads(Image* image, const ImageQuad* quads, int count) = 0;
    virtual void DrawImageTransformed(Image* image, const Matrix3x3& transform, uint32_t colour) = 0;
    virtual void DrawImageTransformedEx(Image* image, const Matrix3x3& transform, const ImageDrawParams* params) = 0;
    virtual void DrawImageAt(Image* image, float x, float y, uint32_t colour) = 0;
    virtual void DrawImageAtEx(Image* image, float x, float y, const ImageDrawParams* params) = 0;
    virtual void DrawMaterialTransformed(Material* material, const Matrix3x3& transform, uint32_t colour) = 0;
    virtual void DrawMaterialAt(Material* material, float x, float y, uint32_t colour) = 0;
    // The target image, or none for the window.
    virtual bool SetRenderTarget(Image* target) = 0;
    virtual void DrawDebugGrid() = 0;
    virtual uint32_t GetClearColor() = 0;
    virtual void SetClearColor(uint32_t colour) = 0;
    virtual void ClearColorBuffer() = 0;
    virtual void ClearDepthBuffer() = 0;
    virtual void SetBlendColor(uint32_t colour) = 0;
    virtual uint32_t GetBlendColor() = 0;
    virtual void SetAlphaFunc(int compare) = 0;
    virtual void SetAlphaRef(int reference) = 0;
    virtual uint8_t GetAlphaRef() = 0;
    virtual void EnableLighting(bool on) = 0;
    virtual void EnableBlending(bool on) = 0;
    virtual void EnableAlphaTest(bool on) = 0;
    virtual void SetBlendFunc(int source, int destination) = 0;
    virtual void GetBlendFunc(int& source, int& destination) = 0;
    virtual void SetFillMode(int mode) = 0;
    virtual bool SetTextureStage(int stage) = 0;
    virtual void SetMinFilter(int filter) = 0;
    virtual void SetMagFilter(int filter) = 0;
    virtual void SetAddressU(int address) = 0;
    virtual void SetAddressV(int address) = 0;
    virtual void SetColorOp(int operation) = 0;
    virtual void SetAlphaOp(int operation) = 0;
    virtual void SetForceLinearFilter(bool on) = 0;
    virtual void SetTexture(Material* material) = 0;
    virtual void ClearTexturesFrom(int stage) = 0;
    virtual void PopWorldMatrix() = 0;
    virtual void PushWorldMatrix() = 0;
    virtual Matrix4x4 GetViewMatrix() = 0;
    virtual Matrix4x4 GetProjectionMatrix() = 0;
    virtual Matrix4x4 GetWorldMatrix() = 0;
    virtual void SetViewMatrix(const Matrix4x4& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4& matrix) = 0;
    virtual void SetWorldMatrix(const Matrix4x4& matrix) = 0;
    virtual std::shared_ptr<Image> CreateImage() = 0;
    virtual std::shared_ptr<Combiner> CreateCombiner() = 0;
    virtual std::shared_ptr<ImageTexture> CreateTexture() = 0;
    // A new image that counts as uploaded and stays hidden.
    virtual std::shared_ptr<Image> CreateImageFlagged();
    virtual int GetBackendKind() = 0;
    virtual int GetFillMode() = 0;
    virtual int GetMaxTextureSize() = 0;
    virtual int GetFrameTextureBytes() = 0;
    virtual int GetFrameAtlasCount() = 0;
    virtual void ResetFrameStats() = 0;
    virtual bool SupportsNonPowerOfTwo() = 0;
    virtual bool SupportsRenderTargets() = 0;
    // Nothing drawn reaches a picture or a screen, and no one watches the calls: drawing may leave out the draws
    // and state changes themselves and keep only what it works out for the game (animation cels and their ends).
    virtual bool DrawsNothing() const { return false; }
    // The back end takes its pictures with red and blue exchanged (LoadImageBits's swapRedBlue): pictures
    // decoded ahead for it are read in that order, so that its loads need not turn them.
    virtual bool TakesPicturesRedFirst() const { return false; }
    virtual void ResetDevice() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // Still frames. KeepNextFrame asks that the next frame presented to the window be kept as well, so that
    // PresentKeptFrame can show it again without drawing anything. PresentKeptFrame is false when nothing is
    // kept: a window frame has begun since, the window changed, or the back end cannot keep frames; the caller
    // then draws the frame as usual.
    virtual void KeepNextFrame() {}
    virtual bool PresentKeptFrame() { return false; }

    // Called once after Init, before the window is first shown: the renderer may get its first frame's drawing
    // ready while the caller waits for the display. Until the renderer's next call, its context may be in use on
    // another thread and none current on the caller's.
    virtual void PrepareFirstFrame() {}
};

// Counts every change of texture contents in the process: uploads, frames drawn into render targets, textures
// released or rebuilt. Two frames made of the same renderer calls while the count stands still show the same
// pixels.
uint64_t TextureContentGeneration();
void NoteTextureContentChange();

// Counts a change as it starts and again as it ends, for changes made in several steps or on another thread.
class TextureContentChange
{
public:
    TextureContentChange() { NoteTextureContentChange(); }
    ~TextureContentChange() { NoteTextureContentChange(); }
    TextureContentChange(const TextureContentChange&) = delete;
    TextureContentChange& operator=(const TextureContentChange&) = delete;
};

} // namespace Nimbo
