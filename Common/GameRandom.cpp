#include "Common/GameRandom.h"

namespace Murkwell {

namespace {

// The state starts as the C runtime's would before any srand call.
std::uint32_t g_state = 1;

} // namespace

int GameRand()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

void GameSeed(std::uint32_t seed)
{
    g_state = seed;
}

int GameRandIndex(int count)
{
    return count > 0 ? GameRand() % count : 0;
}

} // namespace Murkwell
