/*
 * Draws 2D quads, lines and multi-stage material quads with fixed-function OpenGL, and caches much
 * of the GL state so that unchanged state is not sent again. InitGL needs a current context and
 * sets up the stage count, extension list and fallback texture that drawing relies on. Single
 * quads are written to one scratch quad, clipped, scaled or snapped to pixels, and drawn from
 * client arrays. Texture uploads and deletions that have to wait go into two lists under one lock,
 * and ProcessDeferredTextures works them off.
 */
#include "Renderer/Renderer/OpenGl/GlRenderer.h"

#include "Renderer/ImageQuad.h"
#include "Renderer/ImageResInfo.h"
#include "Renderer/Renderer/OpenGl/GlCombiner.h"
#include "Renderer/Renderer/OpenGl/GlFramebuffer.h"
#include "Renderer/Renderer/OpenGl/GlImage.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"
#include "engine/core/Log.h"
#include "engine/core/MathF.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace Nimbo {
namespace {

const char* GlErrorName(GLenum error)
{
    // A code outside this list gives null, and GlCheckError then reports the failure without
    // logging a name.
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return nullptr;
    }
}

// Colour channels as floats go back to bytes rounded, so a colour reads back as it was set.
uint32_t PackChannel(float v, int shift)
{
    // The added half turns truncation into rounding: 0.5 gives 127.5 + 0.5 = 128, so with shift 24
    // the result is 0x80000000. Values outside 0 to 1 are clamped, so a channel can't spill into
    // its neighbour's bits.
    const float scaled = v * 255.0f + 0.5f;
    const uint32_t byte = scaled <= 0.0f ? 0u : (scaled >= 255.0f ? 255u : uint32_t(scaled));
    return byte << shift;
}

