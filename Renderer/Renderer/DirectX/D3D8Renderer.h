#pragma once

#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "platform/Direct3D8.h"

namespace Nimbo {

// The second Direct3D back end: the Direct3D 9 design carried over to a Direct3D 8 device. The device is seen
// through a Direct3D 9 view of it, so the textures, images, combiners and frame buffers of Direct3D 9 serve here
// unchanged; what differs is how the device is made and reset, and that there is no constant blend colour.
class D3D8Renderer : public D3D9Renderer
{
public:
    void SetVSync(bool on) override;
    void SetBlendColor(uint32_t) override {}
    void SetBlendFunc(int source, int destination) override;
    // The device and the Direct3D object go before the library that made them, as in Direct3D 9: this back end
    // holds its own references to both.
    bool Shutdown() override;

    Platform::IDirect3DDevice8* GetDevice8() const { return m_device8.get(); }

protected:
    bool OpenDevice(Platform::D3DLibrary* library, std::uint32_t window) override;
    Platform::D3DPRESENT_PARAMETERS WindowedRetryParameters() const override;
    bool ResendsEveryStage() const override { return true; }

private:
    std::shared_ptr<Platform::IDirect3D8> m_direct3D8;
    std::shared_ptr<Platform::IDirect3DDevice8> m_device8;
};

// Makes "-dx8" and the fallback of the default renderer choice find this back end.
void RegisterD3D8RendererBackend();

} // namespace Nimbo
