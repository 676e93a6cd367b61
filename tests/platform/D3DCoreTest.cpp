// The translation core on a real OpenGL context in a window: render targets made before the first present get
// their storage on a helper thread that borrows the context, and the device takes the context back at its next
// call that needs it.
#include "platform/D3DCore.h"
#include "platform/GlContext.h"
#include "platform/SdlWindowService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace Nimbo::Platform;

namespace {

constexpr unsigned kSide = 64;

class D3DCoreWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_windows.VideoAvailable())
            GTEST_SKIP() << "no display";
        m_window = m_windows.Create(L"core", 0, 0, int(kSide), int(kSide), WindowStyle::Borderless);
        ASSERT_NE(m_window, 0u);
        m_core = std::make_unique<D3DCore>(std::make_unique<SdlGlContext>());
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = params.BackBufferHeight = kSide;
        params.BackBufferFormat = D3D::FMT_X8R8G8B8;
        params.hDeviceWindow = m_window;
        params.Windowed = true;
        params.PresentationInterval = D3D::PRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(m_core->Create(params), D3D::OK);
    }
    void TearDown() override
    {
        m_core.reset();
        if (m_window)
            m_windows.Destroy(m_window);
    }

    std::shared_ptr<CoreTexture> NewTarget(unsigned width, unsigned height)
    {
        return m_core->NewTexture(width, height, D3D::USAGE_RENDERTARGET, D3D::FMT_A8R8G8B8, D3D::POOL_DEFAULT);
    }
    static std::shared_ptr<CoreSurface> LevelOf(const std::shared_ptr<CoreTexture>& texture)
    {
        auto surface = std::make_shared<CoreSurface>();
        surface->kind = CoreSurface::TextureLevel;
        surface->width = texture->width;
        surface->height = texture->height;
        surface->format = texture->format;
        surface->texture = texture;
        return surface;
    }
    // The target's pixels as 0xAARRGGBB words, rows downwards.
    std::vector<std::uint32_t> Read(const std::shared_ptr<CoreSurface>& target)
    {
        auto copy = D3DCore::NewSurface(CoreSurface::Offscreen, target->width, target->height, D3D::FMT_A8R8G8B8,
                                        D3D::POOL_DEFAULT);
        EXPECT_EQ(m_core->ReadRenderTarget(*target, *copy), D3D::OK);
        std::vector<std::uint32_t> pixels(copy->bytes.size() / 4);
        std::memcpy(pixels.data(), copy->bytes.data(), copy->bytes.size());
        return pixels;
    }

    SdlWindowService m_windows;
    WindowId m_window = 0;
    std::unique_ptr<D3DCore> m_core;
};

// Before the first present a new target is made on the helper while this thread goes on; the next call that
// needs OpenGL (here a viewport) finds it made, and the target is transparent black outside what is cleared.
TEST_F(D3DCoreWindow, ATargetMadeBeforeTheFirstPresentIsReadyAtTheNextCall)
{
    auto texture = NewTarget(kSide, kSide);
    ASSERT_TRUE(texture);
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    EXPECT_NE(texture->glName, 0u) << "made ahead, before any draw used it";
    EXPECT_NE(texture->framebuffer, 0u);

    const auto level = LevelOf(texture);
    ASSERT_EQ(m_core->SetRenderTarget(level), D3D::OK);
    viewport.Width = 40;
    viewport.Height = 24;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    ASSERT_EQ(m_core->Clear(D3D::CLEAR_TARGET, 0xFF336699u, 1.0f), D3D::OK);
    const auto pixels = Read(level);
    EXPECT_EQ(pixels[0], 0xFF336699u);
    EXPECT_EQ(pixels[23 * kSide + 39], 0xFF336699u);
    EXPECT_EQ(pixels[23 * kSide + 40], 0u) << "the rest stays transparent black";
    EXPECT_EQ(pixels[24 * kSide], 0u);
    EXPECT_EQ(pixels[kSide * kSide - 1], 0u);
}

