// A "_mask.bmp" hit mask: a 1-bit BMP read into mask words.
#include "FuzzSupport.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Nimbo::MemoryImageSource source(data, size);
    std::vector<uint32_t> mask;
    int width = 0, height = 0;
    Nimbo::LoadHitMaskBits(source, mask, width, height);
    return 0;
}
