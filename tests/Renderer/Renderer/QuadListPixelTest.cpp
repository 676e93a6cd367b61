// Quad lists go to the device as compact indexed batches; single image draws still go as six-vertex quads. Both
// must light exactly the same pixels on every back end, with one colour per batch or many, plain or transformed,
// at device scale 1 or not.
#include "Renderer/Image.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/OsData.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Nimbo;

namespace {

// Frame size in pixels for the window, the viewport, the background fill and the read-back buffer
// alike. The quads of Quads() are laid out to fit it: the last one ends at x 247.5 and y 112.75.
constexpr int W = 256;
constexpr int H = 128;

// Both stay empty when no window or renderer could be made, which the caller detects by their
// size.
struct Frames
{
    std::vector<uint32_t> single, list;
};

// Reads through OpenGL whichever back end drew, so a GL context must be current. Rows come bottom
// first, and four bytes per pixel suit the default pack alignment, so no row is padded.
std::vector<uint32_t> ReadFrame()
{
    std::vector<uint32_t> rgba(size_t(W) * H);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Texture rectangles in eighths, so that a source rectangle in pixels of the 8 x 8 picture names the same texels.
std::vector<ImageQuad> Quads(bool oneColour)
{
    std::vector<ImageQuad> quads;
    const uint32_t colours[] = {0xFFFFFFFFu, 0x80FF8040u, 0xC040C0FFu, 0xFF20FF20u};
    for (int i = 0; i < 24; ++i) {
        ImageQuad q;
        // Steps of 29.5 put every other column on a half pixel, where a small rounding difference
        // changes which pixels are lit. Widths are 24, 31 or 38, so the wider quads overlap their
        // right neighbour and, being blended, make the drawing order matter.
        q.x = 3.0f + float(i % 8) * 29.5f;
        q.y = 2.25f + float(i / 8) * 37.0f;
        q.width = 24.0f + float(i % 3) * 7.0f;
        q.height = 20.0f + float(i % 4) * 5.5f;
        // The offset is at most 3/8 across and 2/8 down, so with sizes of 0.5 and 0.625 a
        // rectangle never reaches past 0.875 and stays inside the picture.
        q.u = float(i % 4) / 8.0f;
        q.v = float(i % 3) / 8.0f;
        q.uWidth = 0.5f;
        q.vHeight = 0.625f;
        q.colour = oneColour ? 0xE0FFC080u : colours[i % 4];
        quads.push_back(q);
    }
    return quads;
}

std::vector<TransformedImageQuad> Turned(const std::vector<ImageQuad>& quads)
{
    std::vector<TransformedImageQuad> turned;
    // Takes every third quad, eight in all, with angles from 0.3 for the first to 2.4 for i = 21.
    for (size_t i = 0; i < quads.size(); i += 3) {
        TransformedImageQuad t;
        const ImageQuad& q = quads[i];
        t.transform.MakeRotation(0.3f + 0.1f * float(i));
        t.transform.Translate(q.x + 10.0f, q.y + 12.0f);
        t.width = q.width;
        t.height = q.height;
        t.u = q.u;
        t.v = q.v;
        t.uWidth = q.uWidth;
        t.vHeight = q.vHeight;
        t.colour = q.colour;
        turned.push_back(t);
    }
    return turned;
}

ImageDrawParams Params(float u, float v, float uWidth, float vHeight, float width, float height, uint32_t colour)
{
    ImageDrawParams p;
    // The flags name the fields that count. Source rectangles are given in pixels here, so u =
    // 0.375 becomes 3 and vHeight = 0.625 becomes 5; eighths convert without rounding, which an
    // exact pixel comparison needs.
    p.flags = ImageDrawParams::SourceRect | ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::Colour;
    p.rect[0] = u * 8.0f;
    p.rect[1] = v * 8.0f;
    p.rect[2] = uWidth * 8.0f;
    p.rect[3] = vHeight * 8.0f;
    p.width = width;
    p.height = height;
    p.colour = colour;
    return p;
}

// Draws the same quads one by one and as lists, in two frames of a fresh window, and keeps both frames.
Frames DrawBothWays(const std::function<std::shared_ptr<Renderer>()>& make, bool oneColour, float scale)
{
    Frames frames;
    Platform::SdlWindowService windows;
    const Platform::WindowId window = windows.Create(L"quads", 0, 0, W, H, Platform::WindowStyle::Borderless);
    EXPECT_NE(window, 0u);
    {
        // Declared in an inner block so that the system is gone before the window is destroyed.
        RendererOnlySystem system;
        std::shared_ptr<Renderer> renderer = make();
        EXPECT_TRUE(renderer);
        if (renderer && window) {
            system.SetRenderer(renderer);
            OsWinData data(window);
            EXPECT_TRUE(renderer->Init(&data, W, H));
            renderer->SetViewport(0, 0, W, H);
            // Set once for both frames, so the single draws and the lists are scaled alike.
            renderer->SetCoordScale(scale, scale);
            // Each texel gets its own colour, with alpha rising from 0x60 to 0xDE, so a wrong
            // texture coordinate or a wrong blend shows up as a differing pixel.
            std::vector<uint32_t> pixels(64);
            for (int i = 0; i < 64; ++i)
                pixels[i] = uint32_t(0x60 + i * 2) << 24 | uint32_t(i * 4) << 16 | uint32_t(255 - i * 3) << 8 | 0x30u;
            std::shared_ptr<Image> image = renderer->CreateImage();
            EXPECT_TRUE(image->CreateFromPixels(8, 8, pixels.data()));
            image->FinishLoad("", "");
            const std::vector<ImageQuad> quads = Quads(oneColour);
            const std::vector<TransformedImageQuad> turned = Turned(quads);

            EXPECT_TRUE(renderer->BeginFrame());
            // Opaque black gives both frames the same start, and the test counts a pixel without
            // red, green and blue as unlit.
            renderer->FillRect(0, 0, W, H, 0xFF000000u);
            for (const ImageQuad& q : quads) {
                const ImageDrawParams p = Params(q.u, q.v, q.uWidth, q.vHeight, q.width, q.height, q.colour);
                renderer->DrawImageAtEx(image.get(), q.x, q.y, &p);
            }
            for (const TransformedImageQuad& t : turned) {
                const ImageDrawParams p = Params(t.u, t.v, t.uWidth, t.vHeight, t.width, t.height, t.colour);
                renderer->DrawImageTransformedEx(image.get(), t.transform, &p);
            }
            // Read before EndFrame, because the contents of a back buffer can't be relied on once
            // it has been presented.
            frames.single = ReadFrame();
            EXPECT_TRUE(renderer->EndFrame());

            EXPECT_TRUE(renderer->BeginFrame());
            renderer->FillRect(0, 0, W, H, 0xFF000000u);
            // Same order as the single draws, upright quads first and turned ones after, since
            // overlapping blended quads depend on it.
            renderer->DrawImageQuads(image.get(), quads.data(), int(quads.size()));
            renderer->DrawImageQuadsTransformed(image.get(), turned.data(), int(turned.size()));
            frames.list = ReadFrame();
            EXPECT_TRUE(renderer->EndFrame());

            // Teardown runs from the inside out: the image, the device, the system's reference,
            // the local reference, and last the library the renderer came from.
            image.reset();
            renderer->Shutdown();
            system.SetRenderer(nullptr);
        }
        renderer.reset();
        FreeRendererLibrary();
    }
    // Empty entries undo what the Direct3D makers registered, so the next run starts with none.
    RegisterRendererBackend(RendererApi::Direct3D9, RendererBackend());
    RegisterRendererBackend(RendererApi::Direct3D8, RendererBackend());
    if (window)
        windows.Destroy(window);
    return frames;
}

TEST(QuadListPixels, ListsLightThePixelsOfSingleDrawsOnEveryBackEnd)
{
    Platform::SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    // The Direct3D makers register their back end on every call, because DrawBothWays clears the
    // registrations after each run.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<Renderer>()> make;
    } backends[] = {{"OpenGL", [] { return std::shared_ptr<Renderer>(std::make_shared<GlWinRenderer>()); }},
                    {"Direct3D 9",
                     [] {
                         RegisterD3D9RendererBackend();
                         return CreateD3D9Renderer();
                     }},
                    {"Direct3D 8", [] {
                         RegisterD3D8RendererBackend();
                         return CreateD3D8Renderer();
                     }}};
    const struct
    {
        bool oneColour;
        float scale;
    } cases[] = {{false, 1.0f}, {true, 1.0f}, {false, 0.75f}};
    for (const auto& backend : backends)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(backend.name) + (c.oneColour ? ", one colour" : ", many colours") + ", scale " +
                         std::to_string(c.scale));
            const Frames frames = DrawBothWays(backend.make, c.oneColour, c.scale);
            // An empty frame means the setup failed; stopping here keeps the loop below from
            // indexing missing pixels.
            ASSERT_EQ(frames.single.size(), size_t(W) * H);
            ASSERT_EQ(frames.list.size(), frames.single.size());
            int lit = 0, differing = 0;
            for (size_t i = 0; i < frames.single.size(); ++i) {
                // The mask drops alpha, which is the top byte of a pixel read as RGBA on a
                // little-endian machine.
                lit += (frames.single[i] & 0xFFFFFFu) != 0;
                // The counter goes up for each differing pixel, but only the first five are
                // printed.
                if (frames.single[i] != frames.list[i] && differing++ < 5)
                    ADD_FAILURE() << "pixel (" << i % W << ", " << i / W << "): list 0x" << std::hex << frames.list[i]
                                  << ", single draws 0x" << frames.single[i];
            }
            // Two black frames would match as well, so at least a quarter of the 32768 pixels must
            // be lit.
            EXPECT_GT(lit, W * H / 4) << "the quads are drawn";
            EXPECT_EQ(differing, 0);
        }
}

} // namespace
