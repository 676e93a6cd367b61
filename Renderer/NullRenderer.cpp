/*
 * Supplies the null image and combiner, keeping their definitions out of the renderer's header.
 */
#include "Renderer/NullRenderer.h"

#include "Renderer/NullImage.h"

namespace Nimbo {

std::shared_ptr<Image> NullRenderer::CreateImage()
{
    return std::make_shared<NullImage>();
}
std::shared_ptr<Combiner> NullRenderer::CreateCombiner()
{
    return std::make_shared<NullCombiner>();
}

} // namespace Nimbo
