// A PNG picture decoded from memory, in its usual byte order and with red and blue exchanged.
#include "FuzzSupport.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool redFirst : {false, true}) {
        Nimbo::MemoryImageSource source(data, size);
        Nimbo::DecodePng(source, redFirst);
    }
    return 0;
}
