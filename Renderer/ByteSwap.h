/*
 * Reverses byte order in place and moves little-endian values to and from byte buffers, which need
 * no particular alignment.
 */
#pragma once

#include <cstdint>

namespace Nimbo {

inline void ByteSwap16(uint16_t& v)
{
    v = static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline void ByteSwap32(uint32_t& v)
{
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
inline void ByteSwap64(uint64_t& v)
{
    // Each half is reversed and then the halves trade places: 0x0102030405060708 becomes
    // 0x0807060504030201.
    uint32_t lo = static_cast<uint32_t>(v), hi = static_cast<uint32_t>(v >> 32);
    ByteSwap32(lo);
    ByteSwap32(hi);
    v = (static_cast<uint64_t>(lo) << 32) | hi;
}

// Little-endian fields read byte by byte, so the host's own order never matters.
inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const uint8_t* p)
{
    // Widening before the shift keeps a high top byte out of a signed int's sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace Nimbo
