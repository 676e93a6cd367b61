#pragma once

#include "Renderer/Color.h"
#include "engine/core/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ImageDrawParams;

namespace Nimbo {

class Font;
class Image;
class Matrix3;
class Renderer;
struct ImageQuad;
struct Matrix3x3;
struct TransformedImageQuad;

// Everything a drawing context applies to what it draws.
class GraphicsState
{
public:
    // The clip rectangle covers the application's virtual screen as it is at construction.
    GraphicsState();

    void CopyFrom(const GraphicsState& other) { *this = other; }

    float translateX = 0.0f;
    float translateY = 0.0f;
    float clipX = 0.0f;
    float clipY = 0.0f;
    float clipWidth = 0.0f;
    float clipHeight = 0.0f;
    Color color;
    Font* font = nullptr;     // not owned
    int blendSource = 4;      // SrcAlpha
    int blendDestination = 5; // InvSrcAlpha
    bool reservedFlag = false;
    bool linearFilter = true;
    bool pixelSnap = false;
    bool imageBlending = true;
    int wrapMode = 1; // clamp
};

// The 2-D drawing context: applies its state and hands each primitive to the current renderer; without a
// renderer only the state changes. Subclasses may record the primitives instead, which is why each state change
// asks IsImmediate before touching the renderer.
class Graphics : public GraphicsState
{
public:
    Graphics() = default;
    // The other context's state with an empty stack of saved states.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // Justification 0 centres on x, 1 ends at x, anything else starts at x; y is the baseline.
    virtual void DrawString(const std::wstring& text, float x, float y, int justification,
                            const Matrix3* transform = nullptr);
    virtual void SubmitImageTransformed(const std::shared_ptr<Image>& image, const Matrix3x3& transform,
                                        const ImageDrawParams& params);
    virtual void SubmitImageAt(const std::shared_ptr<Image>& image, float x, float y, const ImageDrawParams& params);
    virtual void SubmitFillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour);
    virtual void SubmitRect(float x, float y, float width, float height, uint32_t colour);
    virtual void SubmitLine(float x1, float y1, float x2, float y2, uint32_t colour);
    virtual void SubmitImageQuadsTransformed(const std::shared_ptr<Image>& image, const TransformedImageQuad* quads,
                                             int count);
    virtual void SubmitImageQuads(const std::shared_ptr<Image>& image, const ImageQuad* quads, int count);
    virtual bool IsImmediate() const { return true; }
    // The renderer draws nothing (see Renderer::DrawsNothing): primitives and state changes are left out.
    static bool DrawsNothing();

    std::unique_ptr<Graphics> Clone() const;
    void PushState();
    // Restores the newest saved state and, when immediate, re-applies it to the renderer.
    void PopState();
    size_t SavedStateCount() const { return m_savedStates.size(); }

    void SetColor(const Color& colour) { color = colour; }
    const Color& GetColor() const { return color; }
    Font* GetFont() const { return font; }
    void SetFont(Font* newFont) { font = newFont; }
    void SetReservedFlag(bool on) { reservedFlag = on; }
    void SetImageBlending(bool on) { imageBlending = on; }
    void Translate(float dx, float dy);
    void SetTranslation(float x, float y);
    float GetTranslationX() const { return translateX; }
    float GetTranslationY() const { return translateY; }
    // 0 normal alpha blending, 1 additive, 0xFFssdd00 explicit source and destination factors.
    void SetDrawMode(int mode);
    void SetWrapMode(int mode);
    void SetPixelSnap(bool on);
    void SetLinearFilter(bool on);
    // Sets the clip rectangle as given, without the translation.
    void SetClipBounds(float x, float y, float width, float height);
    void SetClipRect(const TRect& rect);
    // Narrows the clip rectangle to the translated rectangle.
    void ClipRect(float x, float y, float width, float height);
    TRect GetClipRect() const { return TRect(clipX, clipY, clipWidth, clipHeight); }

    void FillRectTransformed(const Matrix3& transform, float width, float height);
    void FillRect(float x, float y, float width, float height);
    void DrawRect(float x, float y, float width, float height);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawImage(const std::shared_ptr<Image>& image, float x, float y);
    void DrawImageTransformed(const std::shared_ptr<Image>& image, const Matrix3& transform, float x, float y);
    void DrawImageTransformedSrc(const std::shared_ptr<Image>& image, const Matrix3& transform, const TRect& source,
                                 float x, float y);
    // Both move the records by the translation in place.
    void DrawImageQuads(const std::shared_ptr<Image>& image, ImageQuad* quads, int count);
    void DrawTransformedImageQuads(const std::shared_ptr<Image>& image, TransformedImageQuad* quads, int count);

protected:
    // The renderer when the context may reach it: immediate and one exists.
    Renderer* ImmediateRenderer() const;
    static Renderer* CurrentRenderer();

private:
    ImageDrawParams ImageParams() const;

    std::vector<GraphicsState> m_savedStates; // newest last
};

} // namespace Nimbo
