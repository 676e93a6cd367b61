/*
 * Sorts the renderer's calls by how they treat the sum: state changes go through State, pixel work
 * through Draw or its array versions, and queries, creation and locking go straight to the target
 * unsummed. Tag and arguments are mixed before the mode decides whether the target is called, so
 * one sequence of calls gives one fingerprint in any mode. Calls that cannot be summed raise a
 * flag instead, so Fingerprint() is to be read together with Unsure(), after the last call.
 */
#pragma once
// A renderer that stands in front of another and sums up every call made through it (state, draws and the
// pictures drawn, as they are at the call) into one 64-bit fingerprint. Passing, it hands every call on; probing,
// it hands on state changes and queries but drops what would touch pixels; summing, it hands on only queries, so
// the renderer's state stays as it was. The application probes a frame to learn whether it would draw exactly
// what the last drawn frame drew.

#include "Renderer/Renderer.h"

#include <cstddef>

namespace Nimbo {

class FingerprintRenderer : public Renderer
{
public:
    enum Mode
    {
        // The one mode for which Passing() is true, and so the only one in which draws reach the
        // target.
        Pass,
        // State still reaches the target, so a query made later in the frame answers as it would
        // in a drawn one.
        Probe,
        // State calls are summed but not made; those that return a bool answer true, as if they
        // had worked.
        Sum
    };

    // The target is held by reference and must outlive this object. The mode is fixed here for
    // good, since no method changes it.
    FingerprintRenderer(Renderer& target, Mode mode) : m_target(target), m_mode(mode) {}

    // The sum so far, not a finished value: each later state change or draw moves it. Compare two
    // only after both sequences have ended.
    uint64_t Fingerprint() const { return m_hash; }
    // Something was asked that a fingerprint cannot stand for (a frame begun or ended, a render target changed,
    // the device reset or the window resized): the frame must be drawn.
    bool Unsure() const { return m_unsure; }

