// Colours read back from drawn frames: comparison within a tolerance, and frames kept as pictures for a person to
// look at.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace NimboTest {

// Whether each channel of two 0xRRGGBB colours lies within the tolerance of the other's.
inline bool NearRgb(std::uint32_t rgb, std::uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(int(rgb >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// Writes a picture of width x height as a binary PPM file; at(x, y) gives each pixel as 0xRRGGBB, y downwards.
template <class PixelAt> void WritePpm(const std::string& path, int width, int height, PixelAt at)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = at(x, y);
            const char bytes[3] = {char(rgb >> 16), char(rgb >> 8), char(rgb)};
            out.write(bytes, 3);
        }
    }
}

// Converts the PPM file to a PNG file with ImageMagick, where it is installed; true when the PNG was made.
inline bool ConvertToPng(const std::string& ppm, const std::string& png)
{
    const std::string convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert))
        return false;
    return std::system((convert + " '" + ppm + "' '" + png + "' 2>/dev/null").c_str()) == 0;
}

} // namespace NimboTest
