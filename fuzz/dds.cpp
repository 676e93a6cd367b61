// A ".dds" texture: opened through the file layer as a back end does, then its DXT5 data decoded at the size its
// header states (whole surface and a sub-rectangle), as the software paths do.
#include "FuzzSupport.h"

#include "Renderer/CompressedTexture.h"
#include "Renderer/ImageDecoders.h"
#include "engine/core/PakFileSystem.h"

#include <cstring>

namespace {

int ReadSide(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int(v & 0x7fffffff);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("tex.dds", data, size);
    int64_t dataSize = 0;
    int type = 0;
    Nimbo::PakFile* file = Nimbo::OpenDdsFile("tex.dds", dataSize, type);
    if (!file)
        return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(dataSize));
    const bool read = Nimbo::PakFileRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    Nimbo::PakFileClose(file);
    if (!read || size < 20)
        return 0;
    const int height = ReadSide(data + 12), width = ReadSide(data + 16);
    if (!Nimbo::IsAcceptableImageSize(width, height) || Nimbo::DxtSurfaceBytes(type, width, height) != bytes.size())
        return 0;
    const int w4 = (width + 3) & ~3, h4 = (height + 3) & ~3;
    std::vector<uint32_t> pixels(size_t(w4) * size_t(h4));
    const int pitch = (w4 / 4) * Nimbo::DxtBlockBytes(type);
    Nimbo::DecodeDxtSurface(type, bytes.data(), bytes.size(), w4, h4, pitch, pixels.data());
    Nimbo::BlockRect aligned;
    Nimbo::AlignRectTo4(1, 1, width - 1, height - 1, aligned);
    if (width > 1 && height > 1)
        Nimbo::DecodeDxtBlocks(bytes.data(), bytes.size(), type, pitch, {1, 1, width - 1, height - 1}, aligned,
                               pixels.data());
    return 0;
}
