#include "Renderer/Renderer/OpenGl/GlRendererDesktop.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Nimbo {

GlRendererDesktop::GlRendererDesktop()
{
    m_enums.blend[10] = GL_CONSTANT_COLOR;
    m_enums.blend[11] = GL_ONE_MINUS_CONSTANT_COLOR;
    // Clamping to the edge, as Direct3D's clamp does: GL_CLAMP would blend the border colour into the edges of a
    // picture drawn scaled with linear filtering.
    m_enums.address[1] = GL_CLAMP_TO_EDGE;
    m_enums.fill[0] = GL_POINT;
    m_enums.fill[1] = GL_LINE;
    m_enums.fill[2] = GL_FILL;
    m_enums.framebuffer[7] = GL_DEPTH_COMPONENT24;
    m_enums.combineSources[0] = GL_SOURCE0_RGB;
    m_enums.combineSources[1] = GL_SOURCE1_RGB;
    m_enums.combineSources[2] = GL_SOURCE0_ALPHA;
    m_enums.combineSources[3] = GL_SOURCE1_ALPHA;
}

int GlRendererDesktop::QueryTextureUnits()
{
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    return units;
}

void GlRendererDesktop::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    glOrtho(left, right, bottom, top, nearZ, farZ);
}

} // namespace Nimbo