std::string UpperCase(std::string text)
{
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool GlCheckError()
{
    // Each glGetError call takes one recorded error and clears it. Callers that want the result of
    // one GL call therefore call glGetError first, or an older error would be blamed on it.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    if (const char* name = GlErrorName(error))
        NIMBO_LOG(LogDebug, "OpenGL error %s", name);
    return false;
}

// Fills the tables that turn the renderer's own small indices into GL values. The order of the
// entries is the contract: the setters check an index with IsInTable and then use it directly as a
// subscript. No GL call is made here, so the object can be built before there is a context.
GlRenderer::GlRenderer() : m_rotationInForce(&m_identity)
{
    const unsigned blend[12] = {GL_ZERO,
                                GL_ONE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                0,
                                0};
    std::memcpy(m_enums.blend, blend, sizeof blend);
    // The last two operations are both GL_REPLACE, which passes source 0 through. ApplyStageOp
    // tells them apart by choosing which input goes into source 0.
    const unsigned ops[5] = {GL_MODULATE, GL_ADD, GL_SUBTRACT, GL_REPLACE, GL_REPLACE};
    std::memcpy(m_enums.colourOp, ops, sizeof ops);
    std::memcpy(m_enums.alphaOp, ops, sizeof ops);
    m_enums.address[0] = GL_REPEAT;
    const unsigned filters[3] = {GL_NEAREST, GL_NEAREST, GL_LINEAR};
    std::memcpy(m_enums.filter, filters, sizeof filters);
    const unsigned compare[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    std::memcpy(m_enums.compare, compare, sizeof compare);
    // The Fb methods address this table by position: 0 and 1 are the bind targets, 2 and 3 the
    // attachments (depth, then colour), 4 and 5 the status values FbCheckStatus looks for.
    const unsigned framebuffer[7] = {GL_FRAMEBUFFER_EXT,
                                     GL_RENDERBUFFER_EXT,
                                     GL_DEPTH_ATTACHMENT_EXT,
                                     GL_COLOR_ATTACHMENT0_EXT,
                                     GL_FRAMEBUFFER_COMPLETE_EXT,
                                     GL_FRAMEBUFFER_UNSUPPORTED_EXT,
                                     unsigned(-1)};
    std::memcpy(m_enums.framebuffer, framebuffer, sizeof framebuffer);
}

GlRenderer::~GlRenderer() = default;

// Sends the cached state to GL again and forgets the cached array pointers, for use when GL may no
// longer match the caches. Textures, sampler settings and stage operations come back as they were,
// while the blend factors go back to their defaults.
void GlRenderer::ResetRenderStates()
{
    // Remembered because the loop activates one unit after another; the unit that was current is
    // activated again afterwards.
    const uint8_t current = m_currentStage;
    for (int s = 0; s < m_stageCount; ++s) {
        Stage& stage = m_stages[s];
        ActivateTextureUnit(unsigned(s));
        glGetError();
        glBindTexture(GL_TEXTURE_2D, stage.name);
        if (stage.name != 0)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        // The applied values are sent, not the requested ones, so the texture gets back the
        // settings that the stage records for it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_enums.filter[stage.minApplied]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_enums.filter[stage.magApplied]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(m_enums.address[stage.addressUApplied]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(m_enums.address[stage.addressVApplied]));
        // InvalidateStageOps leaves -1 here, which can't index the operation table, so modulate is
        // sent instead. The cached value stays as it is, and the next SetColorOp or SetAlphaOp
        // still gets through to GL.
        ApplyStageOp(false, IsInTable(stage.colourOp, StageOperationCount) ? stage.colourOp : OpModulate);
        ApplyStageOp(true, IsInTable(stage.alphaOp, StageOperationCount) ? stage.alphaOp : OpModulate);
        // With the pointer forgotten, the next SetTexCoordArray call with a real pointer can't
        // take its early return and must send it again.
        stage.texCoords = nullptr;
        stage.texCoordStride = 0;
    }
    glGetError();
    ActivateTextureUnit(current);
    m_blendSource = m_defaultBlendSource;
    m_blendDestination = m_defaultBlendDestination;
    glBlendFunc(m_enums.blend[m_blendSource], m_enums.blend[m_blendDestination]);
    if (m_blending)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // Counts down so that stage 0 is the client-active unit at the end. EnableClientArrays and
    // SetTexCoordArray rely on that, as they switch stage 0's array without selecting the unit
    // first.
    for (int s = m_stageCount - 1; s >= 0; --s) {
        ClientActiveTexture(unsigned(s));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        m_stages[s].texCoordArray = false;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    m_texCoordArray = m_colourArray = m_vertexArray = false;
    ApplyBlendColor(m_blendColourF[0], m_blendColourF[1], m_blendColourF[2], m_blendColourF[3]);
    m_colourPointer = nullptr;
    m_colourStride = 0;
    // Makes the next single-colour batch send its colour, even if it equals the last one.
    m_currentColourKnown = false;
    m_vertexPointer = nullptr;
    m_vertexStride = 0;
    m_vertexComponents = 0;
}

void GlRenderer::SetCoordScale(float sx, float sy)
{
    m_coordScale = NimboVector2(sx, sy);
    // Lets the drawing methods skip the multiplication when both factors are 1. Pixel snapping
    // also depends on this flag and does nothing at a scale of one.
    m_scaleNotOne = sx != 1.0f || sy != 1.0f;
}

// Builds the matrix that turns the picture by quarter turns; 5 turns count as 1. Turning about the
// origin moves the picture out of the target, so a translation by the target's width or height
// brings it back. The matrix reaches GL at the next UpdateModelView, and only while
// m_rotationInForce points to it.
void GlRenderer::SetScreenRotation(int quarterTurns)
{
    m_rotation = quarterTurns % 4;
    if (m_rotation < 0)
        return;
    const float w = float(m_targetWidth), h = float(m_targetHeight);
    Matrix4x4 second;
    switch (m_rotation) {
    case 0:
        m_screenRotation = Matrix4x4();
        break;
    case 1:
        Matrix4x4::MakeRotationZ(-1.5707964f).Multiply(m_screenRotation, Matrix4x4::MakeTranslation(0.0f, h, 0.0f));
        break;
    case 2: {
        Matrix4x4 scale;
        scale.MakeScale(-1.0f, -1.0f, 0.0f);
        scale.Multiply(m_screenRotation, Matrix4x4::MakeTranslation(w, h, 0.0f));
        break;
    }
    default:
        Matrix4x4::MakeRotationZ(1.5707964f).Multiply(m_screenRotation, Matrix4x4::MakeTranslation(w, 0.0f, 0.0f));
        break;
    }
}

// Stores the window's viewport and rebuilds what depends on its size. The size must be stored
// first, since SetScreenRotation reads it for its translations, and the rotation must be rebuilt
// before UpdateModelView multiplies it in.
void GlRenderer::SetViewport(int x, int y, int width, int height)
{
    m_viewportX = x;
    m_viewportY = y;
    m_targetWidth = width;
    m_targetHeight = height;
    glViewport(x, y, width, height);
    BuildOrthoProjection(width, height);
    SetScreenRotation(m_rotation);
    UpdateModelView();
    SetProjectionMatrix(m_ortho);
}

void GlRenderer::RestoreWindowViewport()
{
    // Uses the values stored by SetViewport, so the window's viewport can be put back after other
    // code has set a different one. Matrices are left alone.
    glViewport(m_viewportX, m_viewportY, m_targetWidth, m_targetHeight);
}

void GlRenderer::SetFullScreen(bool on, int, int)
{
    // Only the flag is recorded here; the size arguments are ignored.
    m_fullScreen = on;
}

void GlRenderer::SetVSync(bool on)
{
    if (on == m_vsync)
        return;
    SetSwapInterval(on ? 1 : 0);
    // The interval is read back because a driver may not honour the request. The flag therefore
    // tells what is in force, and a refused request is tried again at the next call.
    m_vsync = GetSwapInterval() != 0;
}

// Frees the GL objects that InitGL made. The fallback's GL name is deleted before its pointer is
// dropped, as DeleteTexture needs the texture to read the name from. A second call finds both
// pointers empty and does nothing.
bool GlRenderer::Shutdown()
{
    if (m_fallback)
        DeleteTexture(*m_fallback);
    m_fallback.reset();
    if (m_framebuffer)
        m_framebuffer->Release();
    m_framebuffer.reset();
    return true;
}

// Returns the caller's own vertices at a scale of one, else a scaled copy, since the input is
// const. The copy lives in m_scaledLines and is overwritten by the next scaled call, so the result
// must be drawn before then.
const LineVertex* GlRenderer::ScaledLines(const LineVertex* vertices, int count)
{
    if (!m_scaleNotOne)
        return vertices;
    m_scaledLines.assign(vertices, vertices + count);
    for (LineVertex& v : m_scaledLines) {
        v.x *= m_coordScale.x;
        v.y *= m_coordScale.y;
    }
    return m_scaledLines.data();
}

// Draws pairs of vertices as separate coloured lines in 2D. The textures are unbound first,
// because a texture left enabled would be combined with the line colours. Null vertices or a count
// of zero or less draw nothing.
void GlRenderer::DrawLineList(const LineVertex* vertices, int count)
{
    if (!vertices || count <= 0)
        return;
    m_snapPending = false;
    UseOrthoProjection();
    ClearTexturesFrom(0);
    EnableClientArrays(false, true, true);
    const LineVertex* lines = ScaledLines(vertices, count);
    SetColourPointer(&lines->deviceColour, sizeof(LineVertex));
    SetVertexPointer(&lines->x, sizeof(LineVertex), 2);
    glDrawArrays(GL_LINES, 0, count);
}

// Works like DrawLineList but passes three components per vertex through the perspective
// projection. The coordinate scale is not applied, so the caller's array is used directly.
void GlRenderer::DrawLineList3D(const LineVertex* vertices, int count)
{
    if (!vertices || count <= 0)
        return;
    UsePerspectiveProjection();
    ClearTexturesFrom(0);
    EnableClientArrays(false, true, true);
    SetColourPointer(&vertices->deviceColour, sizeof(LineVertex));
    SetVertexPointer(&vertices->x, sizeof(LineVertex), 3);
    glDrawArrays(GL_LINES, 0, count);
}

// Switches the matrices between a render target and the window (null). It is refused during a
// frame, and on a refusal the previous target stays in place. Binding the frame buffer is not done
// here.
bool GlRenderer::SetRenderTarget(Image* target)
{
    if (m_inFrame)
        return false;
    std::shared_ptr<GlImage> image;
    if (target) {
        auto* glImage = dynamic_cast<GlImage*>(target);
        // The name is 0 until a frame buffer exists, so an image loaded as a plain picture is
        // turned down here.
        if (!glImage || !glImage->GetGlTexture() || glImage->GetGlTexture()->GetFramebuffer().GetName() == 0) {
            NIMBO_LOG(LogWarning, "render target refused: the image has no frame buffer");
            return false;
        }
        // The renderer keeps a shared pointer to its target, so the image can't be destroyed while
        // it is being drawn to. Without a SetSelf call there is nothing to share, and the target
        // is refused.
        image = glImage->Self();
        if (!image)
            return false;
    }
    m_renderTarget = image;
    if (image) {
        BuildPerspectiveProjection(m_fieldOfView, image->width, image->height);
        BuildOrthoProjection(image->width, image->height);
        // The screen rotation belongs to the window. A target is drawn unrotated, or its picture
        // would be turned twice when it is later drawn to a rotated window.
        m_rotationInForce = &m_identity;
    } else {
        BuildPerspectiveProjection(m_fieldOfView, m_targetWidth, m_targetHeight);
        BuildOrthoProjection(m_targetWidth, m_targetHeight);
        m_rotationInForce = &m_screenRotation;
    }
    UpdateModelView();
    // Loading the same projection again is needed because SetProjectionMatrix flips it for a
    // render target, and whether there is one may just have changed. The copy is taken because the
    // method assigns to m_glProjection, which would otherwise also be its argument.
    const Matrix4x4 last = m_glProjection;
    SetProjectionMatrix(last);
    return true;
}

uint32_t GlRenderer::GetClearColor()
{
    // The stored order is alpha, red, green, blue, matching the bytes of the packed colour from
    // the top down.
    return PackChannel(m_clearColour[0], 24) | PackChannel(m_clearColour[1], 16) | PackChannel(m_clearColour[2], 8) |
           PackChannel(m_clearColour[3], 0);
}

void GlRenderer::SetClearColor(uint32_t colour)
{
    m_clearColour[0] = float((colour >> 24) & 0xFF) / 255.0f;
    m_clearColour[1] = float((colour >> 16) & 0xFF) / 255.0f;
    m_clearColour[2] = float((colour >> 8) & 0xFF) / 255.0f;
    m_clearColour[3] = float(colour & 0xFF) / 255.0f;
    // OpenGL takes red, green, blue, alpha, so element 0, the alpha, goes last. For 0xFF800000 the
    // call gets 128/255, 0, 0, 1.
    glClearColor(m_clearColour[1], m_clearColour[2], m_clearColour[3], m_clearColour[0]);
}

void GlRenderer::ClearColorBuffer()
{
    if (!m_renderTarget) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // A render target's clear covers its picture only, as on the Direct3D back ends: the texture's padding beyond
    // the right and bottom edges keeps the transparent black it was made with, so an edge sampled linearly into it
    // looks the same on every back end. The picture's part of the texture is filled where the driver can (a clear
    // of a part of the frame buffer is drawn, pixel by pixel, with the frame's drawing), else cleared through the
    // scissor.
    if (const std::shared_ptr<GlTexture>& texture = m_renderTarget->GetGlTexture()) {
        // The smaller of the two sizes keeps the fill inside the texture. A 100 by 60 picture in a
        // 128 by 64 texture clears 100 by 60 texels.
        const int width = std::min(m_renderTarget->width, texture->GetWidth());
        const int height = std::min(m_renderTarget->height, texture->GetHeight());
        if (ClearTextureCorner(texture->GetName(), width, height, GetClearColor()))
            return;
    }
    glEnable(GL_SCISSOR_TEST);
    // The corner at 0, 0 is the picture's own, because SetProjectionMatrix flips render targets so
    // that the picture starts at the texture's first row.
    glScissor(0, 0, m_renderTarget->width, m_renderTarget->height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::ClearBoundTarget(float red, float green, float blue, float alpha)
{
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts the renderer's own clear colour back, as ClearColorBuffer calls glClear without setting
    // one.
    glClearColor(m_clearColour[1], m_clearColour[2], m_clearColour[3], m_clearColour[0]);
}

void GlRenderer::ClearDepthBuffer()
{
    glClear(GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::SetBlendColor(uint32_t colour)
{
    if (colour == m_blendColour)
        return;
    m_blendColour = colour;
    // Unlike the clear colour, this one is stored as red, green, blue, alpha. For 0x80FF0000
    // element 0 becomes 1.0 and element 3 becomes 128/255.
    m_blendColourF[0] = float((colour >> 16) & 0xFF) / 255.0f;
    m_blendColourF[1] = float((colour >> 8) & 0xFF) / 255.0f;
    m_blendColourF[2] = float(colour & 0xFF) / 255.0f;
    m_blendColourF[3] = float((colour >> 24) & 0xFF) / 255.0f;
    ApplyBlendColor(m_blendColourF[0], m_blendColourF[1], m_blendColourF[2], m_blendColourF[3]);
}

uint32_t GlRenderer::GetBlendColor()
{
    // Puts the alpha, stored last, back into the top byte, so the value has the same layout that
    // SetBlendColor takes.
    return PackChannel(m_blendColourF[3], 24) | PackChannel(m_blendColourF[0], 16) | PackChannel(m_blendColourF[1], 8) |
           PackChannel(m_blendColourF[2], 0);
}

void GlRenderer::SetAlphaFunc(int compare)
{
    if (!IsInTable(compare, AlphaCompareCount)) {
        NIMBO_LOG(LogWarning, "alpha compare %d ignored", compare);
        return;
    }
    if (compare == m_alphaCompare)
        return;
    m_alphaCompare = compare;
    // glAlphaFunc sets the comparison and the reference together, so each of the two setters
    // passes the other's cached value along. The reference is kept as a byte and handed over as a
    // fraction: 128 becomes about 0.502.
    glAlphaFunc(m_enums.compare[compare], float(m_alphaRef) / 255.0f);
}

void GlRenderer::SetAlphaRef(int reference)
{
    // Keeps the low eight bits only, so 256 becomes 0.
    const uint8_t ref = uint8_t(reference & 0xFF);
    if (ref == m_alphaRef)
        return;
    m_alphaRef = ref;
    glAlphaFunc(m_enums.compare[m_alphaCompare], float(ref) / 255.0f);
}

void GlRenderer::EnableBlending(bool on)
{
    if (on == m_blending)
        return;
    m_blending = on;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void GlRenderer::EnableAlphaTest(bool on)
{
    if (on == m_alphaTest)
        return;
    m_alphaTest = on;
    if (on)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
}

void GlRenderer::SetBlendFunc(int source, int destination)
{
    if (!IsInTable(source, BlendFactorCount) || !IsInTable(destination, BlendFactorCount))
        return;
    // Both factors must match for the call to be skipped, since glBlendFunc sets them as a pair.
    if (source == m_blendSource && destination == m_blendDestination)
        return;
    m_blendSource = source;
    m_blendDestination = destination;
    glBlendFunc(m_enums.blend[source], m_enums.blend[destination]);
}

void GlRenderer::GetBlendFunc(int& source, int& destination)
{
    source = m_blendSource;
    destination = m_blendDestination;
}

void GlRenderer::SetFillMode(int mode)
{
    if (!IsInTable(mode, FillModeCount)) {
        NIMBO_LOG(LogWarning, "fill mode %d ignored", mode);
        return;
    }
    glPolygonMode(GL_FRONT_AND_BACK, m_enums.fill[mode]);
}

int GlRenderer::GetFillMode()
{
    // GL_POLYGON_MODE returns two values, front and back, so the query needs room for both.
    // SetFillMode sets them alike, and comparing the first is enough. A mode not found in the
    // table is reported as solid.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    for (int i = 0; i < FillModeCount; ++i)
        if (GLint(m_enums.fill[i]) == modes[0])
            return i;
    return FillSolid;
}

// Returns false for a stage the hardware setup doesn't have and leaves the current one alone. The
// texture, sampler and operation setters act on the current stage, so this has to be called before
// them.
bool GlRenderer::SetTextureStage(int stage)
{
    if (stage < 0 || stage >= m_stageCount)
        return false;
    if (stage != m_currentStage)
        ActivateTextureUnit(unsigned(stage));
    return true;
}

// Shared by the four filter and address setters; the member pointer says which request to change.
// Without a texture the value is just stored, and ApplySamplerState picks it up when SetTexture
// binds one. An index outside the table is ignored.
void GlRenderer::RequestSampler(int Stage::*field, int value, int count)
{
    if (!IsInTable(value, count))
        return;
    Stage& stage = m_stages[m_currentStage];
    stage.*field = value;
    if (stage.texture)
        ApplySamplerState();
}

void GlRenderer::SetMinFilter(int filter)
{
    RequestSampler(&Stage::minRequested, filter, TextureFilterCount);
}

void GlRenderer::SetMagFilter(int filter)
{
    RequestSampler(&Stage::magRequested, filter, TextureFilterCount);
}

void GlRenderer::SetAddressU(int address)
{
    RequestSampler(&Stage::addressURequested, address, TextureAddressCount);
}

void GlRenderer::SetAddressV(int address)
{
    RequestSampler(&Stage::addressVRequested, address, TextureAddressCount);
}

void GlRenderer::SetColorOp(int operation)
{
    // Nothing is sent when the operation is already in force. That relies on the cache, so code
    // that changes the GL texture environment itself must call InvalidateStageOps afterwards.
    if (!IsInTable(operation, StageOperationCount) || operation == m_stages[m_currentStage].colourOp)
        return;
    m_stages[m_currentStage].colourOp = operation;
    ApplyStageOp(false, operation);
}

void GlRenderer::SetAlphaOp(int operation)
{
    if (!IsInTable(operation, StageOperationCount) || operation == m_stages[m_currentStage].alphaOp)
        return;
    m_stages[m_currentStage].alphaOp = operation;
    ApplyStageOp(true, operation);
}

void GlRenderer::InvalidateStageOps(int stage)
{
    // No valid operation equals -1, so the next SetColorOp and SetAlphaOp on this stage can't be
    // skipped as unchanged.
    if (stage >= 0 && stage < kMaxTextureStages)
        m_stages[stage].colourOp = m_stages[stage].alphaOp = -1;
}

// Sets the colour or the alpha half of the current unit's combiner. The caller must pass an index
// inside the operation table, as it isn't checked again here.
void GlRenderer::ApplyStageOp(bool alpha, int operation)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Source 0 is normally the result of the stage before and source 1 the texture, so GL_SUBTRACT
    // gives previous minus texture. OpTexture swaps them: GL_REPLACE reads source 0 alone, and the
    // texture must be there to come through.
    const GLint first = operation == OpTexture ? GL_TEXTURE : GL_PREVIOUS;
    const GLint second = operation == OpTexture ? GL_PREVIOUS : GL_TEXTURE;
    if (!alpha) {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, first);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, second);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(m_enums.colourOp[operation]));
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, first);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, second);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(m_enums.alphaOp[operation]));
    }
}

// Finds the texture to draw a material with, uploading it if need be. No material means no
// texture, while a material that isn't a GlImage, has no texture or can't be uploaded gets the
// chequered fallback and so stays visible.
std::shared_ptr<GlTexture> GlRenderer::TextureForMaterial(Material* material)
{
    if (!material)
        return nullptr;
    auto* image = dynamic_cast<GlImage*>(material);
    std::shared_ptr<GlTexture> texture = image ? image->GetGlTexture() : nullptr;
    if (!texture || !texture->Upload())
        return m_fallback;
    // The image can't be null here, since a texture was found through it. Use is counted for real
    // image textures and not for the fallback.
    CountImageTextureUse(*image, texture->lastCountedFrame, texture->GetByteSize());
    return texture;
}

// Binds the material's texture to the current stage. Textures are compared by GL name, so two
// images that share one texture cause no second bind. The pending GL error is cleared before the
// bind because BindTextureName judges the bind by the error state.
void GlRenderer::SetTexture(Material* material)
{
    std::shared_ptr<GlTexture> texture = TextureForMaterial(material);
    const unsigned name = texture ? texture->GetName() : 0;
    Stage& stage = m_stages[m_currentStage];
    if (name == stage.name)
        return;
    glGetError();
    stage.texture = texture;
    BindTextureName(name);
    if (!texture)
        return;
    // Filter and wrap settings belong to the texture object in GL, not to the unit. The stage
    // therefore takes over what this texture was last given, and ApplySamplerState then sends just
    // the differences from the stage's requests.
    stage.minApplied = texture->minFilter;
    stage.magApplied = texture->magFilter;
    stage.addressUApplied = texture->addressU;
    stage.addressVApplied = texture->addressV;
    ApplySamplerState();
}

bool GlRenderer::BindTextureName(unsigned name)
{
    glBindTexture(GL_TEXTURE_2D, name);
    // The cached name changes only after a successful bind, so after an error it still names the
    // texture that is bound.
    if (!GlCheckError())
        return false;
    m_stages[m_currentStage].name = name;
    if (name != 0)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    return true;
}

// Binds a texture for direct work on it and reports whether that succeeded. Unlike SetTexture it
// doesn't skip a texture already bound and doesn't apply the stage's requested sampler settings. A
// null pointer unbinds.
bool GlRenderer::BindTextureObject(const std::shared_ptr<GlTexture>& texture)
{
    glGetError();
    const unsigned name = texture ? texture->GetName() : 0;
    if (!BindTextureName(name))
        return false;
    m_stages[m_currentStage].texture = texture;
    if (texture) {
        Stage& stage = m_stages[m_currentStage];
        stage.minApplied = texture->minFilter;
        stage.magApplied = texture->magFilter;
        stage.addressUApplied = texture->addressU;
        stage.addressVApplied = texture->addressV;
    }
    return true;
}

// Brings the bound texture's filters and wrap modes in line with the stage's requests. Filters and
// wrap modes are compared as two pairs, and a difference in either member sends both.
void GlRenderer::ApplySamplerState()
{
    Stage& stage = m_stages[m_currentStage];
    if (!stage.texture)
        return;
    GlTexture& texture = *stage.texture;
    // Forced linear filtering leaves out textures of up to four texels in either direction: 64 by
    // 64 is forced, 64 by 4 is not.
    if (m_forceLinear && texture.GetWidth() > 4 && texture.GetHeight() > 4)
        stage.minRequested = stage.magRequested = FilterLinear;
    if (stage.minRequested != stage.minApplied || stage.magRequested != stage.magApplied) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_enums.filter[stage.minRequested]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_enums.filter[stage.magRequested]));
        stage.minApplied = stage.minRequested;
        stage.magApplied = stage.magRequested;
    }
    if (stage.addressURequested != stage.addressUApplied || stage.addressVRequested != stage.addressVApplied) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(m_enums.address[stage.addressURequested]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(m_enums.address[stage.addressVRequested]));
        stage.addressUApplied = stage.addressURequested;
        stage.addressVApplied = stage.addressVRequested;
    }
    // The texture remembers its settings, so that whichever stage binds it next starts from what
    // GL really has.
    texture.minFilter = stage.minApplied;
    texture.magFilter = stage.magApplied;
    texture.addressU = stage.addressUApplied;
    texture.addressV = stage.addressVApplied;
}

