#pragma once
// Sequentially consistent operations on plain 32-bit words, as the Windows interlocked functions offer them.

#include <cstdint>

namespace Nimbo::Platform {

// Stores the value and returns the one it replaced.
inline std::int32_t AtomicExchange32(volatile std::int32_t* word, std::int32_t value)
{
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

// Stores the new value only when the word holds the expected one; returns the value found.
inline std::int32_t AtomicCompareExchange32(volatile std::int32_t* word, std::int32_t expected, std::int32_t value)
{
    __atomic_compare_exchange_n(word, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

} // namespace Nimbo::Platform
