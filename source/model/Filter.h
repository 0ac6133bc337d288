#pragma once

// One biquad section in direct form I.
struct Filter
{
    double a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;

    void setLowPass (double cutoff, double sampleRate);
    void setHighPass (double cutoff, double sampleRate);
    double process (double x);
    void reset();
};
