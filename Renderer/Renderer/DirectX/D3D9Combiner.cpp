/*
 * Binds two materials to successive texture stages, then sets filters, blending and the combining
 * operations on the stage of the second.
 */
#include "Renderer/Renderer/DirectX/D3D9Combiner.h"

#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "engine/core/System.h"

#include <algorithm>

namespace Nimbo {

bool D3D9Combiner::Bind(int stage)
{
    if (first)
        first->Bind(stage);
    // The first material may take several stages: with a stageCount of 2 at stage 0, the second
    // goes to stage 2. A count below 1 still takes one.
    const int n = first ? std::max<int>(first->stageCount, 1) : 1;
    const int second_stage = stage + n;
    if (second)
        second->Bind(second_stage);
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer || !renderer->SetTextureStage(second_stage))
        return true;
    renderer->SetMinFilter(FilterLinear);
    renderer->SetMagFilter(FilterLinear);
    renderer->SetBlendFunc(BlendSrcAlpha, BlendInvSrcAlpha);
    if (IsInTable(operation, OperationCount))
        renderer->SetColorOp(operation);
    // Alpha mode 0 keeps the first material's alpha, 1 the second's, 2 multiplies them.
    renderer->SetAlphaOp(alphaMode == 0 ? OpVertexColour : alphaMode == 1 ? OpTexture : OpModulate);
    return true;
}

} // namespace Nimbo