// Sets the filters at once, past the stage's requests. glTexParameteri works on the bound texture,
// so the call fails unless this texture is on the current stage. The requests are unchanged, and
// the next ApplySamplerState may replace these values.
bool GlRenderer::SetTextureFilters(GlTexture& texture, int minFilter, int magFilter)
{
    Stage& stage = m_stages[m_currentStage];
    if (stage.texture.get() != &texture || !IsInTable(minFilter, TextureFilterCount) ||
        !IsInTable(magFilter, TextureFilterCount))
        return false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_enums.filter[minFilter]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_enums.filter[magFilter]));
    stage.minApplied = texture.minFilter = minFilter;
    stage.magApplied = texture.magFilter = magFilter;
    return true;
}

bool GlRenderer::SetTextureWrap(GlTexture& texture, int addressU, int addressV)
{
    // The same rules as in SetTextureFilters hold here: the texture must be on the current stage
    // and both indices inside their table, else nothing changes and false is returned.
    Stage& stage = m_stages[m_currentStage];
    if (stage.texture.get() != &texture || !IsInTable(addressU, TextureAddressCount) ||
        !IsInTable(addressV, TextureAddressCount))
        return false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(m_enums.address[addressU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(m_enums.address[addressV]));
    stage.addressUApplied = texture.addressU = addressU;
    stage.addressVApplied = texture.addressV = addressV;
    return true;
}

// Unbinds the textures from the given stage upwards; a negative stage counts as 0. Stages whose
// name is already 0 are skipped, which keeps repeated calls cheap for the line drawing methods.
void GlRenderer::ClearTexturesFrom(int stage)
{
    for (int s = std::max(stage, 0); s < m_stageCount; ++s) {
        if (m_stages[s].name == 0)
            continue;
        SetTextureStage(s);
        BindTextureName(0);
        m_stages[s].texture.reset();
    }
}

void GlRenderer::SetViewMatrix(const Matrix4x4& matrix)
{
    m_view = matrix;
    UpdateModelView();
}

void GlRenderer::SetWorldMatrix(const Matrix4x4& matrix)
{
    m_world = matrix;
    UpdateModelView();
}

// Loads a projection and keeps the unflipped matrix in m_glProjection, so SetRenderTarget can load
// it again with or without the flip.
void GlRenderer::SetProjectionMatrix(const Matrix4x4& matrix)
{
    RendererCommon::SetProjectionMatrix(matrix);
    m_glProjection = matrix;
    // Render targets are drawn upside down, so that a target's first row is the top of its picture and the
    // picture starts at the texture's first row, as on the Direct3D back ends.
    Matrix4x4 loaded = matrix;
    // Elements 1, 5, 9 and 13 are the ones that produce the clip-space y in GL's column-major
    // layout. Negating those four mirrors the picture vertically and leaves x, z and w alone.
    if (m_renderTarget)
        for (int row = 0; row < 4; ++row)
            loaded.m[row * 4 + 1] = -loaded.m[row * 4 + 1];
    // The matrix mode is read and put back, so a caller that is working on the modelview matrix
    // isn't left on the projection stack.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(loaded.Data());
    glMatrixMode(GLenum(mode));
}

// Combines world, view and the rotation in force, in that order, and loads the result. It must run
// again whenever one of them changes, including when m_rotationInForce is pointed at another
// matrix. GL is left in modelview mode.
void GlRenderer::UpdateModelView()
{
    Matrix4x4 worldView;
    m_world.Multiply(worldView, m_view);
    worldView.Multiply(m_modelView, *m_rotationInForce);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL applies the matrix given last to the vertices first, so the z axis is flipped after the
    // modelview transform, not before it.
    glScalef(1.0f, 1.0f, -1.0f);
    glMultMatrixf(m_modelView.Data());
}

std::shared_ptr<Image> GlRenderer::CreateImage()
{
    auto image = std::make_shared<GlImage>();
    // Gives the image its weak pointer to itself. SetRenderTarget needs it, as it receives a raw
    // pointer and has to keep a shared one.
    image->SetSelf(image);
    return image;
}

std::shared_ptr<Combiner> GlRenderer::CreateCombiner()
{
    return std::make_shared<GlCombiner>();
}

std::shared_ptr<ImageTexture> GlRenderer::CreateTexture()
{
    auto texture = std::make_shared<GlTexture>();
    texture->SetSelf(texture);
    return texture;
}

void GlRenderer::AddQuad(float x, float y, float width, float height, uint32_t colour)
{
    // Clears a snap left over from an earlier image quad; DrawTriangles would otherwise move this
    // quad to that one's place.
    m_snapPending = false;
    WriteQuad(m_scratchQuad, x, y, width, height, colour, m_defaultCorners);
    SubmitTriangles(m_scratchQuad, 6);
}

void GlRenderer::AddQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    m_snapPending = false;
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, m_defaultCorners);
    SubmitTriangles(m_scratchQuad, 6);
}

