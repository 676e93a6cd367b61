#pragma once
// The boarding house's draws: 0 to 32767, as the house's rules count on.

#include <cstdint>

inline int BoardingHouseRandom()
{
    static std::uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
