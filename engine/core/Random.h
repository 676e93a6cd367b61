#pragma once
// The process-wide random generator, random identifiers and the byte-order test.
// The generator has no lock: draw from one thread at a time.

#include <cstdint>
#include <string>

class TwisterRandom;

namespace Nimbo {

// Seeded with 4357 before first use; the application reseeds it once from the millisecond clock.
TwisterRandom& GlobalRandom();

void RandomSeed(std::uint32_t seed);
std::uint32_t RandomNext();
// Uniform from min(a, b) to max(a, b), both included; equal bounds return a without drawing.
std::int32_t RandomIntRange(std::int32_t a, std::int32_t b);
// From min(a, b) to max(a, b), both included; equal bounds return a without drawing.
float RandomFloatRange(float a, float b);

// A new random (version 4) identifier as "{xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx}" in lower case.
std::string MakeGuidString();

bool IsLittleEndian();

} // namespace Nimbo
