// The whole picture path by file name, as a back end loads an image: the colour picture, an alpha companion and a
// "_mask.bmp" hit mask, given as up to three parts split at the file marker. The first byte picks the extensions
// and whether the name is given without one (so the extensions are probed).
#include "FuzzSupport.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDecoders.h"

namespace {

const char* const kExtensions[] = {".tga", ".jpg", ".png", ".gif"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const std::string colourName = std::string("pic") + kExtensions[choice & 3];
    const std::string alphaName = std::string("_pic") + kExtensions[(choice >> 2) & 3];
    for (const char* extension : kExtensions) {
        NimboFuzz::RemoveFile(std::string("pic") + extension);
        NimboFuzz::RemoveFile(std::string("_pic") + extension);
    }
    NimboFuzz::RemoveFile("pic_mask.bmp");

    const auto parts = NimboFuzz::SplitInput(data + 1, size - 1, NimboFuzz::kFileMarker, 3);
    NimboFuzz::PutFile(colourName, parts[0]);
    if (parts.size() > 1)
        NimboFuzz::PutFile(alphaName, parts[1]);
    if (parts.size() > 2)
        NimboFuzz::PutFile("pic_mask.bmp", parts[2]);

    const bool probe = (choice & 0x10) != 0;
    Nimbo::LoadImageFile(probe ? "pic" : colourName, parts.size() > 1);
    auto image = NimboFuzz::MakeDecodingImage();
    image->LoadFile(colourName, parts.size() > 1 ? alphaName : std::string());
    image->HitTestMask(1.0f, 1.0f);
    return 0;
}
