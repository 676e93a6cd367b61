#pragma once
// A null renderer whose pictures keep their size and their alpha in memory: it draws nothing and needs no device,
// but every picture it loads is decoded on the CPU, so that cel sizes, hit maps from the alpha and hit masks come
// out as a real back end gives them. The headless runs of the games use it, where the plain null renderer's 1 x 1
// pictures would leave every picture-dependent rule (clicks, luggage, guests' hit areas) without its picture.

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageTexture.h"
#include "Renderer/NullImage.h"
#include "Renderer/NullRenderer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Nimbo {

// The alpha of a picture (or of a whole atlas), one byte per pixel, rows of width bytes.
class MemoryTexture : public ImageTexture
{
public:
    bool IsResident() const override { return true; }
    bool Upload() override { return true; }
    bool Create(int newWidth, int newHeight) override;
    // Compressed textures are not read: the decoded picture is.
    bool LoadCompressed(const std::string&, int, int) override { return false; }
    bool LoadDecoded(const std::string& path, int first, int second) override;

    // Takes the alpha of width x height 0xAARRGGBB words.
    void SetFromWords(const uint32_t* words, int newWidth, int newHeight);
    // Takes a picture of the header's size whose alpha is decoded when it is first read (most pictures of a level
    // are never asked for theirs). A picture that then does not decode logs so and reads as opaque.
    void SetDeferred(DeferredImage picture);
    // Writes the alpha of a width x height block of words at (x, y); turned by 90 degrees with transpose, as an
    // atlas place holds a turned picture. False when the block does not fit.
    bool Blit(const uint32_t* words, int blockWidth, int blockHeight, int x, int y, bool transpose);
    // Copies a block as white words with the kept alpha; false when it does not lie inside.
    bool Read(int x, int y, int blockWidth, int blockHeight, uint32_t* destination) const;

private:
    // Decodes a deferred picture: every use of the alpha comes here first, under the lock, since a picture loaded on
    // the loader thread may be read on the game's.
    void Decode() const;

    mutable std::mutex m_decodeLock;
    mutable std::unique_ptr<DeferredImage> m_deferred;
    mutable std::vector<uint8_t> m_alpha;
};

class MemoryImage : public Image
{
public:
    int Reset() override;
    bool Bind(int) override { return true; }
    std::shared_ptr<ImageTexture> AcquireTexture(int textureWidth, int textureHeight) override;
    std::shared_ptr<ImageTexture> GetTexture() const override { return m_texture; }
    bool SetTexture(std::shared_ptr<ImageTexture> texture) override;
    bool LoadFile(const std::string& path, const std::string& alphaPath) override;
    bool CreateRenderTarget(int targetWidth, int targetHeight, int flags) override;
    bool CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels) override;
    std::intptr_t Identity(std::intptr_t value) override { return value; }
    bool GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination) override;
    bool HasTexture() const override { return m_texture != nullptr; }

private:
    std::shared_ptr<MemoryTexture> m_texture;
};

class MemoryRenderer : public NullRenderer
{
public:
    std::shared_ptr<Image> CreateImage() override { return std::make_shared<MemoryImage>(); }
    std::shared_ptr<ImageTexture> CreateTexture() override { return std::make_shared<MemoryTexture>(); }
    // Pictures keep only their alpha, which drawing never changes.
    bool DrawsNothing() const override { return true; }
};

} // namespace Nimbo
