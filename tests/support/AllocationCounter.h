#pragma once

#include <cstddef>

// Counts the calls of the global operator new made on the calling thread while
// an instance lives. The counting operator new is defined once per test binary
// (AllocationCounter.cpp).
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
};