// The snap must be prepared before submitting, because DrawTriangles reads the snapped rectangle
// when the six vertices reach it.
void GlRenderer::AddImageQuad(Image* image, float x, float y, float width, float height, uint32_t colour,
                              const Quad& corners)
{
    PrepareSnap(image, x, y, width, height);
    WriteQuad(m_scratchQuad, x, y, width, height, colour, corners);
    SubmitTriangles(m_scratchQuad, 6);
}

void GlRenderer::AddImageQuadTransformed(Image* image, const Matrix3x3& transform, float width, float height,
                                         uint32_t colour, const Quad& corners)
{
    PrepareSnapTransformed(image, transform, width, height);
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, corners);
    SubmitTriangles(m_scratchQuad, 6);
}

void GlRenderer::AddImageQuads(const Quad& corners, const ImageQuad* quads, int count)
{
    // Batches are not snapped, as there is one snap rectangle and it can describe a single quad
    // only.
    m_snapPending = false;
    RendererCommon::AddImageQuads(corners, quads, count);
}

void GlRenderer::AddImageQuadsTransformed(const Quad& corners, const TransformedImageQuad* quads, int count)
{
    m_snapPending = false;
    RendererCommon::AddImageQuadsTransformed(corners, quads, count);
}

// Tells the batching code how to write its vertices. DrawQuadBatch doesn't scale them itself, so
// the coordinate scale has to be handed out here; at a scale of one the placement's defaults
// stand.
QuadPlacement GlRenderer::GetQuadPlacement()
{
    QuadPlacement placement;
    if (m_scaleNotOne) {
        placement.scaleX = m_coordScale.x;
        placement.scaleY = m_coordScale.y;
    }
    placement.deviceColours = true;
    return placement;
}

