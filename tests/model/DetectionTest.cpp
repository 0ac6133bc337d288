#include <gtest/gtest.h>

#include "Filter.h"
#include "Transient.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;

// Peak level of a sine of `frequency` through `filter` once it has settled.
double settledGain (Filter& filter, double frequency)
{
    double peak = 0.0;
    const int settle = (int) rate / 2;

    for (int n = 0; n < settle + (int) rate / 10; ++n)
    {
        const double y = filter.process (std::sin (2.0 * pi * frequency * n / rate));
        if (n >= settle)
            peak = std::max (peak, std::abs (y));
    }

    return peak;
}
} // namespace

TEST (DetectionFilter, ThreeDecibelsDownAtTheCutoff)
{
    const double atCutoff = 1.0 / 1.414; // a quality factor of 1/1.414 gives that gain at the cutoff

    struct Case
    {
        bool lowPass;
        double cutoff, passed, stopped;
    };
    for (const auto& c : { Case { true, 1000.0, 100.0, 10000.0 }, Case { false, 200.0, 2000.0, 20.0 } })
    {
        Filter f;
        c.lowPass ? f.setLowPass (c.cutoff, rate) : f.setHighPass (c.cutoff, rate);

        EXPECT_NEAR (settledGain (f, c.cutoff), atCutoff, 0.003) << c.cutoff;
        f.reset();
        EXPECT_NEAR (settledGain (f, c.passed), 1.0, 0.01) << c.cutoff;
        f.reset();
        EXPECT_LT (settledGain (f, c.stopped), 0.012) << c.cutoff; // two poles: about -40 dB a decade
    }
}

TEST (DetectionFilter, CutoffLimitedBelowNyquistAndResetClearsTheState)
{
    Filter limited, atLimit;
    limited.setLowPass (30000.0, rate);
    atLimit.setLowPass (0.49 * rate, rate);
    EXPECT_EQ (limited.a1, atLimit.a1);
    EXPECT_EQ (limited.b0, atLimit.b0);

    Filter f;
    f.setHighPass (500.0, rate);
    f.process (1.0);
    f.process (-0.5);
    f.reset();
    EXPECT_EQ (f.process (0.0), 0.0);
}

namespace
{
Transient detectorAt (double sampleRate)
{
    Transient t;
    t.reset (sampleRate);
    return t;
}
} // namespace

TEST (TransientDetector, SimpleFiresOnAClickAboveThresholdAndSensitivity)
{
    auto t = detectorAt (rate);
    EXPECT_NEAR (t.atk, std::exp (-1.0 / 4.8), 1e-12);
    EXPECT_EQ (t.history.size(), 960u);

    for (int n = 0; n < 100; ++n)
        ASSERT_FALSE (t.detect (0, 0.0, 0.5, 0.25));

    EXPECT_TRUE (t.detect (0, 0.8, 0.5, 0.25));
    EXPECT_TRUE (t.detected);
    EXPECT_NEAR (t.env, 0.8 * (1.0 - t.atk), 1e-12); // a rise of about 0.15

    auto quiet = detectorAt (rate);
    EXPECT_FALSE (quiet.detect (0, 0.45, 0.5, 0.0)); // below the threshold
    auto dull = detectorAt (rate);
    EXPECT_FALSE (dull.detect (0, 0.8, 0.5, 1.6)); // rise * 10 of 1.52 is not above 1.6
}

TEST (TransientDetector, HoldoffGatesTheReportButNotTheEnvelope)
{
    auto t = detectorAt (rate);
    t.holdoff = 3;
    EXPECT_FALSE (t.detect (0, 0.8, 0.5, 0.25)); // 2 left
    const double envAfterFirst = t.env;
    EXPECT_GT (envAfterFirst, 0.0);
    EXPECT_FALSE (t.detect (0, 0.9, 0.5, 0.25)); // 1 left
    EXPECT_TRUE (t.detect (0, 1.0, 0.5, 0.25));  // reaches 0 on this call: ready
    EXPECT_EQ (t.holdoff, 0);
}

TEST (TransientDetector, SteadySineNeverFiresOnceUnderway)
{
    for (int algo : { 0, 1 })
    {
        auto t = detectorAt (rate);
        int lateHits = 0;

        for (int n = 0; n < (int) rate; ++n)
        {
            const bool hit = t.detect (algo, 0.9 * std::sin (2.0 * pi * 440.0 * n / rate), 0.5, 0.25);
            lateHits += hit && n > (int) rate / 10;
        }

        EXPECT_EQ (lateHits, 0) << "algo " << algo;
    }
}

TEST (TransientDetector, DrumsFollowsTheRunningRms)
{
    auto t = detectorAt (rate);
    EXPECT_TRUE (t.detect (1, 0.8, 0.5, 0.25)); // rms sqrt(0.64 / 960) rises by about 0.026, times 75
    EXPECT_NEAR (t.rms, std::sqrt (0.64 / 960.0), 1e-12);
    EXPECT_EQ (t.historyPos, 1);

    auto dull = detectorAt (rate);
    EXPECT_FALSE (dull.detect (1, 0.8, 0.5, 2.0));
}

TEST (TransientDetector, DrumsRunningSumNeverBelowZero)
{
    // At 200 Hz the window is 4 samples; this burst leaves a rounding residue of
    // about -1.3e-16 once it has left the window. A negative sum would make the
    // RMS NaN and swallow the first sample of the next click.
    auto t = detectorAt (200.0);
    ASSERT_EQ (t.history.size(), 4u);

    for (double x : { 0.3, 0.9, 0.1, 0.7, 0.1, 0.2, 0.0, 0.0, 0.0, 0.0 })
    {
        t.detect (1, x, 0.5, 0.25);
        EXPECT_GE (t.sumSquares, 0.0);
    }

    EXPECT_EQ (t.rms, 0.0);
    EXPECT_TRUE (t.detect (1, 0.8, 0.5, 0.25));
}
