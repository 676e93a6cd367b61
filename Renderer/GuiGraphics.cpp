/*
 * Stores drawing calls as a list of commands, each with a copy of the drawing state in force at
 * that moment, and later sends the list through the base class to the renderer. Outside a replay a
 * primitive appends a command; during one the same method forwards to Graphics. Replay raises two
 * flags for this: one steers the primitives, the other tells the inherited state setters that they
 * may touch the renderer. There is a single shared instance, whose state is overwritten whenever
 * it is fetched, while its list grows until it is replayed or cleared.
 */
#include "Renderer/GuiGraphics.h"

#include "Renderer/Renderer.h"

#include <algorithm>

namespace Nimbo {
namespace {

// The four numbers and the colour that outlines and lines keep.
void KeepBox(GuiDrawCommand& command, float x, float y, float width, float height, uint32_t colour)
{
    command.x = x;
    command.y = y;
    command.width = width;
    command.height = height;
    command.colour = colour;
}

} // namespace

// Assigning through GraphicsState copies the state alone: the commands recorded so far, the saved
// states and the flags stay as they were. Callers share one object, so a second call changes the
// state that a holder of the earlier pointer sees, and nobody may delete it.
GuiGraphics* GetGuiGraphics(const Graphics& from)
{
    static GuiGraphics instance;
    static_cast<GraphicsState&>(instance) = from;
    return &instance;
}

// Callers fill in what their kind needs after this returns; the other fields keep their defaults.
// A std::list does not move its elements, so the reference stays good when more commands are
// added.
GuiDrawCommand& GuiGraphics::AppendCommand(int kind)
{
    m_commands.emplace_back();
    GuiDrawCommand& command = m_commands.back();
    // Copies only the GraphicsState part of this context, so later colour, clip or translation
    // changes do not reach the command.
    command.state = *this;
    command.kind = kind;
    return command;
}

void GuiGraphics::DrawString(const std::wstring& text, float x, float y, int justification, const Matrix3* transform)
{
    if (m_replaying) {
        Graphics::DrawString(text, x, y, justification, transform);
        return;
    }
    // Checked before appending, so that text does not pile up in the list when nothing will be
    // drawn.
    if (DrawsNothing())
        return;
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::String);
    command.text = text;
    command.x = x;
    command.y = y;
    command.quadCount = justification;
    // Copied because the caller's matrix need only live for this call; a null one stays null and
    // is passed on as null at replay.
    if (transform)
        command.textTransform = std::make_unique<Matrix3>(*transform);
}

void GuiGraphics::SubmitImageTransformed(const std::shared_ptr<Image>& image, const Matrix3x3& transform,
                                         const ImageDrawParams& params)
{
    if (m_replaying) {
        Graphics::SubmitImageTransformed(image, transform, params);
        return;
    }
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::ImageTransformed);
    command.image = image;
    command.matrix = transform;
    command.params = params;
}

void GuiGraphics::SubmitImageAt(const std::shared_ptr<Image>& image, float x, float y, const ImageDrawParams& params)
{
    if (m_replaying) {
        Graphics::SubmitImageAt(image, x, y, params);
        return;
    }
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::ImageAt);
    command.image = image;
    command.x = x;
    command.y = y;
    command.params = params;
}

void GuiGraphics::SubmitFillRectTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    if (m_replaying) {
        Graphics::SubmitFillRectTransformed(transform, width, height, colour);
        return;
    }
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::FillRectTransformed);
    command.matrix = transform;
    command.width = width;
    command.height = height;
    command.colour = colour;
}

void GuiGraphics::SubmitRect(float x, float y, float width, float height, uint32_t colour)
{
    if (m_replaying) {
        Graphics::SubmitRect(x, y, width, height, colour);
        return;
    }
    KeepBox(AppendCommand(GuiDrawCommand::Rect), x, y, width, height, colour);
}

void GuiGraphics::SubmitLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (m_replaying) {
        Graphics::SubmitLine(x1, y1, x2, y2, colour);
        return;
    }
    // The end point rides in the size fields.
    KeepBox(AppendCommand(GuiDrawCommand::Line), x1, y1, x2, y2, colour);
}

