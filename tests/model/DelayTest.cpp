#include <gtest/gtest.h>

#include "Delay.h"
#include "DelayReserve.h"

#include <cmath>

namespace
{
// A cubic, which the four-point read reproduces exactly between its samples.
double cubic (double t)
{
    return 0.001 * t * t * t - 0.05 * t * t + 0.3 * t + 2.0;
}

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
    const int last = 149; // index of the last sample written; it wraps a 64-sample line twice

    // 21.5, 22.5 and 23.5 read around the line's ends (write position 22), where neighbours wrap
    for (const double d : { 1.0, 2.5, 7.25, 30.0, 61.9, 21.5, 22.5, 23.5 })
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
    auto delay = filledWithCubic (100, 130); // write position 30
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

TEST (DelayReserve, LongerLinesAreMadeOnServeTakenOnceAndKeepWhatTheLinesHold)
{
    auto left = filledWithCubic (64, 100);
    auto right = filledWithCubic (64, 90);
    const auto heldLeft = left.buf, heldRight = right.buf;
    const int writeLeft = left.writeIndex;
    DelayReserve reserve;

    EXPECT_FALSE (reserve.takeInto (left, right)) << "nothing asked";
    reserve.ask (1000);
    reserve.ask (500); // the larger request stands
    EXPECT_FALSE (reserve.takeInto (left, right)) << "asked, not yet made";

    reserve.serve();
    ASSERT_TRUE (reserve.takeInto (left, right));
    EXPECT_GE (left.capacity(), 1000);
    EXPECT_GE (right.capacity(), 1000);
    EXPECT_EQ (left.buf, heldLeft);
    EXPECT_EQ (right.buf, heldRight);
    EXPECT_EQ (left.size, 64);
    EXPECT_EQ (left.writeIndex, writeLeft);
    EXPECT_FALSE (reserve.takeInto (left, right)) << "taken once";

    // within the new buffers the lines grow where they play without moving
    const double* moved = left.buf.data();
    left.resize (1000, false);
    EXPECT_EQ (left.buf.data(), moved);

    // buffers no longer than the lines' are taken and left for serve to free
    reserve.serve();
    reserve.ask (10);
    reserve.serve();
    EXPECT_TRUE (reserve.takeInto (left, right));
    EXPECT_EQ (left.buf.data(), moved);

    // what clear drops is never taken
    reserve.serve();
    reserve.ask (5000);
    reserve.serve();
    reserve.clear();
    EXPECT_FALSE (reserve.takeInto (left, right));
}
