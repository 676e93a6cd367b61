/*
 * Binds two materials to successive texture stages and sets OpenGL's texture environment to
 * combine a texture with the previous stage's result. The operation decides the colour formula and
 * alphaMode the alpha formula, each through a combine function and the order of its two sources.
 */
#include "Renderer/Renderer/OpenGl/GlCombiner.h"

#include "Renderer/Renderer/OpenGl/GlRenderer.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace Nimbo {

bool GlCombiner::Bind(int stage)
{
    if (first)
        first->Bind(stage);
    // Read only after first is bound, since Bind may change stageCount, as it does here. With
    // stage 0 and a first of two stages, second goes to stage 2, and a one-stage second makes the
    // total 3. A missing first still takes up one stage.
    const int firstStages = first ? std::max<int>(first->stageCount, 1) : 1;
    if (second)
        second->Bind(stage + firstStages);
    stageCount = int16_t(firstStages + (second ? std::max<int>(second->stageCount, 1) : 0));
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    if (!renderer)
        return true;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    GLint rgb0 = GL_TEXTURE, rgb1 = GL_PREVIOUS, alpha0 = GL_TEXTURE, alpha1 = GL_PREVIOUS;
    GLint combineRgb = GL_MODULATE;
    switch (operation) {
    case Add:
        combineRgb = GL_ADD;
        break;
    case Subtract:
        combineRgb = GL_SUBTRACT;
        // GL_SUBTRACT computes source 0 minus source 1, so the swap gives the previous colour
        // minus the texture's.
        std::swap(rgb0, rgb1);
        break;
    case FirstOnly:
        combineRgb = GL_REPLACE;
        break;
    case SecondOnly:
        combineRgb = GL_REPLACE;
        std::swap(rgb0, rgb1);
        break;
    default:
        break;
    }
    // Mode 0 keeps the previous stage's alpha, 1 takes the texture's and 2 multiplies them. Any
    // other mode leaves -1, and the alpha function already set stays.
    GLint combineAlpha = -1;
    if (alphaMode == 0) {
        combineAlpha = GL_REPLACE;
        std::swap(alpha0, alpha1);
    } else if (alphaMode == 1) {
        combineAlpha = GL_REPLACE;
    } else if (alphaMode == 2) {
        combineAlpha = GL_MODULATE;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, rgb0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, rgb1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, alpha0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, alpha1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, combineRgb);
    if (combineAlpha != -1)
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, combineAlpha);
    // The environment no longer matches the stage's cached operations, so the next setter must send them again.
    renderer->InvalidateStageOps(renderer->GetCurrentStage());
    renderer->SetBlendFunc(4, 5);
    renderer->EnableBlending(true);
    return true;
}

} // namespace Nimbo
