#pragma once
// Critical sections and the interlocked operations: the engine's one vocabulary for locking.

#include "platform/Atomic.h"
#include "platform/Lock.h"

#include <cstdint>

namespace Nimbo {

// Embedded in its owner; re-entrant within one thread, exclusive between threads.
using CriticalSection = Platform::RecursiveLock;

// The section is ready once constructed; these keep the pairing that every owner's code follows.
CriticalSection* InitLock(CriticalSection* section);
void DeleteLock(CriticalSection* section);
void EnterLock(CriticalSection* section);
void LeaveLock(CriticalSection* section);

// Enters the section for its lifetime; Release leaves early, and the section is then left only once.
class LockHolder
{
public:
    explicit LockHolder(CriticalSection* section);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release();

private:
    CriticalSection* m_section;
};

// Returns the old value.
inline std::int32_t AtomicExchange(volatile std::int32_t* word, std::int32_t value)
{
    return Platform::AtomicExchange32(word, value);
}

// The word becomes the new value only when it held the expected one; returns the value found.
inline std::int32_t AtomicCompareExchange(volatile std::int32_t* word, std::int32_t expected, std::int32_t value)
{
    return Platform::AtomicCompareExchange32(word, expected, value);
}

} // namespace Nimbo
