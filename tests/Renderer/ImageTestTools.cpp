/*
 * Moves bytes between disk and memory and judges decoders against ImageMagick. MagickPixels has
 * the tool write a raw dump beside the picture, loads it with ReadFile and packs it into words,
 * which MaxChannelDifference can then compare.
 */
#include "ImageTestTools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ImageTestTools {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<uint32_t> MagickPixels(const std::string& path)
{
    const std::string raw = path + ".bgra";
    // "[0]" selects the first frame, so an animated file yields one picture; a failed run yields
    // an empty list.
    if (!Run({kConvert, path + "[0]", "-depth", "8", "BGRA:" + raw}))
        return {};
    std::vector<uint8_t> bytes = ReadFile(raw);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    // Blue is the lowest byte: 10 20 30 FF becomes 0xFF302010 on any host.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                    uint32_t(bytes[4 * i + 3]) << 24;
    return pixels;
}

int MaxChannelDifference(const std::vector<uint32_t>& a, const uint32_t* b, size_t count)
{
    // Real differences end at 255, so 256 exceeds every meaningful tolerance.
    if (a.size() != count)
        return 256;
    int worst = 0;
    for (size_t i = 0; i < count; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            worst = d > worst ? d : worst;
        }
    return worst;
}

} // namespace ImageTestTools