void GlRenderer::DrawQuadBatch(const QuadBatch& batch)
{
    if (batch.quads <= 0)
        return;
    const QuadVertex* v = batch.vertices;
    // One colour for the whole batch goes in as the current colour: no colour array to read per vertex.
    EnableClientArrays(true, !batch.oneColour, true);
    if (batch.oneColour) {
        if (!m_currentColourKnown || m_currentColour != batch.colour) {
            // The bytes are copied in memory order, the same way GL reads them from a colour
            // array, so a batch looks alike on either path.
            uint8_t rgba[4];
            std::memcpy(rgba, &batch.colour, 4);
            glColor4ubv(rgba);
            m_currentColour = batch.colour;
            m_currentColourKnown = true;
        }
    } else {
        SetColourPointer(&v->colour, sizeof(QuadVertex));
    }
    SetVertexPointer(&v->x, sizeof(QuadVertex), 2);
    SetTexCoordArray(&v->u, sizeof(QuadVertex), 0);
    // A quad has four shared vertices and six indices: 3 quads use vertices 0 to 11 and 18
    // indices. The indices are 16 bits wide, so a batch can address at most 65536 vertices, which
    // is 16384 quads.
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(batch.quads * 4 - 1), GLsizei(batch.quads * 6), GL_UNSIGNED_SHORT,
                        batch.indices);
}

