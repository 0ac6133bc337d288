#include <gtest/gtest.h>

#include "Delay.h"

#include <cmath>

namespace
{
// A cubic, which the four-point read reproduces exactly between its samples.
double cubic (double t) { return 0.001 * t * t * t - 0.05 * t * t + 0.3 * t + 2.0; }

Delay filledWithCubic (int size, int samples)
{
    Delay delay;
    delay.resize (size, true);

    for (int n = 0; n < samples; ++n)
        delay.write (cubic (n));

    return delay;
}
} // namespace

TEST (Delay, ReadsBehindTheWritePosition)
{
    const int last = 149;   // index of the last sample written; it wraps a 64-sample line twice

    for (const double d : { 1.0, 2.5, 7.25, 30.0, 61.9 })
    {
        auto delay = filledWithCubic (64, last + 1);
        EXPECT_NEAR (delay.read3 (d), cubic (last + 1 - d), 1e-9) << d;
        EXPECT_EQ (delay.readWhole (d), cubic (std::floor (last + 1 - d))) << "the whole read drops the fraction, " << d;
    }
}

TEST (Delay, DelayOfAWholeCycleFreezesOnTheLastRead)
{
    auto delay = filledWithCubic (64, 100);
    const double held = delay.read3 (10.5);
    EXPECT_EQ (delay.read3 (64.0), held);
    EXPECT_EQ (delay.readWhole (200.0), held);
}

TEST (Delay, DelayBelowOneSampleReadsTheNewestSample)
{
    for (const double d : { 0.5, 0.0, -100.0, -1.0e9 })
    {
        auto delay = filledWithCubic (64, 100);
        EXPECT_EQ (delay.read3 (d), cubic (99)) << d;
        EXPECT_EQ (delay.readWhole (d), cubic (99)) << d;
    }
}

TEST (Delay, ResizeGrowsTheBufferOnlyWithTheLength)
{
    auto delay = filledWithCubic (100, 130);   // write position 30
    delay.resize (40, false);
    EXPECT_EQ (delay.size, 40);
    EXPECT_EQ (delay.buf.size(), 100u);
    EXPECT_EQ (delay.writeIndex, 30);
    EXPECT_EQ (delay.buf[10], cubic (110)) << "a shrink keeps the samples";

    delay.resize (60, false);
    EXPECT_EQ (delay.buf.size(), 60u) << "growing cuts the longer buffer to the new length";
    EXPECT_EQ (delay.buf[50], 0.0) << "the grown part is silent";
    EXPECT_EQ (delay.buf[10], cubic (110));

    delay.resize (0, true);
    EXPECT_EQ (delay.writeIndex, 0);
    EXPECT_EQ (delay.last, 0.0);
    EXPECT_GE (delay.size, 4) << "never sized to nothing";
}
