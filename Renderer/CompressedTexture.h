#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PHYSFS_File;

namespace Nimbo {

// Format codes handed out for PVR files.
enum PvrFormat
{
    PvrRgba4444 = 0,
    PvrRgba5551 = 1,
    PvrRgba8888 = 2,
    PvrRgb565 = 3,
    PvrRgb555 = 4,
    PvrRgb888 = 5,
    PvrIntensity8 = 6,
    PvrAlphaIntensity88 = 7,
    PvrPvrtc2 = 8,
    PvrPvrtc4 = 9
};

// Reads a PVR file (header version 1 or 2) through the file layer; decode turns PVRTC data into RGBA 8888.
bool LoadPvrFile(const std::string& path, int& width, int& height, int& format, bool& hasAlpha,
                 std::vector<uint8_t>& data, bool decode);
bool ParsePvr(const uint8_t* file, size_t size, int& width, int& height, int& format, bool& hasAlpha,
              std::vector<uint8_t>& data, bool decode);

// Bytes of PVRTC data for a texture; sides below the format's minimum count as that minimum.
size_t PvrtcDataSize(bool twoBitsPerPixel, int width, int height);
// Decodes PVRTC into red, green, blue, alpha bytes per pixel, the layout of RGBA 8888 PVR data. Sides must be
// powers of two and the data as long as PvrtcDataSize; the destination holds width x height x 4 bytes.
bool DecompressPvrtc(const uint8_t* data, size_t dataSize, bool twoBitsPerPixel, int width, int height, bool wrap,
                     uint8_t* destination);

struct BlockRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle of whole 4 x 4 blocks that covers the given one.
void AlignRectTo4(int x, int y, int width, int height, BlockRect& out);

// Bytes of one 4 x 4 block of a DXT texture type (9 to 13); 0 for other types.
int DxtBlockBytes(int type);
// Bytes a width x height surface of the type takes with rows of blocks packed one after the other.
size_t DxtSurfaceBytes(int type, int width, int height);

// Decodes a whole DXT1, DXT3 or DXT5 surface (sides multiples of 4) reading at most sourceSize bytes.
bool DecodeDxtSurface(int type, const uint8_t* source, size_t sourceSize, int width, int height, int pitch,
                      uint32_t* destination);
// Fills the destination with the wanted rectangle (rows of wanted width words) out of the block-aligned one.
bool DecodeDxtBlocks(const uint8_t* source, size_t sourceSize, int type, int pitch, const BlockRect& wanted,
                     const BlockRect& aligned, uint32_t* destination);

// Opens a ".dds" file positioned at its data (after the 128-byte header); the data is taken as DXT5.
// None when the file is missing, is no DDS file or holds no data.
PHYSFS_File* OpenDdsFile(const std::string& path, int64_t& dataSize, int& type);

} // namespace Nimbo
