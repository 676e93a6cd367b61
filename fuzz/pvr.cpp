// A PVR texture file read through the file layer, kept as stored and decoded to RGBA.
#include "FuzzSupport.h"

#include "Renderer/CompressedTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("tex.pvr", data, size);
    for (bool decode : {false, true}) {
        int width = 0, height = 0, format = 0;
        bool hasAlpha = false;
        std::vector<uint8_t> pixels;
        Nimbo::LoadPvrFile("tex.pvr", width, height, format, hasAlpha, pixels, decode);
    }
    return 0;
}
