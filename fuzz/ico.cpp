// A Windows ".ico" file, as the window icon is read.
#include "FuzzSupport.h"

#include "platform/IcoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Nimbo::Platform::IcoImage image;
    std::string error;
    Nimbo::Platform::DecodeIco(bytes, image, error);
    return 0;
}
