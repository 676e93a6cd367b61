/*
 * Holds a picture's pixels through a shared pointer to a GlTexture, so the texture lives as long
 * as the last image that uses it. The image also keeps a weak pointer to itself, which its creator
 * must set with SetSelf once a shared_ptr owns the image.
 */
#pragma once

#include "Renderer/Image.h"

#include <memory>

namespace Nimbo {

class GlTexture;

// An image over a shared OpenGL texture; atlas images share one.
class GlImage : public Image
{
public:
    GlImage() = default;
    ~GlImage() override;

    int Reset() override;
    bool Bind(int stage) override;
    std::shared_ptr<ImageTexture> AcquireTexture(int textureWidth, int textureHeight) override;
    std::shared_ptr<ImageTexture> GetTexture() const override;
    bool SetTexture(std::shared_ptr<ImageTexture> texture) override;
    bool IsUploaded() const override { return uploaded; }
    bool LoadFile(const std::string& path, const std::string& alphaPath) override;
    bool CreateRenderTarget(int targetWidth, int targetHeight, int flags) override;
    bool CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels) override;
    std::intptr_t Identity(std::intptr_t value) override { return value; }
    bool GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination) override;
    bool HasTexture() const override { return m_texture != nullptr; }
    virtual std::shared_ptr<GlTexture> NewTexture();

    const std::shared_ptr<GlTexture>& GetGlTexture() const { return m_texture; }
    std::shared_ptr<GlImage> Self() const { return m_self.lock(); }
    void SetSelf(const std::shared_ptr<GlImage>& self) { m_self = self; }

private:
    std::shared_ptr<GlTexture> m_texture;
    // Weak, because a shared pointer to itself would keep the image alive for ever. Self returns
    // null until SetSelf has run.
    std::weak_ptr<GlImage> m_self;
};

} // namespace Nimbo
