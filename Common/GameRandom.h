#pragma once
// The games' one random source. The hotel and boarding-house rules were tuned for a C runtime whose rand() answers
// 0..32767 (odds divide by 32766.0, choices take rand() % n); glibc's rand() goes up to 2^31 - 1, so the games draw
// from this small linear congruential generator instead. It is separate from the engine's twister, seedable, and
// runs on the main thread only.

#include <cstdint>

namespace Murkwell {

constexpr int kGameRandMax = 32767;

// The next value in 0..32767.
int GameRand();
// Starts the sequence again from the seed; the same seed gives the same sequence on every run.
void GameSeed(std::uint32_t seed);
// rand() % n for n > 0; 0 when there is nothing to choose from (n <= 0).
int GameRandIndex(int count);

// The source as a uniform random bit generator, for std::shuffle and the standard distributions.
struct GameRandomEngine
{
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return kGameRandMax; }
    result_type operator()() const { return static_cast<result_type>(GameRand()); }
};

} // namespace Murkwell