    // A new state call follows this pattern, with __LINE__ as its tag. Keep each such override on
    // a line of its own, since two on one line would share a tag. The name must not be overloaded
    // in Renderer, or the type of the member pointer cannot be deduced.
    void ResetRenderStates() override { State(__LINE__, &Renderer::ResetRenderStates); }
    void Hook() override { State(__LINE__, &Renderer::Hook); }
    void SetCoordOffset(float x, float y) override { State(__LINE__, &Renderer::SetCoordOffset, x, y); }
    void SetCoordScale(float sx, float sy) override { State(__LINE__, &Renderer::SetCoordScale, sx, sy); }
    // Queries are answered by the target in every mode and leave the sum alone: asking more or
    // less often does not change the fingerprint.
    NimboVector2 GetCoordOffset() override { return m_target.GetCoordOffset(); }
    NimboVector2 GetCoordScale() override { return m_target.GetCoordScale(); }
    void SetScreenRotation(int quarterTurns) override { State(__LINE__, &Renderer::SetScreenRotation, quarterTurns); }
    void SetViewport(int x, int y, int width, int height) override
    {
        // The four integers are mixed one by one in this order, so swapping width and height gives
        // another fingerprint.
        State(__LINE__, &Renderer::SetViewport, x, y, width, height);
    }
    // The target writes its answer straight into the caller's variables.
    void GetViewport(int& x, int& y, int& width, int& height) override { m_target.GetViewport(x, y, width, height); }
    void SetFullScreen(bool on, int width, int height) override;
    bool IsFullScreen() override { return m_target.IsFullScreen(); }
    bool GetVSync() override { return m_target.GetVSync(); }
    void SetVSync(bool on) override { State(__LINE__, &Renderer::SetVSync, on); }
    bool GetPixelSnap() override { return m_target.GetPixelSnap(); }
    void SetPixelSnap(bool on) override { State(__LINE__, &Renderer::SetPixelSnap, on); }
    void SetClipRect(float x, float y, float width, float height) override
    {
        State(__LINE__, &Renderer::SetClipRect, x, y, width, height);
    }
    TRect GetClipRect() override { return m_target.GetClipRect(); }
    void ResetClipRect() override { State(__LINE__, &Renderer::ResetClipRect); }
    // Not passing, this returns false without starting anything, so a caller that draws only after
    // a true answer would sum nothing.
    bool BeginFrame() override;
    bool EndFrame() override;
    bool Init(OsData* data, int width, int height) override;
    bool Shutdown() override;
    // Written out in the source file because Draw would see only a pointer and a count; the
    // vertices themselves have to be summed.
    void DrawLineList(const LineVertex* vertices, int count) override;
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawLine, x1, y1, x2, y2, colour);
    }
    void DrawLineV(NimboVector2 p1, NimboVector2 p2, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawLineV, p1, p2, colour);
    }
    void DrawLineList3D(const LineVertex* vertices, int count) override;
    void DrawLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawLine3D, x1, y1, z1, x2, y2, z2, colour);
    }
    void DrawLine3DV(Vector3f p1, Vector3f p2, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawLine3DV, p1, p2, colour);
    }
    // The matrix is summed by its elements, so equal transforms held in different objects give the
    // same fingerprint.
    void DrawRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawRectTransformed, transform, width, height, colour);
    }
    void DrawRect(float x, float y, float width, float height, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawRect, x, y, width, height, colour);
    }
    void FillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::FillRectTransformed, transform, width, height, colour);
    }
    void FillRect(float x, float y, float width, float height, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::FillRect, x, y, width, height, colour);
    }
    void DrawImageQuadsTransformed(Image* image, const TransformedImageQuad* quads, int count) override;
    void DrawImageQuads(Image* image, const ImageQuad* quads, int count) override;
    // The picture is summed by what it holds at this moment. If its texture or atlas place changes
    // between two frames, the fingerprints differ though the call looks the same.
    void DrawImageTransformed(Image* image, const Matrix3x3& transform, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawImageTransformed, image, transform, colour);
    }
    // The parameters are summed by content and not by address, so a caller may build them anew on
    // the stack for each draw.
    void DrawImageTransformedEx(Image* image, const Matrix3x3& transform, const ImageDrawParams* params) override
    {
        Draw(__LINE__, &Renderer::DrawImageTransformedEx, image, transform, params);
    }
    void DrawImageAt(Image* image, float x, float y, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawImageAt, image, x, y, colour);
    }
    void DrawImageAtEx(Image* image, float x, float y, const ImageDrawParams* params) override
    {
        Draw(__LINE__, &Renderer::DrawImageAtEx, image, x, y, params);
    }
    void DrawMaterialTransformed(Material* material, const Matrix3x3& transform, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawMaterialTransformed, material, transform, colour);
    }
    void DrawMaterialAt(Material* material, float x, float y, uint32_t colour) override
    {
        Draw(__LINE__, &Renderer::DrawMaterialAt, material, x, y, colour);
    }
    // Outside Sum the target really changes, even when probing, so a caller that probes has to set
    // it back itself.
    bool SetRenderTarget(Image* target) override;
    void DrawDebugGrid() override { Draw(__LINE__, &Renderer::DrawDebugGrid); }
    uint32_t GetClearColor() override { return m_target.GetClearColor(); }
    void SetClearColor(uint32_t colour) override { State(__LINE__, &Renderer::SetClearColor, colour); }
    // Clearing counts as a draw because it touches pixels: probing drops it, while SetClearColor
    // above still goes through.
    void ClearColorBuffer() override { Draw(__LINE__, &Renderer::ClearColorBuffer); }
    void ClearDepthBuffer() override { Draw(__LINE__, &Renderer::ClearDepthBuffer); }
    void SetBlendColor(uint32_t colour) override { State(__LINE__, &Renderer::SetBlendColor, colour); }
    uint32_t GetBlendColor() override { return m_target.GetBlendColor(); }
    void SetAlphaFunc(int compare) override { State(__LINE__, &Renderer::SetAlphaFunc, compare); }
    void SetAlphaRef(int reference) override { State(__LINE__, &Renderer::SetAlphaRef, reference); }
    uint8_t GetAlphaRef() override { return m_target.GetAlphaRef(); }
    void EnableLighting(bool on) override { State(__LINE__, &Renderer::EnableLighting, on); }
    void EnableBlending(bool on) override { State(__LINE__, &Renderer::EnableBlending, on); }
    void EnableAlphaTest(bool on) override { State(__LINE__, &Renderer::EnableAlphaTest, on); }
    void SetBlendFunc(int source, int destination) override
    {
        State(__LINE__, &Renderer::SetBlendFunc, source, destination);
    }
    void GetBlendFunc(int& source, int& destination) override { m_target.GetBlendFunc(source, destination); }
    void SetFillMode(int mode) override { State(__LINE__, &Renderer::SetFillMode, mode); }
    // The one state call here with a result: the target's answer when it is called, true when
    // summing.
    bool SetTextureStage(int stage) override { return State(__LINE__, &Renderer::SetTextureStage, stage); }
    void SetMinFilter(int filter) override { State(__LINE__, &Renderer::SetMinFilter, filter); }
    void SetMagFilter(int filter) override { State(__LINE__, &Renderer::SetMagFilter, filter); }
    void SetAddressU(int address) override { State(__LINE__, &Renderer::SetAddressU, address); }
    void SetAddressV(int address) override { State(__LINE__, &Renderer::SetAddressV, address); }
    void SetColorOp(int operation) override { State(__LINE__, &Renderer::SetColorOp, operation); }
    void SetAlphaOp(int operation) override { State(__LINE__, &Renderer::SetAlphaOp, operation); }
    void SetForceLinearFilter(bool on) override { State(__LINE__, &Renderer::SetForceLinearFilter, on); }
    void SetTexture(Material* material) override { State(__LINE__, &Renderer::SetTexture, material); }
    void ClearTexturesFrom(int stage) override { State(__LINE__, &Renderer::ClearTexturesFrom, stage); }
    // Pushes and pops are both summed and both held back when summing, so the target's matrix
    // stack keeps its depth.
    void PopWorldMatrix() override { State(__LINE__, &Renderer::PopWorldMatrix); }
    void PushWorldMatrix() override { State(__LINE__, &Renderer::PushWorldMatrix); }
    Matrix4x4 GetViewMatrix() override { return m_target.GetViewMatrix(); }
    Matrix4x4 GetProjectionMatrix() override { return m_target.GetProjectionMatrix(); }
    Matrix4x4 GetWorldMatrix() override { return m_target.GetWorldMatrix(); }
    void SetViewMatrix(const Matrix4x4& matrix) override { State(__LINE__, &Renderer::SetViewMatrix, matrix); }
    void SetProjectionMatrix(const Matrix4x4& matrix) override
    {
        State(__LINE__, &Renderer::SetProjectionMatrix, matrix);
    }
    void SetWorldMatrix(const Matrix4x4& matrix) override { State(__LINE__, &Renderer::SetWorldMatrix, matrix); }
    // Creation works in every mode and is not summed, so code that loads a picture in the middle
    // of a frame still gets a real one.
    std::shared_ptr<Image> CreateImage() override { return m_target.CreateImage(); }
    std::shared_ptr<Combiner> CreateCombiner() override { return m_target.CreateCombiner(); }
    std::shared_ptr<ImageTexture> CreateTexture() override { return m_target.CreateTexture(); }
    std::shared_ptr<Image> CreateImageFlagged() override { return m_target.CreateImageFlagged(); }
    int GetBackendKind() override { return m_target.GetBackendKind(); }
    int GetFillMode() override { return m_target.GetFillMode(); }
    int GetMaxTextureSize() override { return m_target.GetMaxTextureSize(); }
    int GetFrameTextureBytes() override { return m_target.GetFrameTextureBytes(); }
    int GetFrameAtlasCount() override { return m_target.GetFrameAtlasCount(); }
    // Reaches the target in every mode, summing included, although it changes the target's
    // counters.
    void ResetFrameStats() override { m_target.ResetFrameStats(); }
    bool SupportsNonPowerOfTwo() override { return m_target.SupportsNonPowerOfTwo(); }
    bool SupportsRenderTargets() override { return m_target.SupportsRenderTargets(); }
    bool TakesPicturesRedFirst() const override { return m_target.TakesPicturesRedFirst(); }
    void ResetDevice() override;
    // Lock and Unlock are handed on in every mode; holding back just one of them would leave the
    // pair unbalanced.
    void Lock() override { m_target.Lock(); }
    void Unlock() override { m_target.Unlock(); }
    void KeepNextFrame() override;
    bool PresentKeptFrame() override;

