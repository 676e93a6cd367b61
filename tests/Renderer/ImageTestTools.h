#pragma once

#include "Renderer/ImageDecoders.h"
#include "engine/core/PakTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ImageTestTools {

// ImageMagick proper; /usr/local/bin/convert is a stand-in and is never used.
constexpr const char* kConvert = "/usr/bin/convert";

// A 70 x 46 photograph with an alpha ramp from left to right, so every channel carries data.
const std::vector<std::string> kRoseWithAlpha = {"rose:", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"};

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The decoders over memory, as the tables name them.
using MemoryDecoder = Nimbo::DecodedImage (*)(Nimbo::ImageSource&);
const MemoryDecoder kPng = Nimbo::DecodePng;
const MemoryDecoder kJpeg = Nimbo::DecodeJpeg;
const MemoryDecoder kGif = Nimbo::DecodeGif;
const MemoryDecoder kTga = Nimbo::DecodeTga;

// Runs a program with an argument list (no shell); true when it exits with 0.
inline bool Run(const std::vector<std::string>& args)
{
    return NimboTest::RunTool(".", args);
}

// A fresh temporary folder, removed with everything in it; dir / "name" is the path of a file in it.
class TempDir : public NimboTest::TempDir
{
public:
    std::string operator/(const std::string& name) const { return (Path() / name).string(); }
};

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The pixels ImageMagick reads from a file, as 0xAARRGGBB words.
std::vector<uint32_t> MagickPixels(const std::string& path);

// Largest difference of any channel between two pixel lists of equal length; 256 when the lengths differ.
int MaxChannelDifference(const std::vector<uint32_t>& a, const uint32_t* b, size_t count);

} // namespace ImageTestTools