void GlRenderer::AddMaterialQuad(float x, float y, float width, float height, uint32_t colour, const Quad& corners,
                                 int stageCount)
{
    // Material quads go straight to DrawMaterialQuad, without the clipping and snapping that image
    // quads get.
    WriteQuad(m_scratchQuad, x, y, width, height, colour, corners);
    DrawMaterialQuad(stageCount);
}

void GlRenderer::AddMaterialQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour,
                                            const Quad& corners, int stageCount)
{
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, corners);
    DrawMaterialQuad(stageCount);
}

// Works out the whole-pixel rectangle for the next quad when pixel snapping is on and the scale
// isn't one. DrawTriangles uses it in place of the quad's own corners. Otherwise the flag is
// cleared, and the quad is drawn as written.
void GlRenderer::PrepareSnap(Image* image, float x, float y, float width, float height)
{
    m_snapPending = m_pixelSnap && m_scaleNotOne;
    if (!m_snapPending)
        return;
    // Adding a half and truncating rounds a non-negative position to the nearest pixel: x = 10.3
    // at scale 1.5 gives 15.45, then 15.95, then 15.
    m_snapPosition.Set(std::trunc(x * m_coordScale.x + 0.5f), std::trunc(y * m_coordScale.y + 0.5f));
    m_snapWidth = width * m_coordScale.x;
    m_snapHeight = height * m_coordScale.y;
    // A picture of several cels is drawn one cel at a time, so the snapped size is that of one cel.
    const ImageResInfo* record = image ? image->resource : nullptr;
    // A missing record, or a column count of 0, counts as one column, which also avoids dividing
    // by zero. With no image the scaled size stands in, so the comparison below changes nothing.
    const float celWidth = image ? float(image->width / (record ? std::max(record->cols, 1) : 1)) : m_snapWidth;
    const float celHeight = image ? float(image->height / (record ? std::max(record->rows, 1) : 1)) : m_snapHeight;
    // A size that nearly matches the cel is set to it exactly, so texels map one to one to pixels.
    // A 256 wide image of 4 columns has 64 wide cels; drawn 42.5 wide at scale 1.5 it would be
    // 63.75, and becomes 64. Larger differences are meant as real scaling and kept.
    if (std::fabs(m_snapWidth - celWidth) < 0.9f)
        m_snapWidth = celWidth;
    if (std::fabs(m_snapHeight - celHeight) < 0.9f)
        m_snapHeight = celHeight;
}

void GlRenderer::PrepareSnapTransformed(Image* image, const Matrix3x3& transform, float width, float height)
{
    // A rotated or scaled quad can't be replaced by an upright rectangle, so only a plain
    // translation is snapped.
    m_snapPending = m_pixelSnap && m_scaleNotOne && IsTranslationOnly(transform);
    if (!m_snapPending)
        return;
    const Vector2f t = transform.GetTranslation();
    // Called for the size alone; the position it stores is replaced below.
    PrepareSnap(image, 0.0f, 0.0f, width, height);
    const float cx = t.x * m_coordScale.x, cy = t.y * m_coordScale.y;
    // The translation is the quad's centre, so half of the snapped size is taken off. A centre at
    // 150 with a width of 64 gives 150 - 32 + 0.5 = 118.5, so the left edge lies at 118.
    m_snapPosition.Set(std::trunc(cx - m_snapWidth / 2 + 0.5f), std::trunc(cy - m_snapHeight / 2 + 0.5f));
}

void GlRenderer::SubmitTriangles(RenderVertex* vertices, int count)
{
    SubmitClipped(vertices, count, [this](RenderVertex* v, int n, bool clipped) {
        // Clipping changes the outline, and snapping would write the full rectangle's corners over
        // the clipped ones.
        if (clipped)
            m_snapPending = false;
        DrawTriangles(v, n);
    });
}

// Switches the client arrays to the wanted set and calls GL just for those that differ. The
// texture coordinate switch acts on the client-active unit, which must be unit 0 here; code that
// selects another unit has to go back to 0 when done.
void GlRenderer::EnableClientArrays(bool texCoords, bool colours, bool vertices)
{
    auto toggle = [](bool& cached, bool wanted, GLenum array) {
        if (cached == wanted)
            return;
        cached = wanted;
        if (wanted)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    };
    toggle(m_texCoordArray, texCoords, GL_TEXTURE_COORD_ARRAY);
    // Stage 0 has its state in two places, and both must agree, or SetTexCoordArray would wrongly
    // skip or repeat enabling the array.
    m_stages[0].texCoordArray = m_texCoordArray;
    toggle(m_colourArray, colours, GL_COLOR_ARRAY);
    // Drawing with a colour array leaves GL's current colour undefined, so the next single-colour
    // batch must send its colour again.
    if (colours)
        m_currentColourKnown = false;
    toggle(m_vertexArray, vertices, GL_VERTEX_ARRAY);
}

// Compares the address and stride, not the contents. That is enough, because GL reads client
// arrays when drawing, and new vertices in the same buffer are seen without another call.
void GlRenderer::SetColourPointer(const void* pointer, int stride)
{
    if (pointer == m_colourPointer && stride == m_colourStride)
        return;
    m_colourPointer = pointer;
    m_colourStride = stride;
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, pointer);
}

