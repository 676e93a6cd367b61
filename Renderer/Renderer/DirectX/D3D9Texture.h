#pragma once

#include "Renderer/Renderer/DirectX/D3DFrameBuffer.h"
#include "Renderer/Renderer/DirectX/D3DTexture.h"
#include "platform/Direct3D9.h"

#include <memory>
#include <string>

namespace Nimbo {

// A Direct3D 9 texture: managed textures filled from pending pixels or ".dds" files, render-target textures
// with their frame buffer, and read-back of pixels.
class D3D9Texture : public D3DTexture
{
public:
    D3D9Texture() = default;
    ~D3D9Texture() override;

    bool IsResident() const override { return m_deviceTexture && !pending; }
    bool Upload() override;
    bool SaveBmp(const std::string& path) override;
    bool Create(int newWidth, int newHeight) override;
    bool LoadCompressed(const std::string& path, int first, int second) override;
    void Release() override;

    bool CreateRenderTarget(int newWidth, int newHeight);
    bool WritePixels(const uint32_t* pixels, int blockWidth, int blockHeight, int x, int y, bool turned);
    // Takes the caller's buffer of width x height words; the caller's pointer becomes none.
    bool AdoptPixels(std::unique_ptr<uint32_t[]>& pixels, int newWidth, int newHeight);
    bool ReadPixels(int x, int y, int blockWidth, int blockHeight, uint32_t* out);
    void OnDeviceLost();
    void OnDeviceReset();

    Platform::IDirect3DTexture9* GetDeviceTexture() const { return m_deviceTexture.get(); }
    D3DFrameBuffer& GetFrameBuffer() { return m_frameBuffer; }
    bool IsRenderTarget() const { return m_renderTarget; }
    bool IsRegistered() const { return m_registered; }
    void SetSelf(const std::shared_ptr<D3D9Texture>& self) { m_self = self; }

    int frameStamp = -1;

private:
    void ReleaseDeviceObjects();
    bool MakeRenderTargetTexture(int w, int h);
    void LeaveResetList();

    bool m_renderTarget = false;
    bool m_registered = false;
    std::shared_ptr<Platform::IDirect3DTexture9> m_deviceTexture;
    std::weak_ptr<D3D9Texture> m_self;
    D3DFrameBuffer m_frameBuffer;
};

} // namespace Nimbo
