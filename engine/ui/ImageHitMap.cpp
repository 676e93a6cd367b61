#include "engine/ui/ImageHitMap.h"

#include "Renderer/Image.h"

#include <cmath>

namespace Nimbo {

namespace {

// The map cell a coordinate falls in; false when the source size is empty or the quotient is no finite number
// that an int can hold (a division by 0 or a NaN would otherwise reach the conversion).
bool CellOf(float coordinate, float sourceSize, int mapSize, int& cell)
{
    if (!(sourceSize > 0.0f) || !std::isfinite(coordinate))
        return false;
    const float quotient = coordinate / sourceSize;
    const float scaled = quotient * static_cast<float>(mapSize);
    if (!std::isfinite(scaled) || scaled <= -1.0f || scaled >= static_cast<float>(mapSize))
        return false;
    cell = static_cast<int>(scaled);
    return true;
}

} // namespace

void cImageHitMap::Build(const std::uint8_t* bytes, float sourceWidth, float sourceHeight, int mapWidth, int mapHeight,
                         int step, int rowPitch)
{
    m_pixels.clear();
    if (!bytes)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_mapWidth = mapWidth > 0 ? mapWidth : 0;
    m_mapHeight = mapHeight > 0 ? mapHeight : 0;
    const std::ptrdiff_t pitch = rowPitch < 0 ? std::ptrdiff_t(m_mapWidth) * step : rowPitch;
    m_pixels.reserve(static_cast<size_t>(m_mapWidth) * static_cast<size_t>(m_mapHeight));
    for (int row = 0; row < m_mapHeight; ++row) {
        const std::uint8_t* source = bytes + pitch * row;
        for (int column = 0; column < m_mapWidth; ++column)
            m_pixels.push_back(source[std::ptrdiff_t(column) * step]);
    }
}

bool cImageHitMap::BuildFromImage(Image* image)
{
    m_pixels.clear();
    int width = 0;
    int height = 0;
    if (!image || !image->GetLoadedSize(width, height) || width <= 0 || height <= 0)
        return false;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!image->GetBits(pixels.data(), static_cast<int>(pixels.size() * sizeof(std::uint32_t))))
        return false;
    // The alpha byte of each 0xAARRGGBB word, read from the words so that the host's byte order does not matter.
    std::vector<std::uint8_t> alpha(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        alpha[i] = static_cast<std::uint8_t>(pixels[i] >> 24);
    Build(alpha.data(), image->GetWidthF(), image->GetHeightF(), width, height, 1, -1);
    return true;
}

bool cImageHitMap::HitTestAt(float x, float y, std::uint8_t threshold) const
{
    int column = 0;
    int row = 0;
    if (!CellOf(x, m_sourceWidth, m_mapWidth, column) || !CellOf(y, m_sourceHeight, m_mapHeight, row))
        return false;
    if (column < 0 || row < 0 || column >= m_mapWidth || row >= m_mapHeight)
        return false;
    if (!m_perPixel)
        return true;
    if (m_pixels.empty())
        return false;
    return m_pixels[static_cast<size_t>(row) * static_cast<size_t>(m_mapWidth) + static_cast<size_t>(column)] >
           threshold;
}

} // namespace Nimbo