// Once a frame was presented, the game draws at once: a new target is made by the draw that first needs it.
TEST_F(D3DCoreWindow, ATargetMadeAfterAPresentWaitsForItsFirstUse)
{
    ASSERT_EQ(m_core->Present(), D3D::OK);
    auto texture = NewTarget(32, 16);
    ASSERT_TRUE(texture);
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    ASSERT_EQ(m_core->SetViewport(viewport), D3D::OK);
    EXPECT_EQ(texture->glName, 0u);
    const auto level = LevelOf(texture);
    ASSERT_EQ(m_core->SetRenderTarget(level), D3D::OK);
    EXPECT_NE(texture->framebuffer, 0u);
    for (std::uint32_t pixel : Read(level))
        ASSERT_EQ(pixel, 0u);
}

// Targets made one after the other, and a device that goes while its helper may still hold the context.
TEST_F(D3DCoreWindow, SeveralTargetsAndAnEarlyEndAreSafe)
{
    auto first = NewTarget(128, 128);
    auto second = NewTarget(16, 16);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(m_core->SetRenderTarget(LevelOf(second)), D3D::OK);
    for (std::uint32_t pixel : Read(LevelOf(first)))
        ASSERT_EQ(pixel, 0u);
    auto last = NewTarget(256, 256);
    ASSERT_TRUE(last);
    m_core.reset(); // joins the helper before the context goes
}

struct FillVertex
{
    float x, y, z;
    std::uint32_t colour;
};

// The quad of a fill as the renderer writes it: pixel edges half a pixel off the whole coordinates, the
// triangles (top left, top right, bottom left) and (top right, bottom right, bottom left).
std::vector<FillVertex> Quad(float left, float top, float right, float bottom, std::uint32_t colour)
{
    const FillVertex tl{left - 0.5f, top - 0.5f, 0, colour}, tr{right - 0.5f, top - 0.5f, 0, colour},
        bl{left - 0.5f, bottom - 0.5f, 0, colour}, br{right - 0.5f, bottom - 0.5f, 0, colour};
    return {tl, tr, bl, tr, br, bl};
}

class D3DCoreFill : public D3DCoreWindow
{
protected:
    // A target the size of the window, cleared to a background, with a viewport on part of it and the
    // renderer's projection for that viewport.
    std::shared_ptr<CoreSurface> Target(const D3DVIEWPORT9& viewport)
    {
        auto level = LevelOf(NewTarget(kSide, kSide));
        EXPECT_EQ(m_core->SetRenderTarget(level), D3D::OK);
        EXPECT_EQ(m_core->Clear(D3D::CLEAR_TARGET, kBackground, 1.0f), D3D::OK);
        EXPECT_EQ(m_core->SetViewport(viewport), D3D::OK);
        D3DMATRIX projection;
        projection.m[0][0] = 2.0f / float(viewport.Width);
        projection.m[1][1] = -2.0f / float(viewport.Height);
        projection.m[2][2] = -1.0f;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        projection.m[3][2] = -0.0f;
        projection.m[3][3] = 1.0f;
        EXPECT_EQ(m_core->SetTransform(D3D::TS_PROJECTION, projection), D3D::OK);
        EXPECT_EQ(m_core->SetFVF(D3D::FVF_XYZ | D3D::FVF_DIFFUSE), D3D::OK);
        return level;
    }
    void Draw(const std::vector<FillVertex>& vertices)
    {
        ASSERT_EQ(m_core->DrawPrimitiveUP(D3D::PT_TRIANGLELIST, unsigned(vertices.size() / 3), vertices.data(),
                                          sizeof(FillVertex)),
                  D3D::OK);
    }
    void Blend(bool on, unsigned source, unsigned destination)
    {
        m_core->SetRenderState(D3D::RS_ALPHABLENDENABLE, on);
        m_core->SetRenderState(D3D::RS_SRCBLEND, source);
        m_core->SetRenderState(D3D::RS_DESTBLEND, destination);
    }

    static constexpr std::uint32_t kBackground = 0xFF102030u;
};

