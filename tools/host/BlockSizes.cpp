/*
 * Hands out block sizes one call of next at a time: a validated list cycled by a position counter,
 * or in random mode the list 0, 1 followed by seeded draws.
 */
#include "BlockSizes.h"

#include <algorithm>
#include <stdexcept>

BlockSizes BlockSizes::cycle (std::vector<int> sizes)
{
    // An empty list fails none_of and throws, so max_element below never sees an empty range.
    if (std::none_of (sizes.begin(), sizes.end(), [] (int size) { return size > 0; })
        || std::any_of (sizes.begin(), sizes.end(), [] (int size) { return size < 0; }))
        throw std::invalid_argument ("block sizes must not be negative, and one must be above zero");

    BlockSizes result;
    result.largest = *std::max_element (sizes.begin(), sizes.end());
    result.sizes = std::move (sizes);
    return result;
}

BlockSizes BlockSizes::random (juce::int64 seed, int maximum)
{
    if (maximum < 2)
        throw std::invalid_argument ("the largest random block size must be at least 2");

    BlockSizes result;
    result.isRandom = true;
    result.generator.setSeed (seed);
    result.largest = maximum;
    result.sizes = { 0, 1 };
    return result;
}

int BlockSizes::next()
{
    if (isRandom && position >= sizes.size())
    {
        const auto draw = generator.nextInt (8);

        if (draw == 0)
            return 0;

        if (draw == 1)
            return 1;

        // A draw of 0 or 1 (one chance in eight each) is the size itself; otherwise nextInt
        // (largest - 1) gives 0 to largest - 2, so the size runs from 2 to largest.
        return 2 + generator.nextInt (largest - 1);
    }

    const auto size = sizes[position % sizes.size()];
    ++position;
    return size;
}
