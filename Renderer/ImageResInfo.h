#pragma once

namespace Nimbo {

// The fields of the resource manager's image record that images read; its record builds on this one.
struct ImageResInfo
{
    virtual ~ImageResInfo() = default;

    float W = -1.0f; // logical width, -1 when not given
    float H = -1.0f;
    bool iPhoneSpecific = false;
    float iPhoneScale = 0.46875f;
};

} // namespace Nimbo
