#pragma once

#include <vector>

// Circular delay line of one channel with a four-point interpolated read.
class Delay
{
public:
    // The four-point read needs four samples; no cycle is ever shorter.
    static constexpr int minimumLength = 4;

    int size = 0;                // length in use: one pattern cycle
    std::vector<double> buf;     // at least `size` long; grows only with `size`
    int writeIndex = 0;
    double last = 0.0;           // value of the last read, returned once the delay reaches `size`

    void resize (int length, bool reset);
    void reserve (int capacity);
    void clearSamples();

    // Writes one input sample and advances the write position.
    void write (double sample);
    // Third-order Lagrange read `delay` samples behind the write position.
    double read3 (double delay);
    // Read at the whole sample, the fraction of the position dropped.
    double readWhole (double delay);

private:
    double positionOf (double delay) const;
};
