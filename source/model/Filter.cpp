/*
 * Sets biquad coefficients for a low- or high-pass and filters samples through the direct-form-I
 * equation, keeping two past inputs and outputs.
 */
#include "Filter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Shared feedback coefficients of the cookbook low- and high-pass with Q = 1/1.414.
void setFeedback (Filter& f, double cutoff, double sampleRate)
{
    // The cutoff is capped at 0.49 of the sample rate, so 30 kHz at 48 kHz becomes 23.52 kHz.
    const double w = 2.0 * pi * std::min (cutoff / sampleRate, 0.49);
    const double alpha = std::sin (w) / 1.414;
    f.a1 = -2.0 * std::cos (w) / (1.0 + alpha);
    f.a2 = (1.0 - alpha) / (1.0 + alpha);
}
} // namespace

void Filter::setLowPass (double cutoff, double sampleRate)
{
    setFeedback (*this, cutoff, sampleRate);
    // This gives unity gain at DC: b0+b1+b2 = 1+a1+a2, the denominator at z = 1.
    b0 = b2 = (1.0 + a1 + a2) / 4.0;
    b1 = 2.0 * b0;
}

void Filter::setHighPass (double cutoff, double sampleRate)
{
    setFeedback (*this, cutoff, sampleRate);
    // This gives unity gain at Nyquist: b0-b1+b2 = 1-a1+a2, the denominator at z = -1.
    b0 = b2 = (1.0 - a1 + a2) / 4.0;
    b1 = -2.0 * b0;
}

double Filter::process (double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Filter::reset()
{
    // The coefficients stay; only the history is cleared.
    x1 = x2 = y1 = y2 = 0.0;
}
