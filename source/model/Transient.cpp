/*
 * Sets the smoothing coefficients for the sample rate and clears every piece of detector state.
 */
#include "Transient.h"

#include <algorithm>
#include <cmath>

void Transient::reset (double newSampleRate)
{
    sampleRate = newSampleRate;
    atk = std::exp (-1.0 / (sampleRate * 0.0001));
    rel = std::exp (-1.0 / (sampleRate * 0.1));
    holdoff = 0;
    env = prevEnv = 0.0;
    // Holds 20 ms of squares, e.g. 882 slots at 44100 Hz.
    history.assign ((size_t) (int) (20.0 * sampleRate / 1000.0), 0.0);
    historyPos = 0;
    sumSquares = rms = 0.0;
}
