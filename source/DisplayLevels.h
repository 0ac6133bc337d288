#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// Values the audio thread writes and the window reads without a lock, one per
// display column: relaxed atomics, so neither side waits and no value tears.
// Read an entry with [i] (or load), write it with store.
class DisplayLevels
{
public:
    static constexpr int maxColumns = 1920; // the largest window width

    DisplayLevels() : values ((size_t) maxColumns) { fill (0.0); }

    double operator[] (size_t i) const noexcept { return load (i); }
    double load (size_t i) const noexcept { return values[i].load (std::memory_order_relaxed); }
    void store (size_t i, double value) noexcept { values[i].store (value, std::memory_order_relaxed); }
    size_t size() const noexcept { return values.size(); }

    void fill (double value) noexcept
    {
        for (auto& v : values)
            v.store (value, std::memory_order_relaxed);
    }

private:
    std::vector<std::atomic<double>> values;
};
