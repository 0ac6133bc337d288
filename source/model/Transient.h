#pragma once

#include <vector>

// Onset detector of one channel: the Simple algorithm follows an envelope, the
// Drums algorithm a 20 ms running RMS; both report a rise above the sensitivity.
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
    bool detect (int algo, double sample, double threshold, double sensitivity);
};