// A fill over the whole viewport in one opaque colour leaves exactly the pixels that the same rectangle drawn
// as four triangles leaves (a draw the device never turns into a clear), inside the viewport and around it.
TEST_F(D3DCoreFill, AnOpaqueFillOverTheViewportLeavesThePixelsOfItsDrawing)
{
    D3DVIEWPORT9 viewport;
    viewport.X = 5;
    viewport.Y = 3;
    viewport.Width = 40;
    viewport.Height = 24;
    const struct
    {
        bool blend;
        unsigned source, destination;
        std::uint32_t colour;
    } cases[] = {{true, D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, 0xFF336699u},
                 {true, D3D::BLEND_ONE, D3D::BLEND_ZERO, 0xFFFE0180u},
                 {false, D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, 0xFF000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        const float w = float(viewport.Width), h = float(viewport.Height);
        const auto twoTriangles = Target(viewport);
        Blend(c.blend, c.source, c.destination);
        Draw(Quad(0, 0, w, h, c.colour));
        const auto fill = Read(twoTriangles);

        const auto fourTriangles = Target(viewport);
        Blend(c.blend, c.source, c.destination);
        std::vector<FillVertex> halves = Quad(0, 0, w / 2, h, c.colour);
        const std::vector<FillVertex> right = Quad(w / 2, 0, w, h, c.colour);
        halves.insert(halves.end(), right.begin(), right.end());
        Draw(halves);
        const auto drawn = Read(fourTriangles);

        EXPECT_EQ(fill[(3 + 0) * kSide + 5], c.colour);
        EXPECT_EQ(fill[(3 + 23) * kSide + 5 + 39], c.colour);
        EXPECT_EQ(fill[2 * kSide + 5], kBackground);
        EXPECT_EQ(fill[(3 + 24) * kSide + 5], kBackground);
        int differing = 0;
        for (std::size_t i = 0; i < fill.size(); ++i)
            differing += fill[i] != drawn[i];
        EXPECT_EQ(differing, 0);
    }
}

// Fills that do not replace the whole viewport by one opaque colour are drawn as they are.
TEST_F(D3DCoreFill, OtherFillsAreDrawn)
{
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    const float side = float(kSide);
    const std::uint32_t red = 0xFFFF0000u;
    const std::vector<FillVertex> otherDiagonal = {
        {-0.5f, -0.5f, 0, red}, {side - 0.5f, -0.5f, 0, red}, {side - 0.5f, side - 0.5f, 0, red},
        {-0.5f, -0.5f, 0, red}, {side - 0.5f, -0.5f, 0, red}, {-0.5f, side - 0.5f, 0, red}};
    const struct
    {
        const char* what;
        std::vector<FillVertex> vertices;
        unsigned source, destination;
        int x, y;
        std::uint32_t expected;
    } cases[] = {
        // Red at half strength over the background, the alpha too blended.
        {"translucent", Quad(0, 0, side, side, 0x80FF0000u), D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, 10, 10,
         0xBF881018u},
        {"half the viewport", Quad(0, 0, side / 2, side, red), D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, 50, 10,
         kBackground},
        {"a quarter pixel short", Quad(0, 0, side - 0.25f, side, red), D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, 10,
         10, red},
        {"triangles on the other diagonal", otherDiagonal, D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA, kSide / 2,
         kSide - 2, kBackground},
        {"added to what lies beneath", Quad(0, 0, side, side, 0xFF000001u), D3D::BLEND_ONE, D3D::BLEND_ONE, 10, 10,
         kBackground + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto level = Target(viewport);
        Blend(true, c.source, c.destination);
        Draw(c.vertices);
        EXPECT_EQ(Read(level)[std::size_t(c.y) * kSide + std::size_t(c.x)], c.expected);
    }
}

// Draws announced for the first frame's end are drawn ahead on a helper, with no area and with every state put
// back: the device's own drawing afterwards (blended, from a colour array, sampling a target) is as without them,
// into the target it chose.
TEST_F(D3DCoreFill, DrawsPreparedAheadLeaveNoTrace)
{
    D3DDrawKind stretch;
    stretch.fvf = D3D::FVF_XYZ | D3D::FVF_DIFFUSE | D3D::FVF_TEX1;
    stretch.stride = 28;
    stretch.oneColour = true;
    stretch.colourOp = stretch.alphaOp = D3D::TOP_MODULATE;
    stretch.colourArg1 = stretch.alphaArg1 = D3D::TA_CURRENT;
    stretch.colourArg2 = stretch.alphaArg2 = D3D::TA_TEXTURE;
    stretch.minFilter = stretch.magFilter = D3D::TEXF_LINEAR;
    stretch.addressU = stretch.addressV = D3D::TADDRESS_CLAMP;
    stretch.textureFormat = D3D::FMT_A8R8G8B8;
    D3DDrawKind shaded;
    shaded.fvf = D3D::FVF_XYZ | D3D::FVF_DIFFUSE;
    shaded.stride = sizeof(FillVertex);
    shaded.flat = true;
    shaded.blend = true;
    shaded.srcBlend = D3D::BLEND_ONE;
    shaded.destBlend = D3D::BLEND_ONE;
    const D3DDrawKind kinds[] = {shaded, stretch};
    ASSERT_EQ(m_core->PrepareWindowDraws(kinds, 2), D3D::OK);

    // The device's next call takes the context back from the helper.
    D3DVIEWPORT9 viewport;
    viewport.Width = viewport.Height = kSide;
    const auto picture = Target(viewport);
    ASSERT_EQ(m_core->Clear(D3D::CLEAR_TARGET, 0xFF4080C0u, 1.0f), D3D::OK);

    // Translucent red over the background, the alpha too blended; then one draw of two colours.
    const auto level = Target(viewport);
    Blend(true, D3D::BLEND_SRCALPHA, D3D::BLEND_INVSRCALPHA);
    Draw(Quad(0, 0, 16, 16, 0x80FF0000u));
    std::vector<FillVertex> twoColours = Quad(16, 0, 32, 16, 0xFF00FF00u);
    const std::vector<FillVertex> blue = Quad(32, 0, 48, 16, 0xFF0000FFu);
    twoColours.insert(twoColours.end(), blue.begin(), blue.end());
    Draw(twoColours);

    // The picture target drawn into the lower half, modulated by half-bright grey.
    struct TexturedVertex
    {
        float x, y, z;
        std::uint32_t colour;
        float u, v;
    };
    const float side = float(kSide), half = side / 2;
    const std::uint32_t grey = 0xFF808080u;
    const TexturedVertex quad[] = {{-0.5f, half - 0.5f, 0, grey, 0, 0},       {side - 0.5f, half - 0.5f, 0, grey, 1, 0},
                                   {-0.5f, side - 0.5f, 0, grey, 0, 1},       {side - 0.5f, half - 0.5f, 0, grey, 1, 0},
                                   {side - 0.5f, side - 0.5f, 0, grey, 1, 1}, {-0.5f, side - 0.5f, 0, grey, 0, 1}};
    Blend(false, D3D::BLEND_ONE, D3D::BLEND_ZERO);
    m_core->SetFVF(D3D::FVF_XYZ | D3D::FVF_DIFFUSE | D3D::FVF_TEX1);
    m_core->SetTexture(0, picture->texture);
    m_core->SetStageState(0, D3D::TSS_COLOROP, D3D::TOP_MODULATE);
    m_core->SetStageState(0, D3D::TSS_COLORARG1, D3D::TA_TEXTURE);
    m_core->SetStageState(0, D3D::TSS_COLORARG2, D3D::TA_CURRENT);
    m_core->SetStageState(0, D3D::TSS_ALPHAOP, D3D::TOP_SELECTARG1);
    m_core->SetStageState(0, D3D::TSS_ALPHAARG1, D3D::TA_TEXTURE);
    ASSERT_EQ(m_core->DrawPrimitiveUP(D3D::PT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D::OK);
    m_core->SetTexture(0, nullptr);

    const auto pixels = Read(level);
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * kSide + std::size_t(x)]; };
    EXPECT_EQ(at(8, 8), 0xBF881018u);
    EXPECT_EQ(at(24, 8), 0xFF00FF00u);
    EXPECT_EQ(at(40, 8), 0xFF0000FFu);
    EXPECT_EQ(at(56, 8), kBackground);
    EXPECT_EQ(at(20, 48), 0xFF204060u);
}

// Managed textures drawn through the core: once OpenGL holds a texture's pixels its memory copy goes, and a lock
// reads it back first.
class D3DCoreTextures : public D3DCoreFill
{
protected:
    static constexpr unsigned kTextureSide = 8;

    void SetUp() override
    {
        D3DCoreFill::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        D3DVIEWPORT9 viewport;
        viewport.Width = viewport.Height = kSide;
        m_level = Target(viewport);
    }
    std::shared_ptr<CoreTexture> NewManaged(unsigned format)
    {
        return m_core->NewTexture(kTextureSide, kTextureSide, 0, format, D3D::POOL_MANAGED);
    }
    // The whole memory copy as a lock hands it out; empty when the lock fails.
    static std::vector<std::uint8_t> Locked(const std::shared_ptr<CoreTexture>& texture)
    {
        D3DLOCKED_RECT locked;
        if (!texture->Lock(nullptr, locked))
            return {};
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        std::vector<std::uint8_t> copy(bytes, bytes + texture->CopySize());
        LevelOf(texture)->Unlock();
        return copy;
    }
    static void Fill(const std::shared_ptr<CoreTexture>& texture, const std::vector<std::uint8_t>& bytes)
    {
        D3DLOCKED_RECT locked;
        ASSERT_TRUE(texture->Lock(nullptr, locked));
        ASSERT_EQ(bytes.size(), texture->CopySize());
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        ASSERT_TRUE(LevelOf(texture)->Unlock());
    }
    // Draws the texture texel for texel at the target's top left corner, replacing what lies there; the draw
    // uploads it.
    void DrawTexture(const std::shared_ptr<CoreTexture>& texture)
    {
        struct TexturedVertex
        {
            float x, y, z;
            std::uint32_t colour;
            float u, v;
        };
        const float side = float(kTextureSide) - 0.5f;
        const std::uint32_t white = 0xFFFFFFFFu;
        const TexturedVertex quad[] = {{-0.5f, -0.5f, 0, white, 0, 0}, {side, -0.5f, 0, white, 1, 0},
                                       {-0.5f, side, 0, white, 0, 1},  {side, -0.5f, 0, white, 1, 0},
                                       {side, side, 0, white, 1, 1},   {-0.5f, side, 0, white, 0, 1}};
        Blend(false, D3D::BLEND_ONE, D3D::BLEND_ZERO);
        m_core->SetFVF(D3D::FVF_XYZ | D3D::FVF_DIFFUSE | D3D::FVF_TEX1);
        m_core->SetTexture(0, texture);
        m_core->SetStageState(0, D3D::TSS_COLOROP, D3D::TOP_SELECTARG1);
        m_core->SetStageState(0, D3D::TSS_COLORARG1, D3D::TA_TEXTURE);
        m_core->SetStageState(0, D3D::TSS_ALPHAOP, D3D::TOP_SELECTARG1);
        m_core->SetStageState(0, D3D::TSS_ALPHAARG1, D3D::TA_TEXTURE);
        ASSERT_EQ(m_core->DrawPrimitiveUP(D3D::PT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D::OK);
        m_core->SetTexture(0, nullptr);
    }
    // The texels the last draws left at the target's top left corner, rows downwards.
    std::vector<std::uint32_t> Drawn()
    {
        const auto pixels = Read(m_level);
        std::vector<std::uint32_t> texels;
        for (unsigned y = 0; y < kTextureSide; ++y)
            for (unsigned x = 0; x < kTextureSide; ++x)
                texels.push_back(pixels[y * kSide + x]);
        return texels;
    }
    // Texel (x, y) as 0xAARRGGBB with the given alpha; every texel differs from the others.
    static std::uint32_t Texel(unsigned x, unsigned y, std::uint32_t alpha)
    {
        return alpha << 24 | (x * 31 + 5) << 16 | (y * 29 + 7) << 8 | (x * 8 + y);
    }
    static std::vector<std::uint8_t> Bytes(const std::vector<std::uint32_t>& words)
    {
        std::vector<std::uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
    static std::vector<std::uint32_t> Texels(std::uint32_t alpha)
    {
        std::vector<std::uint32_t> words;
        for (unsigned y = 0; y < kTextureSide; ++y)
            for (unsigned x = 0; x < kTextureSide; ++x)
                words.push_back(Texel(x, y, alpha));
        return words;
    }
    // An opaque A8R8G8B8 texture of the texels, drawn once.
    std::shared_ptr<CoreTexture> Uploaded()
    {
        auto texture = NewManaged(D3D::FMT_A8R8G8B8);
        if (texture) {
            Fill(texture, Bytes(Texels(0xFF)));
            DrawTexture(texture);
        }
        return texture;
    }

    std::shared_ptr<CoreSurface> m_level;
};

// What a lock reads after the upload is what it read before the copy was let go: the pixels as written, alpha made
// opaque for a texture without alpha, DXT5 blocks as they were. The copy is read back, drawn again after the
// unlock, and let go again.
TEST_F(D3DCoreTextures, AnUploadedTextureLetsItsCopyGoAndALockReadsItBack)
{
    std::vector<std::uint8_t> blocks(kTextureSide / 4 * kTextureSide / 4 * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = std::uint8_t(i * 37 + 11);
    const struct
    {
        const char* what;
        unsigned format;
        std::vector<std::uint8_t> written, read;
    } cases[] = {{"A8R8G8B8", D3D::FMT_A8R8G8B8, Bytes(Texels(0x80)), Bytes(Texels(0x80))},
                 {"X8R8G8B8", D3D::FMT_X8R8G8B8, Bytes(Texels(0x80)), Bytes(Texels(0xFF))},
                 {"DXT5", D3D::FMT_DXT5, blocks, blocks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto texture = NewManaged(c.format);
        ASSERT_TRUE(texture);
        Fill(texture, c.written);
        EXPECT_EQ(texture->bytes.size(), c.written.size()) << "kept until it is uploaded";
        DrawTexture(texture);
        EXPECT_NE(texture->glName, 0u);
        EXPECT_TRUE(texture->bytes.empty()) << "OpenGL holds the pixels";
        EXPECT_EQ(Locked(texture), c.read);
        EXPECT_TRUE(texture->dirty) << "unlocked, it uploads again";
        DrawTexture(texture);
        EXPECT_FALSE(texture->dirty);
        EXPECT_TRUE(texture->bytes.empty()) << "let go again after that upload";
        if (c.format != D3D::FMT_DXT5) {
            std::vector<std::uint32_t> words(c.read.size() / 4);
            std::memcpy(words.data(), c.read.data(), c.read.size());
            EXPECT_EQ(Drawn(), words);
        }
    }
}

// The engine writes a block into an uploaded texture through a discarding lock of the whole: the rest of the
// texture comes back with the copy and is drawn as before.
TEST_F(D3DCoreTextures, APartWrittenAfterTheUploadKeepsTheRest)
{
    const auto texture = Uploaded();
    ASSERT_TRUE(texture && texture->bytes.empty());

    const RECT block{2, 3, 5, 5};
    const std::uint32_t green = 0xFF00FF00u;
    D3DLOCKED_RECT locked;
    ASSERT_TRUE(texture->Lock(nullptr, locked));
    for (int y = block.top; y < block.bottom; ++y)
        for (int x = block.left; x < block.right; ++x)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &green, 4);
    ASSERT_TRUE(LevelOf(texture)->Unlock());
    DrawTexture(texture);

    const auto drawn = Drawn();
    for (unsigned y = 0; y < kTextureSide; ++y)
        for (unsigned x = 0; x < kTextureSide; ++x) {
            const bool inBlock =
                int(x) >= block.left && int(x) < block.right && int(y) >= block.top && int(y) < block.bottom;
            ASSERT_EQ(drawn[y * kTextureSide + x], inBlock ? green : Texel(x, y, 0xFF)) << x << ", " << y;
        }
}

// Where the copy cannot come back (another thread than the device's, a device that is gone) the lock fails and the
// texture stays unlocked; a texture uploaded while it is locked keeps the copy the lock handed out.
TEST_F(D3DCoreTextures, ALockWithoutItsCopyFailsCleanly)
{
    const auto texture = Uploaded();
    ASSERT_TRUE(texture && texture->bytes.empty());

    bool lockedElsewhere = true;
    std::thread([&] {
        D3DLOCKED_RECT locked;
        lockedElsewhere = texture->Lock(nullptr, locked);
    }).join();
    EXPECT_FALSE(lockedElsewhere) << "no context on that thread";
    EXPECT_FALSE(texture->locked);
    EXPECT_TRUE(texture->bytes.empty());
    EXPECT_EQ(Locked(texture), Bytes(Texels(0xFF))) << "this thread reads it back";

    D3DLOCKED_RECT held;
    ASSERT_TRUE(texture->Lock(nullptr, held));
    DrawTexture(texture);
    ASSERT_FALSE(texture->bytes.empty()) << "the lock's copy stays";
    EXPECT_EQ(held.pBits, static_cast<void*>(texture->bytes.data()));
    std::memset(held.pBits, 0x42, texture->CopySize());
    ASSERT_TRUE(LevelOf(texture)->Unlock());
    DrawTexture(texture);
    ASSERT_TRUE(texture->bytes.empty());

    m_level.reset();
    m_core.reset();
    D3DLOCKED_RECT locked;
    EXPECT_FALSE(texture->Lock(nullptr, locked)) << "no device";
    EXPECT_FALSE(texture->locked);
}

} // namespace
