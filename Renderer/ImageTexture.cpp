/*
 * Tracks which version of its contents a texture holds, and loads files by trying the compressed
 * form before the decoded one.
 */
#include "Renderer/ImageTexture.h"

#include "Renderer/Renderer.h"

namespace Nimbo {

int ImageTexture::BumpLoadedVersion()
{
    NoteTextureContentChange();
    return ++loadedVersion;
}

void ImageTexture::SetLoadedVersion(int version)
{
    NoteTextureContentChange();
    loadedVersion = version;
}

bool ImageTexture::LoadFile(const std::string& path, int first, int second, int parameter)
{
    // Set before the attempts, so both loaders already see the new version.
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
