#pragma once
// A per-pixel hit map: one alpha byte per map pixel over a source rectangle given in the caller's coordinates
// (a picture's logical size), so a point hits where the picture is opaque enough.

#include <cstdint>
#include <vector>

namespace Nimbo {

class Image;

class cImageHitMap
{
public:
    cImageHitMap() = default;

    // Copies mapWidth x mapHeight bytes, every step-th byte of a row, rows rowPitch bytes apart (a negative pitch
    // means packed rows of mapWidth x step bytes). Without bytes the map only loses its pixels.
    void Build(const uint8_t* bytes, float sourceWidth, float sourceHeight, int mapWidth, int mapHeight, int step,
               int rowPitch);
    // From the alpha bytes of the picture's loaded pixels, over its logical size; false when they cannot be read.
    bool BuildFromImage(Image* image);

    // The point (in the source size) falls inside the map and its byte is above the threshold; inside the map
    // every point hits while per-pixel testing is off.
    bool HitTestAt(int x, int y, int threshold) const;
    bool HitTest(int x, int y) const { return HitTestAt(x, y, m_threshold); }

    void SetThreshold(int threshold) { m_threshold = static_cast<uint8_t>(threshold); }
    void SetPerPixel(bool on) { m_perPixel = on ? 1 : 0; }
    int GetThreshold() const { return m_threshold; }
    bool IsPerPixel() const { return m_perPixel != 0; }
    float GetWidth() const { return m_sourceWidth; }
    float GetHeight() const { return m_sourceHeight; }
    int GetMapWidth() const { return m_mapWidth; }
    int GetMapHeight() const { return m_mapHeight; }
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }

private:
    std::vector<uint8_t> m_pixels;
    float m_sourceHeight = 0;
    float m_sourceWidth = 0;
    int m_mapHeight = 0;
    int m_mapWidth = 0;
    uint8_t m_threshold = 48;
    uint8_t m_perPixel = 1;
};

} // namespace Nimbo
