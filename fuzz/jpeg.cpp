// A JPEG picture decoded from memory.
#include "FuzzSupport.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Nimbo::MemoryImageSource source(data, size);
    Nimbo::DecodeJpeg(source);
    return 0;
}
