#pragma once

#include "Renderer/Renderer/OpenGl/GlRenderer.h"

namespace Nimbo {

// Desktop OpenGL: completes the enumeration table and supplies the texture-unit query and glOrtho.
class GlRendererDesktop : public GlRenderer
{
public:
    GlRendererDesktop();

    int QueryTextureUnits() override;
    void Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) override;
};

} // namespace Nimbo
