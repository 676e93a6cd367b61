#include "Renderer/Renderer.h"

#include "Renderer/Image.h"

#include <atomic>

namespace Nimbo {
namespace {

// Textures are filled on the loader thread as well as on the main thread.
std::atomic<uint64_t> g_textureContentGeneration{0};

} // namespace

uint64_t TextureContentGeneration()
{
    return g_textureContentGeneration.load(std::memory_order_acquire);
}

void NoteTextureContentChange()
{
    g_textureContentGeneration.fetch_add(1, std::memory_order_acq_rel);
}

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
