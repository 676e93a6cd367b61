#include "engine/content/LoadArena.h"

#include <atomic>
#include <cstdlib>

namespace Nimbo {

namespace {

// The start of every chunk: how many of its blocks are alive, plus the charge while the arena is on it.
struct alignas(LoadArena::kMaxAlign) ChunkHeader
{
    std::atomic<std::ptrdiff_t> live;
};

// More than the blocks a chunk can hold, so that the count stays above zero while the arena hands them out.
constexpr std::ptrdiff_t kCharge = static_cast<std::ptrdiff_t>(LoadArena::kChunkSize);

std::atomic<std::size_t> g_chunksHeld{0};

ChunkHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) &
                                          ~(std::uintptr_t(LoadArena::kChunkSize) - 1));
}

// An aligned chunk of size bytes (a multiple of the chunk size) with its count set.
ChunkHeader* NewChunk(std::size_t size, std::ptrdiff_t live)
{
    void* memory = std::aligned_alloc(LoadArena::kChunkSize, size);
    if (!memory)
        throw std::bad_alloc();
    g_chunksHeld.fetch_add(1, std::memory_order_relaxed);
    return new (memory) ChunkHeader{live};
}

void FreeChunk(ChunkHeader* header)
{
    header->~ChunkHeader();
    std::free(header);
    g_chunksHeld.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

LoadArena::Scope::Scope()
{
    if (!t_current)
        t_current = m_arena = new LoadArena();
}

LoadArena::Scope::~Scope()
{
    if (m_arena) {
        t_current = nullptr;
        delete m_arena;
    }
}

LoadArena::~LoadArena()
{
    Leave();
}

void* LoadArena::AllocateSlow(std::size_t size, std::size_t align)
{
    if (align > kMaxAlign)
        throw std::bad_alloc();
    const std::size_t start = sizeof(ChunkHeader);
    if (size >= kLargeBlock) {
        // A chunk of its own, alive as long as this block; the current chunk stays open.
        if (size > std::size_t(-1) - kChunkSize - start)
            throw std::bad_alloc();
        const std::size_t total = (start + size + kChunkSize - 1) & ~(kChunkSize - 1);
        return reinterpret_cast<char*>(NewChunk(total, 1)) + start;
    }
    ChunkHeader* header = NewChunk(kChunkSize, kCharge);
    Leave();
    m_chunk = reinterpret_cast<char*>(header);
    m_end = m_chunk + kChunkSize;
    m_next = m_chunk + start + size;
    m_prefetched = m_next;
    m_handedOut = 1;
    return m_chunk + start;
}

void LoadArena::Leave() noexcept
{
    if (!m_chunk)
        return;
    ChunkHeader* header = reinterpret_cast<ChunkHeader*>(m_chunk);
    const std::ptrdiff_t unused = kCharge - static_cast<std::ptrdiff_t>(m_handedOut);
    if (header->live.fetch_sub(unused, std::memory_order_acq_rel) == unused)
        FreeChunk(header);
    m_chunk = m_next = m_end = m_prefetched = nullptr;
    m_handedOut = 0;
}

std::size_t LoadArena::ChunksHeld() noexcept
{
    return g_chunksHeld.load(std::memory_order_relaxed);
}

void LoadArena::Release(void* block) noexcept
{
    ChunkHeader* header = HeaderOf(block);
    if (header->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeChunk(header);
}

} // namespace Nimbo
