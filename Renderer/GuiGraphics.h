#pragma once

#include "Renderer/Graphics.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Matrix3x3.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

// One recorded primitive with the drawing state it was recorded under.
struct GuiDrawCommand
{
    enum Kind
    {
        ImageAt = 0,
        ImageTransformed = 1,
        FillRectTransformed = 2,
        Rect = 3,
        Line = 4,
        ImageQuads = 5,
        String = 6
    };

    GraphicsState state;
    int kind = ImageAt;
    // Kept alive until the replay: whoever recorded the draw may drop the image before then.
    std::shared_ptr<Image> image;
    ImageDrawParams params;
    Matrix3x3 matrix;
    uint32_t colour = 0;
    std::vector<TransformedImageQuad> quads;
    int quadCount = 0; // for text: the justification
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    std::unique_ptr<Matrix3> textTransform;
    std::wstring text;
};

// The one context that records user-interface drawing during the frame and replays it, in order and each
// primitive under its own state, when the frame asks for it.
class GuiGraphics : public Graphics
{
public:
    GuiGraphics() = default;

    void DrawString(const std::wstring& text, float x, float y, int justification,
                    const Matrix3* transform = nullptr) override;
    void SubmitImageTransformed(const std::shared_ptr<Image>& image, const Matrix3x3& transform,
                                const ImageDrawParams& params) override;
    void SubmitImageAt(const std::shared_ptr<Image>& image, float x, float y, const ImageDrawParams& params) override;
    void SubmitFillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour) override;
    void SubmitRect(float x, float y, float width, float height, uint32_t colour) override;
    void SubmitLine(float x1, float y1, float x2, float y2, uint32_t colour) override;
    void SubmitImageQuadsTransformed(const std::shared_ptr<Image>& image, const TransformedImageQuad* quads,
                                     int count) override;
    void SubmitImageQuads(const std::shared_ptr<Image>& image, const ImageQuad* quads, int count) override;
    bool IsImmediate() const override { return m_immediate; }

    // Draws every recorded command through the renderer, then forgets them.
    void Replay();
    void ClearCommands() { m_commands.clear(); }
    const std::list<GuiDrawCommand>& Commands() const { return m_commands; }

private:
    GuiDrawCommand& AppendCommand(int kind);
    void ReplayCommand(GuiDrawCommand& command);

    std::list<GuiDrawCommand> m_commands;
    bool m_immediate = false;
    bool m_replaying = false;
};

// The program's one recording context, created on first use; each call continues from the given context's state.
GuiGraphics* GetGuiGraphics(const Graphics& from);

} // namespace Nimbo