void GuiGraphics::SubmitImageQuadsTransformed(const std::shared_ptr<Image>& image, const TransformedImageQuad* quads,
                                              int count)
{
    if (m_replaying) {
        Graphics::SubmitImageQuadsTransformed(image, quads, count);
        return;
    }
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::ImageQuads);
    command.image = image;
    // A null pointer or a count below one leaves the command without quads, and the replay then
    // skips it.
    if (quads && count > 0)
        command.quads.assign(quads, quads + count);
    command.quadCount = int(command.quads.size());
}

void GuiGraphics::SubmitImageQuads(const std::shared_ptr<Image>& image, const ImageQuad* quads, int count)
{
    if (m_replaying) {
        Graphics::SubmitImageQuads(image, quads, count);
        return;
    }
    GuiDrawCommand& command = AppendCommand(GuiDrawCommand::ImageQuads);
    command.image = image;
    for (int i = 0; quads && i < count; ++i) {
        const ImageQuad& quad = quads[i];
        TransformedImageQuad placed;
        // Plain quads are kept as transformed ones, so both share one command kind. The
        // translation goes to the quad's centre, not its corner: x 10, y 4, width 20 and height 8
        // give (20, 8).
        placed.transform = Matrix3x3::MakeTranslation(quad.x + quad.width / 2.0f, quad.y + quad.height / 2.0f);
        placed.width = quad.width;
        placed.height = quad.height;
        placed.u = quad.u;
        placed.v = quad.v;
        placed.uWidth = quad.uWidth;
        placed.vHeight = quad.vHeight;
        placed.colour = quad.colour;
        command.quads.push_back(placed);
    }
    command.quadCount = int(command.quads.size());
}

void GuiGraphics::ReplayCommand(GuiDrawCommand& command)
{
    GraphicsState::operator=(command.state);
    if (Renderer* renderer = CurrentRenderer())
        renderer->SetBlendFunc(blendSource, blendDestination);
    // These setters are given the values the state already holds. They are called to hand them to
    // the renderer, which may still have those of the previous command.
    SetClipRect(GetClipRect());
    SetLinearFilter(linearFilter);
    SetWrapMode(wrapMode);

    // Naming Graphics:: skips this class's overrides, so a recorded primitive goes straight to the
    // base.
    switch (command.kind) {
    case GuiDrawCommand::ImageAt:
        Graphics::SubmitImageAt(command.image, command.x, command.y, command.params);
        break;
    case GuiDrawCommand::ImageTransformed:
        Graphics::SubmitImageTransformed(command.image, command.matrix, command.params);
        break;
    case GuiDrawCommand::FillRectTransformed:
        Graphics::SubmitFillRectTransformed(command.matrix, command.width, command.height, command.colour);
        break;
    case GuiDrawCommand::Rect:
        Graphics::SubmitRect(command.x, command.y, command.width, command.height, command.colour);
        break;
    case GuiDrawCommand::Line:
        Graphics::SubmitLine(command.x, command.y, command.width, command.height, command.colour);
        break;
    case GuiDrawCommand::ImageQuads: {
        // The smaller of the two counts keeps the draw within the stored quads.
        const int count = std::min<int>(command.quadCount, int(command.quads.size()));
        if (count >= 1)
            Graphics::SubmitImageQuadsTransformed(command.image, command.quads.data(), count);
        break;
    }
    case GuiDrawCommand::String:
        if (!command.text.empty())
            Graphics::DrawString(command.text, command.x, command.y, command.quadCount, command.textTransform.get());
        break;
    default:
        break;
    }
}

void GuiGraphics::Replay()
{
    m_immediate = m_replaying = true;
    // Each command overwrites the context's own state, so it is saved here and put back after the
    // last one.
    PushState();
    // Taken out first: a callee that draws now goes straight through, and nothing it does can touch the list
    // being walked.
    std::list<GuiDrawCommand> commands;
    commands.swap(m_commands);
    for (GuiDrawCommand& command : commands)
        ReplayCommand(command);
    // Must come before the flags drop: PopState re-applies the restored state to the renderer only
    // while the context is immediate.
    PopState();
    commands.clear();
    m_replaying = m_immediate = false;
}

} // namespace Nimbo
