#pragma once

#include "Renderer/ImageTexture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

// The texture base both Direct3D back ends share: decoded 32-bit pixels wait in memory until the first upload.
class D3DTexture : public ImageTexture
{
public:
    D3DTexture() = default;

    bool LoadDecoded(const std::string& path, int first, int second) override;
    // Drops the device objects and the pending pixels; back to 1 x 1.
    virtual void Release() = 0;

    // Not above the renderer's maximum, and powers of two unless the renderer takes any size.
    static bool IsSizeAllowed(int width, int height, bool powerOfTwoRequired);
    static bool RendererAllowsSize(int width, int height);

    bool HasPending() const { return pending != nullptr; }
    uint32_t* GetPending() { return pending.get(); }

    // width x height words of 0xAARRGGBB, or none.
    std::unique_ptr<uint32_t[]> pending;
};

} // namespace Nimbo
