#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageTestTools {

// ImageMagick proper; /usr/local/bin/convert is a stand-in and is never used.
constexpr const char* kConvert = "/usr/bin/convert";

// Runs a program with an argument list (no shell); true when it exits with 0.
bool Run(const std::vector<std::string>& args);

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The pixels ImageMagick reads from a file, as 0xAARRGGBB words.
std::vector<uint32_t> MagickPixels(const std::string& path);

// Largest difference of any channel between two pixel lists of equal length; 256 when the lengths differ.
int MaxChannelDifference(const std::vector<uint32_t>& a, const uint32_t* b, size_t count);

} // namespace ImageTestTools
