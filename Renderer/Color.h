/*
 * Holds a colour as four signed 32-bit channels and converts it to and from a packed word. Nothing
 * clamps the channels, so values outside the range survive until packing.
 */
#pragma once

#include <cstdint>

namespace Nimbo {

// The engine's colour: four channels meant to hold 0 to 255; packed as 0xAARRGGBB.
class Color
{
public:
    Color() = default; // opaque black
    Color(int red, int green, int blue, int alpha = 255) : r(red), g(green), b(blue), a(alpha) {}

    static Color ColorBlack() { return Color(); }
    static Color ColorRgb(int red, int green, int blue) { return Color(red, green, blue, 255); }
    static Color ColorFromArgb(uint32_t argb)
    {
        return Color(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
    }

    uint32_t ToArgb() const
    {
        // Keeps the low 8 bits of each channel, so 256 packs as 0 rather than 255.
        return (uint32_t(a) & 0xFF) << 24 | (uint32_t(r) & 0xFF) << 16 | (uint32_t(g) & 0xFF) << 8 |
               (uint32_t(b) & 0xFF);
    }
    // Compares full channel values: red 256 and red 0 differ although both pack alike.
    bool NotEquals(const Color& other) const { return r != other.r || g != other.g || b != other.b || a != other.a; }
    bool operator!=(const Color& other) const { return NotEquals(other); }
    bool operator==(const Color& other) const { return !NotEquals(other); }

    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 255;
};

// Channel by channel x * y / 255, truncated.
Color ColorMultiply(const Color& x, const Color& y);

} // namespace Nimbo
