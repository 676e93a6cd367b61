/*
 * Loads pictures on the CPU and keeps one alpha byte per pixel, which GetPixels hands back as
 * white words. An image with its own texture normally stores just the header's size and a deferred
 * picture, decoded at the first Read or Blit. An atlas image is decoded at once and written into
 * the shared texture. The texture's lock covers the deferred picture and the alpha, so loading and
 * reading may happen on different threads.
 */
#include "Renderer/MemoryRenderer.h"

#include "Renderer/ImageDecoders.h"
#include "engine/core/Log.h"

namespace Nimbo {

// A new texture starts fully transparent, and a picture still waiting to be decoded is dropped so
// that it cannot overwrite the new contents later.
bool MemoryTexture::Create(int newWidth, int newHeight)
{
    if (!IsAcceptableImageSize(newWidth, newHeight))
        return false;
    std::lock_guard<std::mutex> hold(m_decodeLock);
    m_deferred.reset();
    m_alpha.assign(size_t(newWidth) * size_t(newHeight), 0);
    width = newWidth;
    height = newHeight;
    byteSize = newWidth * newHeight;
    type = Uncompressed;
    return true;
}

bool MemoryTexture::LoadDecoded(const std::string& path, int first, int second)
{
    // The two numbers serve only as an early size check before the costly decode; if either is not
    // positive, the check is skipped.
    if (first > 0 && second > 0 && !IsAcceptableImageSize(first, second))
        return false;
    std::unique_ptr<uint32_t[]> words;
    int w = 0, h = 0;
    if (!LoadImageBits(path, words, w, h, false) || !words)
        return false;
    SetFromWords(words.get(), w, h);
    return true;
}

void MemoryTexture::SetFromWords(const uint32_t* words, int newWidth, int newHeight)
{
    const size_t count = size_t(newWidth) * size_t(newHeight);
    std::lock_guard<std::mutex> hold(m_decodeLock);
    m_deferred.reset();
    m_alpha.resize(count);
    // Only the top byte is kept: 0x80FF0000 is stored as 0x80.
    for (size_t i = 0; i < count; ++i)
        m_alpha[i] = uint8_t(words[i] >> 24);
    width = newWidth;
    height = newHeight;
    byteSize = int(count);
    type = Uncompressed;
}

void MemoryTexture::SetDeferred(DeferredImage picture)
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    width = picture.width;
    height = picture.height;
    byteSize = width * height;
    type = Uncompressed;
    // The alpha stays empty until Decode fills it, while the size is already available from the
    // header.
    m_alpha.clear();
    m_deferred = std::make_unique<DeferredImage>(std::move(picture));
}

// The caller must hold m_decodeLock, because this changes the mutable members without taking it.
void MemoryTexture::Decode() const
{
    if (!m_deferred)
        return;
    // Moving the picture out leaves m_deferred null, so decoding is tried once, even when it
    // fails.
    const std::unique_ptr<DeferredImage> picture = std::move(m_deferred);
    const size_t count = size_t(picture->width) * size_t(picture->height);
    const std::unique_ptr<uint32_t[]> words = DecodeDeferred(*picture, false);
    if (!words) {
        NIMBO_LOG(LogWarning, "image %s could not be decoded; its alpha is taken as opaque", picture->path.c_str());
        m_alpha.assign(count, 0xFF);
        return;
    }
    m_alpha.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_alpha[i] = uint8_t(words[i] >> 24);
}

bool MemoryTexture::Blit(const uint32_t* words, int blockWidth, int blockHeight, int x, int y, bool transpose)
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    // The waiting picture must be decoded first; otherwise the alpha would still be empty and the
    // size test below would refuse the block.
    Decode();
    const int placedWidth = transpose ? blockHeight : blockWidth;
    const int placedHeight = transpose ? blockWidth : blockHeight;
    // The sums are made in 64 bits so that a large x or y cannot overflow and pass the test.
    if (!words || x < 0 || y < 0 || blockWidth <= 0 || blockHeight <= 0 || int64_t(x) + placedWidth > width ||
        int64_t(y) + placedHeight > height || m_alpha.size() < size_t(width) * size_t(height))
        return false;
    for (int row = 0; row < blockHeight; ++row)
        for (int column = 0; column < blockWidth; ++column) {
            // Turned as the atlas packer turns a picture: source row r lands in column height - 1 - r.
            const int tx = transpose ? x + blockHeight - 1 - row : x + column;
            // A block 3 wide and 2 high placed at (10, 20) covers 2 by 3 pixels when turned; its
            // row 0, column 2 lands at (11, 22).
            const int ty = transpose ? y + column : y + row;
            m_alpha[size_t(ty) * size_t(width) + size_t(tx)] =
                uint8_t(words[size_t(row) * size_t(blockWidth) + size_t(column)] >> 24);
        }
    return true;
}

