/*
 * Forwards to the section's own Enter and Leave, skipping null, and builds LockHolder on that.
 */
#include "engine/core/Lock.h"

namespace Nimbo {

CriticalSection* InitLock(CriticalSection* section)
{
    return section;
}

void DeleteLock(CriticalSection*) {}

void EnterLock(CriticalSection* section)
{
    if (section)
        section->Enter();
}

void LeaveLock(CriticalSection* section)
{
    if (section)
        section->Leave();
}

LockHolder::LockHolder(CriticalSection* section) : m_section(section)
{
    EnterLock(m_section);
}

LockHolder::~LockHolder()
{
    Release();
}

void LockHolder::Release()
{
    LeaveLock(m_section);
    // With the pointer cleared, a second Release or the destructor finds null and leaves nothing.
    m_section = nullptr;
}

} // namespace Nimbo
