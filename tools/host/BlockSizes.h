#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The sizes of the blocks a render hands to the plug-in, one after another:
// a repeating list (one fixed size, or a pattern such as 0, 7 that puts an
// empty block before every block of 7), or a seeded random sequence.
class BlockSizes
{
public:
    static constexpr int randomMaximum = 4096;

    // A repeating list of sizes; at least one must be above zero.
    static BlockSizes cycle (std::vector<int> sizes);
    static BlockSizes fixed (int size) { return cycle ({ size }); }

    // Starts with 0 and 1, then sizes from 0 to maximum, with 0 and 1 drawn
    // far more often than their share, since they are where block logic breaks.
    static BlockSizes random (juce::int64 seed, int maximum = randomMaximum);

    int next();
    int maximum() const { return largest; }

private:
    BlockSizes() = default;

    std::vector<int> sizes;
    size_t position = 0;
    bool isRandom = false;
    juce::Random generator;
    int largest = 0;
};
