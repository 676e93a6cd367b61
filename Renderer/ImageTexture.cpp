#include "Renderer/ImageTexture.h"

namespace Nimbo {

bool ImageTexture::LoadFile(const std::string& path, int first, int second, int parameter)
{
    loadedVersion = requiredVersion;
    loadParameter = parameter;
    if (LoadCompressed(path, first, second) || LoadDecoded(path, first, second))
        return true;
    loadedVersion = 0;
    return false;
}

bool ImageTexture::SaveBmp(const std::string&)
{
    return false;
}

} // namespace Nimbo
