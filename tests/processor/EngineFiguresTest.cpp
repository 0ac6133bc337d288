/*
 * Checks exact figures from the engine through EngineHarness. These cover the cycle position under
 * sync, Rate Hz and a host loop wrap, the delay line sizes, and the smoother's coefficients and
 * glide. They also cover the half-cycle delay and mix, the crossfade after a delay jump in each
 * anti-noise mode, the CV output, the mono layout and the MIDI trigger's resting position.
 * positionTrace is the shared probe: a ramp pattern with CV output makes each output sample equal
 * the position used for it. Positions can then be compared with closed-form values.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

#include <cmath>

namespace
{
// Takes the fractional part toward minus infinity, so frac (-0.25) is 0.75. This matches a
// position that wraps into [0, 1).
double frac (double v)
{
    return v - std::floor (v);
}

using namespace Choice;

// With a ramp pattern and the control-voltage output, every output sample is
// the cycle position the engine used for it.
std::vector<double> positionTrace (EngineHarness& h, size_t length)
{
    h.setRamp();
    h.processor.options.outputCV = true;
    // The input is zeros, because with CV on the output carries the position, not the input.
    return h.runLeft (std::vector<double> (length, 0.0));
}
} // namespace

TEST (EngineFigures, SyncPositionFollowsTheSongPosition)
{
    struct Case
    {
        const char* name;
        int sync;
        float rate, phase;
        double ppq, start, step;
        size_t cycleLength;
    };
    // For 1/1 at 120 bpm and 48 kHz a cycle is 4 beats, or 96000 samples, so the step is 1/96000
    // and beat 2 starts at 0.5. At 2 Hz a cycle is 24000 samples, and phase 0.25 sets the start.
    const Case cases[] = {
        { "1/1 at beat 2", sync1_1, 1.0f, 0.0f, 2.0, 0.5, 120.0 / (60.0 * 48000.0 * 4.0), 96000 },
        { "2 Hz, phase 0.25", syncRateHz, 2.0f, 0.25f, 0.0, 0.25, 2.0 / 48000.0, 24000 },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) c.sync);
        h.set (ParamId::rate, c.rate);
        h.set (ParamId::phase, c.phase);
        h.prepare();
        h.play (120.0, c.ppq);

        // One extra sample puts the last one exactly one cycle after the first.
        const auto trace = positionTrace (h, c.cycleLength + 1);

        // Samples every 97th value, a stride that divides neither cycle length.
        for (size_t n = 0; n < trace.size(); n += 97)
            ASSERT_NEAR (trace[n], frac (c.start + (double) n * c.step), 1e-9) << c.name << " at sample " << n;

        // The first sample must equal the start exactly, with no tolerance.
        EXPECT_EQ (trace[0], c.start) << c.name;
        EXPECT_NEAR (trace[c.cycleLength], c.start, 1e-9) << c.name << ": one cycle later";
    }
}

TEST (EngineFigures, RateHzLinesHoldTenSeconds)
{
    EngineHarness h (44100.0);
    h.set (ParamId::sync, (float) syncRateHz);
    h.prepare();
    // The delay size is one second at 44.1 kHz, while the buffer holds ten times that, 441000
    // samples.
    EXPECT_EQ (h.processor.engine.state().delayL.size, 44100);
    EXPECT_EQ (h.processor.engine.state().delayR.size, 44100);
    EXPECT_EQ (h.processor.engine.state().delayL.buf.size(), 441000u);
}

TEST (EngineFigures, LoopWrapMovesTheSyncPositionBack)
{
    // 2^-14 beats per sample, so every song position below is exact.
    const double bpm = 60.0 * 48000.0 / 16384.0;
    EngineHarness h;
    h.set (ParamId::sync, (float) sync1_1d); // 6 beats: the loop's two ends lie at different phases
    h.prepare();
    // Starts at beat 15.5, half a beat before loopEnd. That half beat is 8192 samples, after which
    // the position resumes at loopStart 8.
    h.play (bpm, 15.5);
    h.head.looping = true;
    h.head.loopStart = 8.0;
    h.head.loopEnd = 16.0;

    const auto trace = positionTrace (h, 16384);

    for (size_t n = 0; n < trace.size(); ++n)
    {
        // For example, n 0 gives beat 15.5 and position 0.5833…, while n 8192 gives beat 8 and
        // position 1/3.
        const double beat = n < 8192 ? 15.5 + (double) n / 16384.0 : 8.0 + (double) (n - 8192) / 16384.0;
        ASSERT_NEAR (trace[n], frac (beat / 6.0), 1e-12) << "sample " << n;
    }
}

TEST (EngineFigures, SmootherFollowsWithItsCoefficients)
{
    EngineHarness h;
    h.set (ParamId::attack, 0.5f);
    h.prepare();
    // Attack 0.5 gives a rise of 1/3001. Here 3001 = 0.0625 s × 48000 + 1.
    EXPECT_DOUBLE_EQ (h.processor.engine.state().smoother.rise, 1.0 / 3001.0);
    // Release keeps its default, and a fall of 1 means no smoothing on the way down.
    EXPECT_EQ (h.processor.engine.state().smoother.fall, 1.0);

    // Stopped transport: the envelope glides from 0 to the target instead of starting on it.
    h.setFlat (1.0);
    h.processor.options.outputCV = true;
    const auto rising = h.runLeft (std::vector<double> (3001, 0.0));
    // The first sample moves 1/3001 of the way from 0 to 1.
    EXPECT_DOUBLE_EQ (rising[0], 1.0 / 3001.0);
    EXPECT_NEAR (rising[3000], 1.0 - std::pow (1.0 - 1.0 / 3001.0, 3001.0), 1e-12); // about 1 - 1/e at 62.5 ms
    // (1 - 1/N)^N tends to 1/e, so the result is within 1e-4 of 1 - 1/e.
    EXPECT_NEAR (rising[3000], 1.0 - std::exp (-1.0), 1e-4);

    h.setFlat (0.0);
    EXPECT_EQ (h.runLeft (std::vector<double> (1, 0.0))[0], 0.0); // release 0 falls at once

    // With dualSmooth off, the single smooth value sets both directions. The coefficients are read
    // after a one-sample run.
    h.processor.options.dualSmooth = false;
    h.set (ParamId::smooth, 0.5f);
    h.runLeft (std::vector<double> (1, 0.0));
    EXPECT_DOUBLE_EQ (h.processor.engine.state().smoother.rise, 1.0 / 3001.0);
    EXPECT_DOUBLE_EQ (h.processor.engine.state().smoother.fall, 1.0 / 3001.0);
}

TEST (EngineFigures, HalfCycleDelayAndMix)
{
    const auto input = noise (30000);

    for (const float mix : { 0.0f, 0.25f, 1.0f })
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_4);
        h.set (ParamId::mix, mix);
        // At 1/4 and 120 bpm a cycle is 24000 samples, so a flat 0.5 envelope gives a 12000-sample
        // delay.
        h.setFlat (0.5);
        h.prepare();
        h.play (120.0);

        const auto out = h.run (input, { 512 });
        EXPECT_EQ (h.processor.engine.state().delayL.size, 24000);

        for (size_t ch = 0; ch < out.size(); ++ch)
        {
            // From sample 12000 on, each output sample is the delayed and dry input weighted by
            // mix.
            for (size_t n = 12000; n < input.size(); ++n)
                ASSERT_NEAR (out[ch][n], input[n - 12000] * mix + input[n] * (1.0 - mix), 1e-12)
                    << "mix " << mix << " channel " << ch << " sample " << n;
        }

        // With mix 0 the input must pass through bit-exact from the very first sample.
        if (mix == 0.0f)
        {
            for (size_t n = 0; n < input.size(); ++n)
                ASSERT_EQ (out[0][n], input[n]) << "sample " << n;
        }
    }
}

TEST (EngineFigures, CrossfadeAfterAJumpPerAntiNoiseMode)
{
    struct Case
    {
        AntiNoiseMode mode;
        int length;
        bool linear;
    };
    const Case cases[] = {
        { AntiNoiseMode::Off, 0, false },
        { AntiNoiseMode::Normal, 72, false },
        { AntiNoiseMode::High, 192, false },
        { AntiNoiseMode::Linear, 72, true },
    };

    constexpr size_t jumpAt = 20480; // 40 blocks: the line holds more than the new delay by then

    for (const auto& c : cases)
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_4); // 24000 samples per cycle
        h.set (ParamId::max, 0.25f);            // values exact in single precision: whole-sample delays
        h.setFlat (1.0);                        // the envelope is "max"
        h.processor.setAntiNoise ((int) c.mode);
        h.prepare();
        h.play (120.0);

        const auto input = sampleIndexes (jumpAt + 400);
        const std::vector<double> before (input.begin(), input.begin() + jumpAt);
        const std::vector<double> after (input.begin() + jumpAt, input.end());

        h.runLeft (before);
        h.set (ParamId::max, 0.625f);
        const auto out = h.runLeft (after);
        // The crossfade length matches the mode: 0, 72, 192 and 72 samples.
        EXPECT_EQ (h.processor.options.antiNoiseSamples, c.length);

        const double oldTap = (double) jumpAt - 6000.0; // delay 0.25 * 24000 + 1 at the jump, held on its slot

        for (size_t k = 0; k < out.size(); ++k)
        {
            // After the jump, max 0.625 gives a delay of 0.625 × 24000 = 15000 samples.
            const double newTap = (double) (jumpAt + k) - 15000.0;
            double expected = newTap;

            if ((int) k < c.length)
            {
                const double left = c.length - (double) k;
                // w rises from 0 at k 0 toward 1, either linearly as k / length or as a raised
                // cosine. For example, Normal at k 36 gives cos (π / 2) = 0, so w is 0.5.
                const double w = c.linear ? (c.length - left) / c.length
                                          : (std::cos (juce::MathConstants<double>::pi * left / c.length) + 1.0) / 2.0;
                expected = newTap * w + oldTap * (1.0 - w);
            }

            ASSERT_NEAR (out[k], expected, 1e-7) << "mode " << (int) c.mode << " sample " << k;
        }

        if (c.length > 0)
        {
            // w is 0 at k 0 for both shapes, so the output is exactly oldTap.
            EXPECT_EQ (out[0], oldTap) << "the jump sample is the old tap alone";
        }
    }
}

TEST (EngineFigures, ControlVoltageOnEveryChannel)
{
    EngineHarness h;
    h.set (ParamId::min, 0.25f);
    h.set (ParamId::max, 0.75f);
    h.prepare();
    h.play (120.0);
    h.setRamp();
    h.processor.options.outputCV = true;

    const auto out = h.run (noise (2048), { 512 });
    ASSERT_EQ (out.size(), 2u);

    for (size_t n = 0; n < out[0].size(); ++n)
    {
        // Both channels carry the same value, within min and max.
        ASSERT_EQ (out[0][n], out[1][n]);
        ASSERT_GE (out[0][n], 0.25);
        ASSERT_LE (out[0][n], 0.75);
    }

    // The last output sample equals the engine's ypos after the run.
    EXPECT_EQ (out[0].back(), h.processor.engine.state().ypos);
    EXPECT_GT (out[0].back(), out[0].front());
}

TEST (EngineFigures, MonoOutputWritesOnlyItsChannel)
{
    EngineHarness h (48000.0, 512, true);
    h.set (ParamId::sync, (float) sync1_4);
    h.setFlat (0.5);
    h.prepare();
    h.play (120.0);

    const int channels = h.bufferChannels();
    ASSERT_EQ (channels, 3); // main input, then the stereo sidechain

    const auto input = noise (512 * 30);
    std::vector<double> out;

    for (size_t start = 0; start < input.size(); start += 512)
    {
        juce::AudioBuffer<double> buffer (channels, 512);

        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, input[start + (size_t) i]);
            // The sidechain channels hold constants, so any write to them shows up.
            buffer.setSample (1, i, 0.5);
            buffer.setSample (2, i, -0.5);
        }

        h.process (buffer);

        for (int i = 0; i < 512; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            ASSERT_EQ (buffer.getSample (1, i), 0.5);
            ASSERT_EQ (buffer.getSample (2, i), -0.5);
        }
    }

    // The main channel equals the input from 12000 samples earlier, half of the 24000-sample
    // cycle.
    for (size_t n = 12000; n < input.size(); ++n)
        ASSERT_EQ (out[n], input[n - 12000]) << "sample " << n;
}

TEST (EngineFigures, MidiModeRestsAtTheEndPositionBeforeATrigger)
{
    for (const float phase : { 0.0f, 0.3f })
    {
        EngineHarness h;
        h.set (ParamId::trigger, 1.0f);
        h.set (ParamId::phase, phase);
        h.prepare();
        h.play (120.0);

        // Phase 0 rests at 1.0 rather than 0, and any other phase rests at the phase itself.
        const double endPos = phase == 0.0f ? 1.0 : (double) phase;
        const auto trace = positionTrace (h, 1024);
        EXPECT_EQ (h.processor.engine.state().xpos, endPos) << "phase " << phase;
        // No run has started, because no note was sent.
        EXPECT_FALSE (h.processor.engine.state().midiRunActive);
        EXPECT_FALSE (h.processor.engine.showPlayhead.load());

        for (const double y : trace)
            ASSERT_NEAR (y, endPos, 1e-12) << "phase " << phase;
    }
}
