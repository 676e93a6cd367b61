#pragma once
// Reads the picture of a Windows ".ico" file: its largest entry, stored as a device-independent bitmap or as a PNG
// picture.

#include <cstdint>
#include <string>
#include <vector>

namespace Nimbo::Platform {

struct IcoImage
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, top row first
};

// False with a reason for anything malformed, truncated or unsupported.
bool DecodeIco(const std::vector<std::uint8_t>& bytes, IcoImage& out, std::string& error);

} // namespace Nimbo::Platform
