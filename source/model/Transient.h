#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Onset detector of one channel: the Simple algorithm follows an envelope, the
// Drums algorithm a 20 ms running RMS; both report a rise above the sensitivity.
// detect() is inline: it runs once or twice per sample.
class Transient
{
public:
    int holdoff = 0;
    bool detected = false;
    double sampleRate = 44100.0;
    double env = 0.0;
    double prevEnv = 0.0;
    double atk = 0.99;
    double rel = 0.99;
    std::vector<double> history;
    int historyPos = 0;
    double sumSquares = 0.0;
    double rms = 0.0;

    void reset (double newSampleRate);
    bool detect (int algo, double sample, double threshold, double sensitivity)
    {
        if (algo != 0 && history.empty()) // never reset: no RMS to follow
            return detected = false;

        const double rise = algo == 0 ? envelopeRise (sample) : rmsRise (sample);

        bool ready = true;

        if (holdoff > 0)
            ready = --holdoff == 0;

        detected = ready && rise > sensitivity && std::abs (sample) > threshold;
        return detected;
    }

private:
    double envelopeRise (double x)
    {
        const double a = std::abs (x);
        const double c = a > env ? atk : rel;
        env = c * env + (1.0 - c) * a;
        const double rise = (env - prevEnv) * 10.0;
        prevEnv = env;
        return rise;
    }

    double rmsRise (double x)
    {
        const double q = x * x;
        // the running sum can drift below zero by rounding; it never holds less than nothing
        sumSquares = std::max (0.0, q - history[(size_t) historyPos] + sumSquares);
        history[(size_t) historyPos] = q;

        if (++historyPos == (int) history.size())
            historyPos = 0;

        const double r = std::sqrt (sumSquares / (double) history.size());
        const double rise = (r - rms) * 75.0;
        rms = r;
        return rise;
    }
};
