#include "Delay.h"

#include <algorithm>

void Delay::resize (int length, bool reset)
{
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
        if (length > oldSize)
            std::fill (buf.begin() + oldSize, buf.end(), 0.0);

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

void Delay::write (double sample)
{
    if (size <= 0)
        return;

    buf[(size_t) writeIndex] = sample;

    if (++writeIndex >= size)
        writeIndex = 0;
}

double Delay::positionOf (double delay) const
{
    double pos = writeIndex - delay;

    if (pos < 0.0)
    {
        pos += size;

        if (pos >= size)   // rounding
            pos = 0.0;
    }

    return pos;
}

double Delay::read3 (double delay)
{
    if (size <= 0 || delay >= size)
        return last;

    const double pos = positionOf (std::max (1.0, delay));
    const int i = (int) pos;
    const double x = pos - i;

    const double p0 = buf[(size_t) i];
    const double p1 = buf[(size_t) (i + 1 == size ? 0 : i + 1)];
    const double p2 = buf[(size_t) (i >= size - 2 ? i + 2 - size : i + 2)];
    const double pm = buf[(size_t) (i == 0 ? size - 1 : i - 1)];

    const double e = (x + 1.0) / 2.0;
    const double f = (x * x - 1.0) / 6.0;
    last = f * x * p2 + (e - 3.0 * f) * x * p1 + (e - 1.0 - f) * x * pm + ((3.0 * f - x) * x + 1.0) * p0;
    return last;
}

double Delay::readWhole (double delay)
{
    if (size <= 0 || delay >= size)
        return last;

    last = buf[(size_t) positionOf (std::max (1.0, delay))];
    return last;
}
