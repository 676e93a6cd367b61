#pragma once
// The MT19937 Mersenne twister: the same seed gives the same sequence on every machine.

#include <cstdint>

class TwisterRandom
{
public:
    static constexpr std::uint32_t kDefaultSeed = 4357;

    TwisterRandom();

    // A seed of 0 counts as the default seed.
    void Seed(std::uint32_t seed);
    // The tempered output with bit 31 cleared: 0 to 2147483647.
    std::uint32_t Next();
    // The tempered output with all 32 bits.
    std::uint32_t NextRaw();
    // Next modulo the range; a range of 0 gives 0.
    std::uint32_t NextBelow(std::uint32_t range);
    // From 0 to the range, both included.
    float NextFloat(float range);

private:
    void Twist();

    std::uint32_t m_state[624];
    std::uint32_t m_index;
};
