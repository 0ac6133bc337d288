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
    history.assign ((size_t) (int) (20.0 * sampleRate / 1000.0), 0.0);
    historyPos = 0;
    sumSquares = rms = 0.0;
}

bool Transient::detect (int algo, double x, double threshold, double sensitivity)
{
    double rise;

    if (algo == 0)
    {
        const double a = std::abs (x);
        const double c = a > env ? atk : rel;
        env = c * env + (1.0 - c) * a;
        rise = (env - prevEnv) * 10.0;
        prevEnv = env;
    }
    else
    {
        if (history.empty())
            return detected = false;

        const double q = x * x;
        // the running sum can drift below zero by rounding; it never holds less than nothing
        sumSquares = std::max (0.0, q - history[(size_t) historyPos] + sumSquares);
        history[(size_t) historyPos] = q;
        historyPos = (historyPos + 1) % (int) history.size();

        const double r = std::sqrt (sumSquares / (double) history.size());
        rise = (r - rms) * 75.0;
        rms = r;
    }

    bool ready = true;

    if (holdoff > 0)
        ready = --holdoff == 0;

    detected = ready && rise > sensitivity && std::abs (x) > threshold;
    return detected;
}
