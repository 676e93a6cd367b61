#include "engine/ui/ImageHitMap.h"

#include "Renderer/Image.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace Nimbo {

void cImageHitMap::Build(const uint8_t* bytes, float sourceWidth, float sourceHeight, int mapWidth, int mapHeight,
                         int step, int rowPitch)
{
    m_pixels.clear();
    if (!bytes)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_mapWidth = mapWidth;
    m_mapHeight = mapHeight;
    if (mapWidth <= 0 || mapHeight <= 0)
        return;
    const std::ptrdiff_t pitch = rowPitch < 0 ? std::ptrdiff_t(mapWidth) * step : rowPitch;
    m_pixels.resize(size_t(mapWidth) * size_t(mapHeight));
    for (int row = 0; row < mapHeight; ++row) {
        const uint8_t* source = bytes + pitch * row;
        for (int column = 0; column < mapWidth; ++column)
            m_pixels[size_t(row) * mapWidth + column] = source[std::ptrdiff_t(column) * step];
    }
}

bool cImageHitMap::BuildFromImage(Image* image)
{
    m_pixels.clear();
    int width = 0;
    int height = 0;
    if (!image || !image->GetLoadedSize(width, height) || width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes > size_t(std::numeric_limits<int>::max()))
        return false;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!image->GetBits(pixels.data(), static_cast<int>(bytes)))
        return false;
    // The words are 0xAARRGGBB in memory order, so the alpha byte is the fourth of each little-endian word.
    Build(reinterpret_cast<const uint8_t*>(pixels.data()) + 3, image->GetWidthF(), image->GetHeightF(), width, height,
          4, width * 4);
    return true;
}

bool cImageHitMap::HitTestAt(int x, int y, int threshold) const
{
    // An unbuilt map (or one built over nothing) has no inside: no division by a zero size.
    if (!(m_sourceWidth > 0.0f) || !(m_sourceHeight > 0.0f) || m_mapWidth <= 0 || m_mapHeight <= 0)
        return false;
    const float u = float(x) / m_sourceWidth * float(m_mapWidth);
    const float v = float(y) / m_sourceHeight * float(m_mapHeight);
    if (!(u > -1.0f) || !(v > -1.0f) || !(u < float(m_mapWidth)) || !(v < float(m_mapHeight)))
        return false;
    const int column = static_cast<int>(std::trunc(u));
    const int row = static_cast<int>(std::trunc(v));
    if (column < 0 || row < 0 || column >= m_mapWidth || row >= m_mapHeight)
        return false;
    if (!m_perPixel)
        return true;
    if (m_pixels.empty())
        return false;
    return int(m_pixels[size_t(row) * m_mapWidth + column]) > threshold;
}

} // namespace Nimbo
