#pragma once
// Memory for the clips and contents a scene load makes. A load builds thousands of small objects in a row and
// frees none of them meanwhile, so each would take malloc's slow path (and its lock, once the process has
// threads). While a LoadArena::Scope is alive on a thread, MakeShared hands out blocks by bumping a pointer
// through chunks of kChunkSize bytes taken from malloc; elsewhere MakeShared is std::make_shared.
//
// The objects live as long as their shared pointers, wherever those go: a chunk is given back to malloc when the
// arena has moved on from it and the last block in it has been released, on whatever thread that happens. A
// block kept alive keeps its whole chunk, so a clip that outlives its scene holds up to kChunkSize bytes.
//
// Counting: a chunk is charged with kCharge live blocks when it is opened, so handing out blocks touches no
// shared count; when the arena leaves the chunk it gives back the part of the charge it did not use, and each
// release takes one off atomically. Chunks are aligned to their size, so a block finds its chunk's count by
// masking its address.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Nimbo {

class LoadArena
{
public:
    // Each chunk costs an aligned malloc, which is slow (a big scene takes hundreds of chunks), so chunks are
    // large; a scene's last chunk is partly unused, and a block that outlives its scene keeps its whole chunk. An
    // aligned chunk asks malloc for twice its size, just above malloc's first threshold for mapping a block of its
    // own (128 KB): the first chunks of a process are mapped, and once one is given back malloc raises the
    // threshold and takes later ones from its heap.
    static constexpr std::size_t kChunkSize = std::size_t(64) << 10;
    // Blocks of this size or more get a chunk of their own rather than closing the current one early.
    static constexpr std::size_t kLargeBlock = kChunkSize / 8;
    // Blocks are aligned to at most this.
    static constexpr std::size_t kMaxAlign = 16;

    // Makes an arena current on this thread for its own life. A scope opened while another is current on the
    // thread (a scene loaded while a scene is being loaded) adds nothing: the inner load shares the outer arena.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadArena* m_arena = nullptr;
    };

    // Whether a scope is open on this thread.
    static bool Active() noexcept { return t_current != nullptr; }
    // Gives back a block of any arena, on any thread.
    static void Release(void* block) noexcept;
    // The chunks of all threads taken from malloc and not given back yet.
    static std::size_t ChunksHeld() noexcept;

    LoadArena(const LoadArena&) = delete;
    LoadArena& operator=(const LoadArena&) = delete;

private:
    LoadArena() = default;
    ~LoadArena();

    void* AllocateSlow(std::size_t size, std::size_t align);
    // Gives back the unused part of the current chunk's charge; the chunk goes when nothing in it is alive.
    void Leave() noexcept;

    static inline thread_local LoadArena* t_current = nullptr;

    char* m_chunk = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_handedOut = 0;
    // How far into the current chunk memory has been fetched for writing (see AllocateFromCurrent).
    char* m_prefetched = nullptr;
    static constexpr std::uintptr_t kPrefetchAhead = 1024;

public:
    // A block of the current arena (a scope must be open); throws std::bad_alloc when malloc has nothing left.
    // Inline so that the common case, a small block that fits the current chunk, is a few instructions.
    static void* AllocateFromCurrent(std::size_t size, std::size_t align)
    {
        LoadArena& arena = *t_current;
        const std::uintptr_t block =
            (reinterpret_cast<std::uintptr_t>(arena.m_next) + align - 1) & ~(std::uintptr_t(align) - 1);
        if (size < kLargeBlock && block + size <= reinterpret_cast<std::uintptr_t>(arena.m_end)) {
            arena.m_next = reinterpret_cast<char*>(block + size);
            ++arena.m_handedOut;
            // The memory up to kPrefetchAhead bytes past this block is fetched for writing now, each line once,
            // while the block is filled: a load writes its objects one after the other into memory that has not
            // been in the cache for long, and each new object's first atomic count otherwise waits for all the
            // stores that built it. A prefetch never faults, so one past the chunk's end does no harm.
            const std::uintptr_t ahead = block + size + kPrefetchAhead;
            std::uintptr_t line = reinterpret_cast<std::uintptr_t>(arena.m_prefetched);
            if (line < block + size)
                line = block + size;
            for (line &= ~std::uintptr_t(63); line < ahead; line += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 3);
            arena.m_prefetched = reinterpret_cast<char*>(ahead);
            return reinterpret_cast<void*>(block);
        }
        return arena.AllocateSlow(size, align);
    }
};

// The allocator std::allocate_shared takes for blocks of the current arena.
template <class T> class LoadArenaAllocator
{
public:
    using value_type = T;
    static_assert(alignof(T) <= LoadArena::kMaxAlign, "blocks of the load arena are aligned to at most 16");

    LoadArenaAllocator() noexcept = default;
    template <class U> LoadArenaAllocator(const LoadArenaAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(LoadArena::AllocateFromCurrent(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { LoadArena::Release(block); }

    template <class U> bool operator==(const LoadArenaAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const LoadArenaAllocator<U>&) const noexcept { return false; }
};

// The allocator of the lists a load fills (a clip's children, a timeline's keys): their storage comes from the
// current arena while a scope is open on this thread, else from operator new, as does a list too long to share a
// chunk (it would hold a chunk of its own). A word in front of each block tells which, so a list filled during a
// load and grown or released after it gives each block back where it came from.
template <class T> class LoadListAllocator
{
public:
    using value_type = T;
    static_assert(alignof(T) <= LoadArena::kMaxAlign, "blocks of the load arena are aligned to at most 16");

    LoadListAllocator() noexcept = default;
    template <class U> LoadListAllocator(const LoadListAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > (std::size_t(-1) - kTag) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = kTag + count * sizeof(T);
        const bool fromArena = bytes < LoadArena::kLargeBlock && LoadArena::Active();
        char* block = static_cast<char*>(fromArena ? LoadArena::AllocateFromCurrent(bytes, kTag)
                                                   : ::operator new(bytes));
        *reinterpret_cast<std::uintptr_t*>(block) = fromArena ? 1 : 0;
        return reinterpret_cast<T*>(block + kTag);
    }
    void deallocate(T* items, std::size_t) noexcept
    {
        char* block = reinterpret_cast<char*>(items) - kTag;
        if (*reinterpret_cast<const std::uintptr_t*>(block))
            LoadArena::Release(block);
        else
            ::operator delete(block);
    }

    template <class U> bool operator==(const LoadListAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const LoadListAllocator<U>&) const noexcept { return false; }

private:
    static constexpr std::size_t kTag = LoadArena::kMaxAlign;
};

// std::make_shared, from the current load arena while a scope is open on this thread.
template <class T, class... Args> std::shared_ptr<T> MakeShared(Args&&... args)
{
    if (LoadArena::Active())
        return std::allocate_shared<T>(LoadArenaAllocator<T>(), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace Nimbo
