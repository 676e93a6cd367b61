#pragma once

#include "Renderer/Combiner.h"
#include "Renderer/Image.h"

namespace Nimbo {

// The null renderer's image: 1 x 1, accepts every load and draws nothing.
class NullImage : public Image
{
public:
    NullImage() = default;

    bool Bind(int) override { return true; }
    bool LoadFile(const std::string&, const std::string&) override { return true; }
    bool CreateRenderTarget(int, int, int) override { return true; }
    // Creating from nothing is no success, even without a device.
    bool CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels) override
    {
        return pixels && pixelWidth > 0 && pixelHeight > 0;
    }
    std::intptr_t Identity(std::intptr_t value) override { return value; }
};

class NullCombiner : public Combiner
{
public:
    int Reset() override { return 0; }
    bool Bind(int) override { return true; }
};

} // namespace Nimbo
