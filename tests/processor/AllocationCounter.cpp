/*
 * Counts heap allocations made by one thread between constructing an `AllocationCounter` and
 * reading `count`, by replacing the global `operator new` and `operator delete`. The flag and the
 * tally are `thread_local`, so allocations made on other threads are never counted. Freeing always
 * goes through `std::free`, which matches both `malloc` and `aligned_alloc`.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate (std::size_t size, std::size_t alignment)
{
    if (counting)
        ++allocations;

    // Rounds the size up to a multiple of the alignment, as `aligned_alloc` requires; for example,
    // 10 bytes at alignment 8 become 16.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;

    // A zero size is raised to 1 byte or to one alignment unit, so every successful request
    // returns a distinct non-null pointer.
    if (void* p = alignment <= alignof (std::max_align_t) ? std::malloc (rounded == 0 ? 1 : rounded)
                                                          : std::aligned_alloc (alignment, rounded == 0 ? alignment : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// The array and nothrow forms of the standard library forward to these.
void* operator new (std::size_t size) { return allocate (size, 1); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate (size, (std::size_t) alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// Starts from the current tally instead of zeroing it, so `count` reports only the allocations
// made since this counter was constructed.
AllocationCounter::AllocationCounter() : startCount (allocations)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

std::size_t AllocationCounter::count() const
{
    return allocations - startCount;
}
