#pragma once

#include <atomic>

// A value that one thread writes and another reads without a lock, where the
// value stands on its own: it publishes nothing else, so relaxed order is enough
// and neither side ever waits. Read and written like the plain value it holds;
// `x = ! x` is a read and then a write, not one step.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<T> value;

    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread must never wait on this value");
};