private:
    // Each call adds its own tag (its line here) and then its arguments.
    template <class Result, class... Params, class... Args>
    Result State(int tag, Result (Renderer::*call)(Params...), Args... args)
    {
        // The tag goes in first, so calls with equal arguments, such as SetMinFilter(1) and
        // SetMagFilter(1), still differ. Tags are line numbers, so an edit to the file can change
        // fingerprints; compare them only within one build.
        Tag(tag);
        (Arg(args), ...);
        // Result(true) is valid for void as well as bool, which lets one template serve both.
        if (m_mode == Sum)
            return Result(true);
        return (m_target.*call)(args...);
    }
    // Params and Args are deduced apart because they may differ: a matrix is const Matrix3x3& in
    // the member's signature but a plain Matrix3x3 among the arguments. It takes only void calls,
    // so a dropped draw owes its caller no answer.
    template <class... Params, class... Args> void Draw(int tag, void (Renderer::*call)(Params...), Args... args)
    {
        Tag(tag);
        (Arg(args), ...);
        if (Passing())
            (m_target.*call)(args...);
    }
    void Tag(int tag);
    void Mix(uint64_t value);
    void MixBytes(const void* data, std::size_t size);
    void Arg(float value);
    // The cast makes -1 the word 0xffffffff, without sign bits running into the upper half.
    void Arg(int value) { Mix(uint32_t(value)); }
    void Arg(uint32_t value) { Mix(value); }
    // A pointer type without an overload of its own would convert to bool and land here, summing
    // only whether it is null. Give each new pointer argument its own overload.
    void Arg(bool value) { Mix(value); }
    void Arg(NimboVector2 value);
    void Arg(Vector3f value);
    void Arg(const Matrix3x3& matrix);
    void Arg(const Matrix4x4& matrix);
    void Arg(const ImageDrawParams* params);
    // A picture as a draw would show it: its identity, texture, placement and state.
    void Arg(Material* material);
    // For an Image* this is the exact match, chosen over the Material* one, which it calls first.
    void Arg(Image* image);
    bool Passing() const { return m_mode == Pass; }

    Renderer& m_target;
    Mode m_mode;
    // Must not be zero: a zero sum mixed with a zero word stays zero, so leading zero words would
    // go unseen.
    uint64_t m_hash = 0x6a09e667f3bcc909ull;
    // Goes from false to true once and never back.
    bool m_unsure = false;
};

} // namespace Nimbo
