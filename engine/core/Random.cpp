#include "engine/core/Random.h"

#include "engine/core/TwisterRandom.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstring>
#include <random>

namespace Nimbo {

TwisterRandom& GlobalRandom()
{
    // Built on first use, so static initialisers elsewhere may already draw.
    static TwisterRandom generator;
    return generator;
}

void RandomSeed(std::uint32_t seed)
{
    GlobalRandom().Seed(seed);
}

std::uint32_t RandomNext()
{
    return GlobalRandom().Next();
}

std::int32_t RandomIntRange(std::int32_t a, std::int32_t b)
{
    if (a == b)
        return a;
    std::int64_t low = std::min(a, b);
    std::int64_t high = std::max(a, b);
    // The count of values can reach 2^32, which a 32-bit count would wrap to 0.
    std::uint64_t count = static_cast<std::uint64_t>(high - low) + 1;
    TwisterRandom& generator = GlobalRandom();
    std::uint64_t offset;
    if (count <= 0x80000000u)
        offset = generator.NextBelow(static_cast<std::uint32_t>(count));
    else if (count < 0x100000000u)
        offset = generator.NextRaw() % count; // 31 bits could not reach the upper part of such a span
    else
        offset = generator.NextRaw();
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(offset));
}

float RandomFloatRange(float a, float b)
{
    if (a == b)
        return a;
    float low = std::min(a, b);
    float high = std::max(a, b);
    // Rounding of low + span may step just past high.
    return std::min(high, low + GlobalRandom().NextFloat(high - low));
}

namespace {

boost::uuids::uuid FallbackIdentifier()
{
    // Only when the system's entropy source fails: still unique enough within one process.
    static std::atomic<std::uint64_t> counter{0};
    std::seed_seq seeds{static_cast<std::uint32_t>(Platform::SystemClock().Counter()),
                        static_cast<std::uint32_t>(++counter),
                        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&counter))};
    std::mt19937 generator(seeds);
    boost::uuids::uuid id{};
    for (auto& byte : id.data)
        byte = static_cast<std::uint8_t>(generator());
    id.data[6] = static_cast<std::uint8_t>((id.data[6] & 0x0F) | 0x40);
    id.data[8] = static_cast<std::uint8_t>((id.data[8] & 0x3F) | 0x80);
    return id;
}

} // namespace

std::string MakeGuidString()
{
    boost::uuids::uuid id;
    try {
        boost::uuids::random_generator generator;
        id = generator();
    } catch (...) {
        id = FallbackIdentifier();
    }
    return "{" + boost::uuids::to_string(id) + "}";
}

bool IsLittleEndian()
{
    std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

} // namespace Nimbo
