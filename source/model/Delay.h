#pragma once

#include <algorithm>
#include <limits>
#include <vector>

// Circular delay line of one channel with a four-point interpolated read.
// The per-sample calls are inline: they run several times per sample.
class Delay
{
public:
    // The four-point read needs four samples; no cycle is ever shorter.
    static constexpr int minimumLength = 4;

    int size = 0;            // length in use: one pattern cycle
    std::vector<double> buf; // at least `size` long; grows only with `size`
    int writeIndex = 0;
    double last = 0.0; // value of the last read, returned once the delay reaches `size`

    // Grows the buffer when `length` exceeds it: within capacity() it never allocates.
    void resize (int length, bool reset);
    void reserve (int capacity);
    int capacity() const { return (int) std::min (buf.capacity(), (size_t) std::numeric_limits<int>::max()); }
    void clearSamples();

    // Writes one input sample and advances the write position.
    void write (double sample)
    {
        if (size <= 0)
            return;

        buf[(size_t) writeIndex] = sample;

        if (++writeIndex >= size)
            writeIndex = 0;
    }

    // Where a third-order Lagrange read falls, i (the neighbours are i - 1 to i + 2,
    // wrapped around the line), and the weights of the four. Lines of one size and
    // write position share them for the same delay.
    struct Lagrange
    {
        int i;
        double wm, w0, w1, w2;
    };

    // Whether a read at `delay` lies inside the line; outside, a read returns `last`.
    bool holds (double delay) const { return size > 0 && delay < size; }

    Lagrange lagrangeAt (double delay) const { return lagrangeAt (writeIndex, size, delay); }

    // The same for a line of `size` samples written up to `writeIndex`.
    static Lagrange lagrangeAt (int writeIndex, int size, double delay)
    {
        const double pos = positionOf (writeIndex, size, delay);
        const int i = (int) pos;
        const double x = pos - i;
        const double e = (x + 1.0) / 2.0;
        const double f = (x * x - 1.0) / 6.0;

        return { i, (e - 1.0 - f) * x, (3.0 * f - x) * x + 1.0, (e - 3.0 * f) * x, f * x };
    }

    // The read of a line of `size` samples through those neighbours and weights.
    static double weigh (const double* samples, int size, const Lagrange& l)
    {
        const auto sum = [&l] (double m, double p0, double p1, double p2)
        { return l.w2 * p2 + l.w1 * p1 + l.wm * m + l.w0 * p0; };

        if ((unsigned) (l.i - 1) < (unsigned) (size - 3)) // no neighbour wraps
        {
            const double* p = samples + l.i - 1;
            return sum (p[0], p[1], p[2], p[3]);
        }

        const int i = l.i;
        return sum (samples[i == 0 ? size - 1 : i - 1], samples[i], samples[i + 1 == size ? 0 : i + 1],
                    samples[i >= size - 2 ? i + 2 - size : i + 2]);
    }

    double readWith (const Lagrange& l)
    {
        last = weigh (buf.data(), size, l);
        return last;
    }

    // The slot a whole-sample read at `delay` takes, the fraction of the position dropped.
    size_t wholeAt (double delay) const { return wholeAt (writeIndex, size, delay); }
    static size_t wholeAt (int writeIndex, int size, double delay) { return (size_t) (int) positionOf (writeIndex, size, delay); }

    double readSlot (size_t slot)
    {
        last = buf[slot];
        return last;
    }

    // Third-order Lagrange read `delay` samples behind the write position.
    double read3 (double delay) { return holds (delay) ? readWith (lagrangeAt (delay)) : last; }

    // Read at the whole sample, the fraction of the position dropped.
    double readWhole (double delay) { return holds (delay) ? readSlot (wholeAt (delay)) : last; }

private:
    // A delay below one sample (an envelope below zero) reads the newest sample,
    // so every read stays inside the written part of the line.
    static double positionOf (int writeIndex, int size, double delay)
    {
        double pos = writeIndex - std::max (1.0, delay);

        if (pos < 0.0)
        {
            pos += size;

            if (pos >= size) // rounding
                pos = 0.0;
        }

        return pos;
    }
};
