#pragma once

#include <cstdint>
#include <memory>

namespace ImageLib {

// A decoded picture: width x height words 0xAARRGGBB, rows top to bottom.
class Image
{
public:
    Image() = default;
    Image(int w, int h, std::unique_ptr<uint32_t[]> p) : width(w), height(h), pixels(std::move(p)) {}
    virtual ~Image() = default;

    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
    // The words hold red and blue exchanged (0xAABBGGRR), as asked of a decoder that reads straight into them.
    bool redFirst = false;
};

} // namespace ImageLib
