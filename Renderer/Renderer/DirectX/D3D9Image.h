#pragma once

#include "Renderer/Renderer/DirectX/D3DImage.h"

#include <memory>

namespace Nimbo {

class D3D9Texture;

// An image over a Direct3D 9 texture of its own, or over its place in a shared atlas texture.
class D3D9Image : public D3DImage
{
public:
    D3D9Image() = default;
    ~D3D9Image() override;

    int Reset() override;
    bool Bind(int stage) override;
    std::shared_ptr<ImageTexture> AcquireTexture(int textureWidth, int textureHeight) override;
    // Uploads pending pixels first, so they reach the device the first time the image is bound.
    std::shared_ptr<ImageTexture> GetTexture() const override;
    bool SetTexture(std::shared_ptr<ImageTexture> texture) override;
    bool IsUploaded() const override { return uploaded; }
    bool LoadFile(const std::string& path, const std::string& alphaPath) override;
    bool CreateRenderTarget(int targetWidth, int targetHeight, int flags) override;
    bool CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels) override;
    std::intptr_t Identity(std::intptr_t value) override { return value; }
    bool GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination) override;
    bool HasTexture() const override { return m_texture != nullptr; }

    const std::shared_ptr<D3D9Texture>& GetD3D9Texture() const { return m_texture; }

private:
    void NewTexture();

    std::shared_ptr<D3D9Texture> m_texture;
};

} // namespace Nimbo
