#pragma once
// What the renderer is given of the platform to draw into.

#include <cstdint>

namespace Nimbo {

class OsData
{
public:
    virtual ~OsData() = default;
};

class OsWinData : public OsData
{
public:
    explicit OsWinData(std::uint32_t window) : window(window) {}
    // The window service's id of the game window.
    std::uint32_t window = 0;
};

} // namespace Nimbo
