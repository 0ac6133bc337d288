/*
 * Resizes, reserves and clears the line's buffer, which only grows while size follows the length
 * in use.
 */
#include "Delay.h"

#include <algorithm>

void Delay::resize (int length, bool reset)
{
    // Lengths below four become four.
    length = std::max (minimumLength, length);
    const int oldSize = size;

    if (length > size)
        buf.resize ((size_t) length, 0.0);

    if (reset)
    {
        writeIndex = 0;
        last = 0.0;
    }
    else
    {
        // This zeroes a tail left from an earlier, longer use.
        if (length > oldSize)
            std::fill (buf.begin() + oldSize, buf.end(), 0.0);

        // A write position of 10 with length 8 becomes 2.
        writeIndex %= length;
    }

    size = length;
}

void Delay::reserve (int capacity)
{
    buf.reserve ((size_t) std::max (0, capacity));
}

void Delay::clearSamples()
{
    std::fill (buf.begin(), buf.end(), 0.0);
}
