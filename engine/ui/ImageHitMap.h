#pragma once
// A per-pixel hit map: one alpha byte per map pixel, covering a source size in the caller's coordinates. A pixel
// whose byte is above the threshold takes the hit.

#include <cstdint>
#include <vector>

namespace Nimbo {

class Image;

class cImageHitMap
{
public:
    static constexpr std::uint8_t kDefaultThreshold = 48;

    cImageHitMap() = default;

    // Copies mapWidth x mapHeight bytes, `step` bytes apart within a row, rows `rowPitch` bytes apart (a negative
    // pitch means packed rows). Without bytes only the pixels are emptied; the sizes stay.
    void Build(const std::uint8_t* bytes, float sourceWidth, float sourceHeight, int mapWidth, int mapHeight, int step,
               int rowPitch);
    // From the alpha of the image's pixels, covering its logical size; false when the image has no pixels.
    bool BuildFromImage(Image* image);
    bool HitTestAt(float x, float y, std::uint8_t threshold) const;
    bool HitTest(float x, float y) const { return HitTestAt(x, y, m_threshold); }

    float GetWidth() const { return m_sourceWidth; }
    float GetHeight() const { return m_sourceHeight; }
    int GetMapWidth() const { return m_mapWidth; }
    int GetMapHeight() const { return m_mapHeight; }
    bool IsEmpty() const { return m_pixels.empty(); }
    const std::vector<std::uint8_t>& GetPixels() const { return m_pixels; }
    std::uint8_t GetThreshold() const { return m_threshold; }
    void SetThreshold(std::uint8_t threshold) { m_threshold = threshold; }
    void SetPerPixel(bool on) { m_perPixel = on; }
    bool IsPerPixel() const { return m_perPixel; }

private:
    std::vector<std::uint8_t> m_pixels;
    float m_sourceHeight = 0.0f;
    float m_sourceWidth = 0.0f;
    int m_mapHeight = 0;
    int m_mapWidth = 0;
    std::uint8_t m_threshold = kDefaultThreshold;
    bool m_perPixel = true;
};

} // namespace Nimbo