void GlRenderer::SetVertexPointer(const void* pointer, int stride, int components)
{
    // The component count is compared too, since 2D and 3D lines may use the same buffer and
    // stride with two or three coordinates.
    if (pointer == m_vertexPointer && stride == m_vertexStride && components == m_vertexComponents)
        return;
    m_vertexPointer = pointer;
    m_vertexStride = stride;
    m_vertexComponents = components;
    glVertexPointer(components, GL_FLOAT, stride, pointer);
}

// Draws a plain triangle list and changes the vertices in place, so the same array must not be
// passed in twice without being written again. A snapped quad gets its rectangle as it is, since
// PrepareSnap has already scaled it; other vertices are scaled here.
void GlRenderer::DrawTriangles(RenderVertex* vertices, int count)
{
    if (count <= 0)
        return;
    EnableClientArrays(true, true, true);
    if (m_snapPending && count == 6) {
        const float x = m_snapPosition.x, y = m_snapPosition.y, w = m_snapWidth, h = m_snapHeight;
        // The corners run top left, top right, bottom left, then top right, bottom right, bottom
        // left. This has to match the vertex order in the scratch quad, or the texture coordinates
        // would end up at the wrong corners.
        const float xs[6] = {x, x + w, x, x + w, x + w, x};
        const float ys[6] = {y, y, y + h, y, y + h, y + h};
        for (int i = 0; i < 6; ++i) {
            vertices[i].x = xs[i];
            vertices[i].y = ys[i];
        }
    } else if (m_scaleNotOne) {
        for (int i = 0; i < count; ++i) {
            vertices[i].x *= m_coordScale.x;
            vertices[i].y *= m_coordScale.y;
        }
    }
    SetColourPointer(&vertices->deviceColour, sizeof(RenderVertex));
    SetVertexPointer(&vertices->x, sizeof(RenderVertex), 2);
    SetTexCoordArray(&vertices->u, sizeof(RenderVertex), 0);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

// Draws the scratch quad with several texture stages that read the same texture coordinates. The
// vertices are scaled in place, so the quad has to be written anew before each call, as both
// AddMaterialQuad methods do.
void GlRenderer::DrawMaterialQuad(int stageCount)
{
    EnableClientArrays(true, true, true);
    if (m_scaleNotOne) {
        for (RenderVertex& v : m_scratchQuad) {
            v.x *= m_coordScale.x;
            v.y *= m_coordScale.y;
        }
    }
    SetColourPointer(&m_scratchQuad->deviceColour, sizeof(RenderVertex));
    SetVertexPointer(&m_scratchQuad->x, sizeof(RenderVertex), 2);
    // At least one stage is fed and no more than exist: with 4 stages, a count of 0 becomes 1 and
    // a count of 9 becomes 4.
    const int stages = std::min(std::max(stageCount, 1), m_stageCount);
    for (int s = 0; s < stages; ++s)
        SetTexCoordArray(&m_scratchQuad->u, sizeof(RenderVertex), s);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Later draws feed stage 0 only; arrays left on for other stages would be read past their buffers.
    for (int s = 1; s < m_stageCount; ++s) {
        Stage& stage = m_stages[s];
        if (!stage.texCoordArray)
            continue;
        ClientActiveTexture(unsigned(s));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        stage.texCoordArray = false;
        stage.texCoords = nullptr;
        stage.texCoordStride = 0;
        ClientActiveTexture(0);
    }
}

// Points a stage at its texture coordinates and enables its array if it is off. The call is
// skipped only when pointer and stride match and the array is on, since a known pointer is of no
// use with the array disabled.
void GlRenderer::SetTexCoordArray(const void* pointer, int stride, int stage)
{
    if (stage < 0 || stage >= m_stageCount)
        return;
    Stage& s = m_stages[stage];
    if (s.texCoords == pointer && s.texCoordStride == stride && s.texCoordArray)
        return;
    if (stage != 0)
        ClientActiveTexture(unsigned(stage));
    if (!s.texCoordArray) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        s.texCoordArray = true;
        if (stage == 0)
            m_texCoordArray = true;
    }
    s.texCoords = pointer;
    s.texCoordStride = stride;
    glTexCoordPointer(2, GL_FLOAT, stride, pointer);
    // Goes back to unit 0, which the other client array code takes to be selected.
    if (stage != 0)
        ClientActiveTexture(0);
}

// Queues a texture for ProcessDeferredTextures. The queue holds weak pointers, so a waiting
// texture can still be destroyed, and its entry is then passed over.
void GlRenderer::ScheduleUpload(const std::shared_ptr<GlTexture>& texture)
{
    if (!texture)
        return;
    LockHolder hold(&m_lock);
    m_uploads.push_back(texture);
}

// Deletes the texture's GL name, now or later, and sets it to 0, so a second call for the same
// texture does nothing.
void GlRenderer::DeleteTexture(GlTexture& texture)
{
    LockHolder hold(&m_lock);
    const unsigned name = texture.GetName();
    if (name == 0)
        return;
    if (HasCurrentContext()) {
        glDeleteTextures(1, &name);
        // Deleting a bound texture unbinds it: the stage caches must not keep the name for a later texture.
        for (Stage& stage : m_stages)
            if (stage.name == name)
                stage.name = 0;
    } else {
        // GL calls need a context that is current on the calling thread. Without one the name is
        // kept until ProcessDeferredTextures can delete it.
        m_deletions.push_back(name);
    }
    texture.SetName(0);
}

bool GlRenderer::HasPendingUploads()
{
    LockHolder hold(&m_lock);
    return !m_uploads.empty();
}

void GlRenderer::CancelUpload(const GlTexture* texture)
{
    LockHolder hold(&m_lock);
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        // An entry whose texture is gone locks to null and so doesn't match a live texture. The
        // search stops at the first match.
        if (it->lock().get() == texture) {
            m_uploads.erase(it);
            return;
        }
    }
}

// Asks GL only outside a frame and with a current context; at other times the value from the last
// query is returned, which spares the frame a driver round trip.
int GlRenderer::QueryUnpackAlignment()
{
    if (!m_inFrame && HasCurrentContext()) {
        GLint alignment = m_unpackAlignment;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        m_unpackAlignment = alignment;
    }
    return m_unpackAlignment;
}

