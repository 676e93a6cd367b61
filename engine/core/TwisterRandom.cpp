/*
 * Fills a 624-word state from one seed and hands the words out scrambled, renewing the whole table
 * once it is used up. NextRaw drives this cycle, and the other getters mask or scale its result,
 * so they all share one sequence.
 */
#include "engine/core/TwisterRandom.h"

namespace {

constexpr int kWords = 624;
constexpr int kShift = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

} // namespace

TwisterRandom::TwisterRandom()
{
    Seed(kDefaultSeed);
}

void TwisterRandom::Seed(std::uint32_t seed)
{
    m_state[0] = seed == 0 ? kDefaultSeed : seed;
    for (std::uint32_t i = 1; i < kWords; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    // Marks the table as used up, so the first draw twists before it reads.
    m_index = kWords;
}

void TwisterRandom::Twist()
{
    // Works in place and in order: from i = 227 on, i + 397 wraps round to words already renewed
    // in this pass.
    for (int i = 0; i < kWords; ++i) {
        std::uint32_t y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % kWords] & kLowerMask);
        m_state[i] = m_state[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

std::uint32_t TwisterRandom::NextRaw()
{
    if (m_index >= kWords)
        Twist();
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

std::uint32_t TwisterRandom::Next()
{
    return NextRaw() & kLowerMask;
}

std::uint32_t TwisterRandom::NextBelow(std::uint32_t range)
{
    // Returns before drawing, so a zero range does not advance the sequence.
    if (range == 0)
        return 0;
    return Next() % range;
}

float TwisterRandom::NextFloat(float range)
{
    return static_cast<float>(range * (Next() / 2147483647.0));
}
