#include "Renderer/Renderer.h"

#include "Renderer/Image.h"

namespace Nimbo {

std::shared_ptr<Image> Renderer::CreateImageFlagged()
{
    std::shared_ptr<Image> image = CreateImage();
    if (image) {
        image->SetUploaded(true);
        image->SetHidden(true);
    }
    return image;
}

} // namespace Nimbo
