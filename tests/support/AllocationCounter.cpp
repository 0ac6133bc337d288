/*
 * Replaces every global operator new and delete in the binary with one allocator built on malloc,
 * aligned_alloc and free. It counts each allocation made on a thread while that thread's counting
 * flag is set. AllocationCounter's constructor records the thread's running total and sets the
 * flag, count() subtracts that start, and the destructor clears the flag. Both variables are
 * thread_local, so allocations on other threads never show up in a count.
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

    // Rounds up to a multiple of the alignment, which aligned_alloc requires: size 10 with
    // alignment 16 gives 16, and alignment 1 leaves the size unchanged.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;

    // Alignments up to max_align_t go to malloc and larger ones to aligned_alloc. A zero-byte
    // request asks for 1 byte, or one alignment, so that a null return means only failure.
    if (void* p = alignment <= alignof (std::max_align_t) ? std::malloc (rounded == 0 ? 1 : rounded)
                                                          : std::aligned_alloc (alignment, rounded == 0 ? alignment : rounded))
        return p;

    // The throwing forms must report failure by throwing, never by returning null.
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    // The nothrow forms count through the same path and turn bad_alloc into null.
    try
    {
        return allocate (size, alignment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

// Every replaceable form, so none is left to a sanitizer's allocator that frees differently.
void* operator new (std::size_t size)
{
    return allocate (size, 1);
}
void* operator new[] (std::size_t size)
{
    return allocate (size, 1);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocate (size, (std::size_t) a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocate (size, (std::size_t) a);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, 1);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, 1);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, (std::size_t) a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size, (std::size_t) a);
}

// Every block here came from malloc or aligned_alloc, so each delete form releases it with free,
// whatever size or alignment it is given.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}

// Starting from the thread's current total leaves out allocations made before this counter
// existed.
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