// Uploads waiting textures up to a byte budget, then deletes the names that were waiting. It must
// run with the context current. Both lists are swapped out first, so the loops work on local
// copies while the members start empty.
void GlRenderer::ProcessDeferredTextures(bool ahead)
{
    LockHolder hold(&m_lock);
    std::vector<std::weak_ptr<GlTexture>> uploads;
    uploads.swap(m_uploads);
    // About a quarter of a megabyte of pictures a frame (at least one): a burst from a background load spreads
    // over several frames instead of stretching one (a megabyte a frame still more than doubled a frame on a
    // software rasteriser). A texture that is drawn before its turn is uploaded then.
    constexpr std::size_t kUploadBytesPerFrame = std::size_t(1) << 18;
    // Without ahead the budget is 0 and the upload loop never starts: the uploads go back on the
    // queue, and only the deletions are done.
    const std::size_t budget = ahead ? kUploadBytesPerFrame : 0;
    std::size_t uploaded = 0;
    std::size_t next = 0;
    for (; next < uploads.size() && uploaded < budget; ++next)
        if (std::shared_ptr<GlTexture> texture = uploads[next].lock()) {
            // A texture that already has a name was uploaded earlier, perhaps by being drawn, and
            // costs nothing. A new one counts four bytes a texel, so one of 256 by 256 uses up the
            // budget exactly, as do four of 128 by 128.
            const bool waiting = texture->GetName() == 0;
            if (texture->Upload() && waiting)
                uploaded += std::size_t(texture->width) * std::size_t(texture->height) * 4;
        }
    // The rest wait for the next frames, ahead of anything scheduled since.
    m_uploads.insert(m_uploads.begin(), uploads.begin() + static_cast<std::ptrdiff_t>(next), uploads.end());
    std::vector<unsigned> deletions;
    deletions.swap(m_deletions);
    for (unsigned name : deletions) {
        glDeleteTextures(1, &name);
        glGetError();
        // GL may give a deleted name to a new texture. A stage that still held the old name would
        // make SetTexture take the new texture for one already bound.
        for (Stage& stage : m_stages)
            if (stage.name == name)
                stage.name = 0;
    }
}

bool GlRenderer::HasExtension(const std::string& name) const
{
    // Names are stored in upper case, so the spelling of the argument doesn't matter. Whole names
    // are compared, which avoids finding one extension inside a longer name.
    const std::string wanted = UpperCase(name);
    return std::find(m_extensions.begin(), m_extensions.end(), wanted) != m_extensions.end();
}

void GlRenderer::ReadExtensions()
{
    m_extensions.clear();
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // GL returns null when no context is current, and the list then stays empty.
    if (!text)
        return;
    std::string name;
    for (const char* p = text;; ++p) {
        // The terminator ends a name just as a space does, so the last name isn't lost. Empty
        // names from double spaces are left out.
        if (*p == ' ' || *p == '\0') {
            if (!name.empty())
                m_extensions.push_back(UpperCase(name));
            name.clear();
            if (*p == '\0')
                break;
        } else {
            name += *p;
        }
    }
}

// Sets GL up for drawing and reads what the driver can do. ReadExtensions has to come before the
// HasExtension calls, which search its list. A missing frame buffer or fallback texture doesn't
// stop the start-up, and the method returns true.
bool GlRenderer::InitGL()
{
    // An alignment of 1 means rows follow each other without padding. At GL's default of 4, rows
    // whose byte length isn't a multiple of four would be read from the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Entries 4 and 5 of the blend table are GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the usual
    // blending by source alpha.
    SetBlendFunc(4, 5);
    QueryUnpackAlignment();
    m_maxTextureSize = 1024;
    GLint maxSize = 1024;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_maxTextureSize = maxSize;
    BuildOrthoProjection(m_targetWidth, m_targetHeight);
    BuildPerspectiveProjection(45.0f, m_targetWidth, m_targetHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ReadExtensions();
    m_vsync = GetSwapInterval() != 0;
    m_nonPowerOfTwo = HasExtension("GL_ARB_texture_non_power_of_two");
    m_pvrtc = HasExtension("GL_IMG_texture_compression_pvrtc");
    m_framebufferObjects = HasExtension("GL_ARB_FRAMEBUFFER_OBJECT") || HasExtension("GL_EXT_FRAMEBUFFER_OBJECT") ||
                           HasExtension("GL_OES_FRAMEBUFFER_OBJECT");
    // Kept between 1 and kMaxTextureStages, because the stage loops use this count to index
    // m_stages.
    m_stageCount = std::max(1, std::min(QueryTextureUnits(), kMaxTextureStages));
    m_framebuffer = std::make_shared<GlFramebuffer>();
    if (!m_framebuffer->Create())
        NIMBO_LOG(LogWarning, "OpenGL: no frame buffer for reading textures back");
    auto pixels = std::make_unique<uint32_t[]>(32 * 32);
    // Neighbouring texels alternate between two colours, giving a chequered pattern that stands
    // out wherever TextureForMaterial has to fall back on it.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[y * 32 + x] = (x + y) % 2 ? 0xFF0000FFu : 0xFF00FF00u;
    m_fallback = std::make_shared<GlTexture>();
    m_fallback->SetSelf(m_fallback);
    if (m_fallback->AdoptPixels(pixels, 32, 32))
        m_fallback->Upload();
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    NIMBO_LOG(LogInfo, "OpenGL %s, %s, %s", version ? (const char*)version : "?", vendor ? (const char*)vendor : "?",
              renderer ? (const char*)renderer : "?");
    return true;
}

void GlRenderer::FbBindRenderbuffer(int target, unsigned name)
{
    // Like the other Fb methods, this takes positions in the framebuffer table instead of GL
    // values.
    BindRenderbuffer(m_enums.framebuffer[target], name);
}

void GlRenderer::FbRenderbufferStorage(int target, int format, int width, int height)
{
    // Storage formats are counted from entry 7 of the table, after the targets, attachments and
    // status values.
    RenderbufferStorage(m_enums.framebuffer[target], m_enums.framebuffer[7 + format], width, height);
}

// Returns 0 for a complete frame buffer, 1 for a combination the driver doesn't support and 2 for
// any other status.
int GlRenderer::FbCheckStatus(int target)
{
    const unsigned status = CheckFramebufferStatus(m_enums.framebuffer[target]);
    if (status == m_enums.framebuffer[4])
        return 0;
    return status == m_enums.framebuffer[5] ? 1 : 2;
}

void GlRenderer::FbBindFramebuffer(int target, unsigned name)
{
    BindFramebuffer(m_enums.framebuffer[target], name);
}

void GlRenderer::FbAttachTexture(int target, int attachment, unsigned textureTarget, unsigned texture, int level)
{
    // Attachments start at entry 2, so 0 means the depth attachment and 1 the first colour
    // attachment.
    FramebufferTexture2D(m_enums.framebuffer[target], m_enums.framebuffer[2 + attachment], textureTarget, texture,
                         level);
}

void GlRenderer::FbAttachRenderbuffer(int target, int attachment, int renderbufferTarget, unsigned renderbuffer)
{
    // The attachment is counted from entry 2, but the renderbuffer target is a plain table
    // position, where 1 stands for GL_RENDERBUFFER_EXT.
    FramebufferRenderbuffer(m_enums.framebuffer[target], m_enums.framebuffer[2 + attachment],
                            m_enums.framebuffer[renderbufferTarget], renderbuffer);
}

} // namespace Nimbo
