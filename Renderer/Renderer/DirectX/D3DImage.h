#pragma once

#include "Renderer/Image.h"

namespace Nimbo {

// The image base of both Direct3D back ends.
class D3DImage : public Image
{
public:
    D3DImage() = default;
    ~D3DImage() override = default;
};

} // namespace Nimbo