bool MemoryTexture::Read(int x, int y, int blockWidth, int blockHeight, uint32_t* destination) const
{
    std::lock_guard<std::mutex> hold(m_decodeLock);
    Decode();
    if (!destination || x < 0 || y < 0 || blockWidth <= 0 || blockHeight <= 0 || int64_t(x) + blockWidth > width ||
        int64_t(y) + blockHeight > height || m_alpha.size() < size_t(width) * size_t(height))
        return false;
    for (int row = 0; row < blockHeight; ++row) {
        const uint8_t* source = m_alpha.data() + size_t(y + row) * size_t(width) + size_t(x);
        uint32_t* target = destination + size_t(row) * size_t(blockWidth);
        // Colour was not kept, so it is filled with white: alpha 0x80 gives 0x80FFFFFF.
        for (int column = 0; column < blockWidth; ++column)
            target[column] = (uint32_t(source[column]) << 24) | 0xFFFFFFu;
    }
    return true;
}

int MemoryImage::Reset()
{
    // Gives up only this image's share; a texture shared with other atlas images lives on with
    // them.
    m_texture.reset();
    ClearAtlasPlacement();
    return Image::Reset();
}

std::shared_ptr<ImageTexture> MemoryImage::AcquireTexture(int textureWidth, int textureHeight)
{
    auto texture = std::make_shared<MemoryTexture>();
    if (!texture->Create(textureWidth, textureHeight))
        return nullptr;
    // Assigned only after Create succeeds, so a refused size leaves the present texture in place.
    m_texture = texture;
    return m_texture;
}

bool MemoryImage::SetTexture(std::shared_ptr<ImageTexture> texture)
{
    // A texture of another class turns into null here, which leaves the image without one.
    m_texture = std::dynamic_pointer_cast<MemoryTexture>(texture);
    return true;
}

bool MemoryImage::LoadFile(const std::string& path, const std::string& alphaPath)
{
    // A picture of its own is decoded once its alpha is read; a place in an atlas takes its alpha now.
    DeferredImage deferred;
    if (!inAtlas && PeekImageWithAlpha(path, alphaPath, deferred)) {
        // The size is read before the picture is moved into the texture.
        width = deferred.width;
        height = deferred.height;
        m_texture = std::make_shared<MemoryTexture>();
        m_texture->SetDeferred(std::move(deferred));
        uploaded = true;
        FinishLoad(path, alphaPath);
        return true;
    }
    int w = 0, h = 0;
    std::unique_ptr<uint32_t[]> words = LoadImageWithAlpha(path, alphaPath, w, h, false);
    bool result = true;
    if (!words) {
        NIMBO_LOG(LogWarning, "image %s could not be decoded; a stand-in pattern takes its place", path.c_str());
        const std::vector<uint32_t> pattern = FallbackPixels();
        words = std::make_unique<uint32_t[]>(pattern.size());
        std::copy(pattern.begin(), pattern.end(), words.get());
        w = h = kFallbackSide;
        // The image is still set up completely with the pattern; only the return value tells the
        // caller that decoding failed.
        result = false;
    }
    // A place in an atlas whose texture is already read takes the picture there; otherwise it has its own.
    if (inAtlas && !(m_texture && m_texture->Blit(words.get(), w, h, atlasX, atlasY, rotated)))
        ClearAtlasPlacement();
    // An image whose Blit succeeded skips this and keeps the shared texture.
    if (!inAtlas) {
        m_texture = std::make_shared<MemoryTexture>();
        m_texture->SetFromWords(words.get(), w, h);
    }
    width = w;
    height = h;
    uploaded = true;
    FinishLoad(path, alphaPath);
    return result;
}

bool MemoryImage::CreateRenderTarget(int targetWidth, int targetHeight, int)
{
    if (targetWidth <= 0 || targetHeight <= 0)
        return false;
    // Comes after the check, so a non-positive size leaves the image as it was.
    Reset();
    if (!AcquireTexture(targetWidth, targetHeight))
        return false;
    width = targetWidth;
    height = targetHeight;
    uploaded = true;
    return true;
}

bool MemoryImage::CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels)
{
    // Checked before Reset, so refused input does not cost the image its present contents.
    if (!pixels || !IsAcceptableImageSize(pixelWidth, pixelHeight))
        return false;
    Reset();
    m_texture = std::make_shared<MemoryTexture>();
    m_texture->SetFromWords(pixels, pixelWidth, pixelHeight);
    width = pixelWidth;
    height = pixelHeight;
    uploaded = true;
    // FinishLoad is not called on this path, so the corners and the stage count are set here.
    UpdateTextureCorners();
    stageCount = 1;
    return true;
}

// The coordinates are those of the texture: for an image in an atlas, its place is not added here.
bool MemoryImage::GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination)
{
    return m_texture && m_texture->Read(x, y, pixelWidth, pixelHeight, destination);
}

} // namespace Nimbo
