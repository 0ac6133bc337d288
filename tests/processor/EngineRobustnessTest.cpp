/*
 * Checks that the envelope engine, driven through EngineHarness, gives repeatable, finite,
 * allocation-free output under hard conditions: arbitrary block splits, float versus double
 * buffers, parameters at their range ends, unknown point types, unusable tempos and song
 * positions, anti-noise changes mid-crossfade, out-of-range display widths and cycles longer than
 * the delay lines. Most tests build a fresh harness, set parameters and a pattern, call prepare()
 * and then play(). They then run noise or index ramps through the harness and inspect the output
 * or engine.state(). The two helpers compare channels sample by sample and scan for NaN or
 * infinity.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EngineHarness.h"
#include "UiTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace Choice;

// A pattern that moves through every point type, with jumps and smooth parts.
void setBusyPattern (EngineHarness& h)
{
    h.setPattern ({ { 0.0, 0.1, 0.0, Hold },
                    { 0.1, 0.8, 0.4, Curve },
                    { 0.25, 0.3, -0.6, SCurve },
                    { 0.4, 0.9, 0.3, Pulse },
                    { 0.5, 0.2, 0.5, Wave },
                    { 0.6, 0.7, 0.2, Triangle },
                    { 0.7, 0.0, 0.4, Stairs },
                    { 0.8, 1.0, -0.3, SmoothStairs },
                    { 1.0, 0.1, 0.0, Hold } });
}

// Takes the largest absolute difference over the common length. Mismatched lengths return infinity
// so that any EXPECT_LE on the result fails; for example {1, 2} against {1, 2.5} gives 0.5, while
// {1} against {1, 2} gives infinity.
double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;

    for (size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        largest = std::max (largest, std::abs (a[n] - b[n]));

    return a.size() == b.size() ? largest : std::numeric_limits<double>::infinity();
}

// Stops at the first NaN or infinity in any channel; no channels, or only empty ones, count as
// finite.
bool allFinite (const std::vector<std::vector<double>>& channels)
{
    for (const auto& channel : channels)
        for (const double s : channel)
            if (! std::isfinite (s))
                return false;

    return true;
}
} // namespace

// Renders the same input once as uniform 512-sample blocks and once with 200 irregular sizes; the
// channels must agree within 1e-6.
TEST (EngineRobustness, OutputDoesNotDependOnTheBlockSplit)
{
    struct Case
    {
        const char* name;
        int sync;
        float attack;
    };
    // One case has hard jumps with no attack and the other is continuous with attack smoothing, so
    // both the stepped and the smoothed paths are split.
    const Case cases[] = { { "1/4 with jumps", sync1_4, 0.0f }, { "Rate Hz, smoothed", syncRateHz, 0.3f } };

    // The fixed seed makes the size list identical on every run, so a failure can be reproduced.
    std::mt19937 random (7);
    std::vector<int> randomSizes;

    // A multiple of 9 gives an empty block, otherwise a multiple of 7 gives a one-sample block,
    // otherwise 1..512. For example i = 0 gives 0, i = 7 gives 1, and i = 63 gives 0 because the 9
    // test comes first.
    for (int i = 0; i < 200; ++i)
        randomSizes.push_back (i % 9 == 0 ? 0 : i % 7 == 0 ? 1 : (int) (random() % 512) + 1);

    const auto input = noise (48000);

    for (const auto& c : cases)
    {
        // Each render gets its own harness, so the two runs start from identical state and differ
        // only in block sizes.
        const auto render = [&] (const std::vector<int>& sizes)
        {
            EngineHarness h;
            h.set (ParamId::sync, (float) c.sync);
            h.set (ParamId::rate, 3.0f);
            h.set (ParamId::attack, c.attack);
            h.set (ParamId::mix, 0.7f);
            setBusyPattern (h);
            h.prepare();
            h.play (128.0, 1.25);
            return h.run (input, sizes);
        };

        const auto regular = render ({ 512 });
        const auto split = render (randomSizes);

        // The loop uses the regular render's channel count and assumes the split render has the
        // same number of channels.
        for (size_t ch = 0; ch < regular.size(); ++ch)
            EXPECT_LE (largestDifference (regular[ch], split[ch]), 1e-6) << c.name << " channel " << ch;
    }
}

TEST (EngineRobustness, FloatAndDoubleProcessingAgree)
{
    auto input = noise (24000);

    for (auto& s : input)
        s = (double) (float) s; // both paths then start from the same samples

    // Only the argument's type matters: it picks the sample type passed to run<>, with 0.0f giving
    // float and 0.0 giving double.
    const auto render = [&] (auto sampleType)
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_16);
        h.set (ParamId::mix, 0.6f);
        setBusyPattern (h);
        h.prepare();
        h.play (120.0);
        return h.run<decltype (sampleType)> (input, { 512 });
    };

    const auto single = render (0.0f);
    const auto twice = render (0.0);

    for (size_t ch = 0; ch < single.size(); ++ch)
        EXPECT_LE (largestDifference (single[ch], twice[ch]), 1e-6) << "channel " << ch;
}

// For every trigger and sync pairing, each other parameter is driven to normalised 0 and then 1,
// and a 2048-sample run must stay finite at each end.
TEST (EngineRobustness, EveryParameterAtItsEndsGivesFiniteOutput)
{
    const auto input = noise (2048);

    for (const int trigger : { triggerSync, triggerMidi, triggerAudio })
        for (const int sync : { sync1_16, syncRateHz })
        {
            // The Rate Hz pairings also run with alwaysPlaying set, which covers the continuous
            // path.
            const bool continuous = sync == syncRateHz;
            EngineHarness h;
            h.set (ParamId::trigger, (float) trigger);
            h.set (ParamId::sync, (float) sync);
            setBusyPattern (h);
            h.prepare();
            h.play (120.0);
            h.processor.options.alwaysPlaying = continuous;

            for (auto* parameter : h.processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                // ASSERT ends the test here, because the range calls below need a ranged
                // parameter.
                ASSERT_NE (ranged, nullptr);

                // Trigger and sync define the pairing under test, so they are not swept.
                if (ranged->getParameterID() == ParamId::trigger || ranged->getParameterID() == ParamId::sync)
                    continue;

                for (const float end : { 0.0f, 1.0f })
                {
                    ranged->setValueNotifyingHost (end);
                    const auto out = h.run (input, { 512 });
                    ASSERT_TRUE (allFinite (out)) << ranged->getParameterID() << " at " << end << ", trigger " << trigger;
                }

                // Restoring the default keeps each parameter's sweep independent of the ones
                // before it.
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
            }
        }
}

TEST (EngineRobustness, EnvelopeBelowZeroReadsAtOneSample)
{
    // Points of an unknown type evaluate to -1: the envelope falls below "min".
    EngineHarness h;
    h.set (ParamId::sync, (float) sync1_4);
    // Both points use type 99, so the whole cycle evaluates to -1.
    h.setPattern ({ { 0.0, 0.5, 0.0, 99 }, { 1.0, 0.5, 0.0, 99 } });
    h.prepare();
    h.play (120.0);

    const auto input = noise (4096);
    const auto out = h.run (input, { 512 });
    // The y position of -1 puts the read tap under one sample, and the output then equals the
    // input exactly.
    EXPECT_EQ (h.processor.engine.state().ypos, -1.0);

    for (size_t n = 100; n < input.size(); ++n) // past the crossfade from the first sample
        ASSERT_EQ (out[0][n], input[n]) << "sample " << n;

    // Alternating with a valid half: the crossfades' old taps start below one sample too.
    h.setPattern ({ { 0.0, 0.5, 0.0, 99 }, { 0.5, 0.7, 0.0, Hold }, { 1.0, 0.5, 0.0, 99 } });
    // High anti-noise adds crossfades on the jumps between the invalid and valid halves; only
    // finiteness is checked here.
    h.processor.setAntiNoise ((int) AntiNoiseMode::High);
    EXPECT_TRUE (allFinite (h.run (noise (48000, 3), { 512 })));
}

TEST (EngineRobustness, UnusableHostTempoKeepsTheLastValidOne)
{
    // Zero, negative, near-zero, NaN and infinite tempos are each expected to be rejected.
    const double unusable[] = { 0.0, -120.0, 1e-6, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity() };

    for (const double bad : unusable)
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_4);
        setBusyPattern (h);
        h.prepare();
        h.play (120.0);
        h.runLeft (noise (1024));
        // 24000 samples is one 1/4 cycle at 120 bpm and 48000 Hz (0.5 s).
        ASSERT_EQ (h.processor.engine.state().delayL.size, 24000);

        h.head.bpm = bad;
        const auto out = h.run (noise (4096), { 512 });
        EXPECT_EQ (h.processor.engine.state().bpm, 120.0) << bad;
        // 120 / (60 × 48000) is 1/24000 of a beat per sample; it must still match the last valid
        // tempo.
        EXPECT_EQ (h.processor.engine.state().beatsPerSample, 120.0 / (60.0 * 48000.0)) << bad;
        EXPECT_EQ (h.processor.engine.state().delayL.size, 24000) << bad;
        EXPECT_EQ (h.processor.engine.state().delayR.size, 24000) << bad;
        EXPECT_TRUE (allFinite (out)) << bad;
    }

    // A host whose first tempo is unusable, or that reports none: the initial 60 bpm stays.
    for (const auto first : { juce::Optional<double> (0.0), juce::Optional<double>() })
    {
        // No valid tempo is ever reported, so the engine keeps its start-up values: 60 bpm, and
        // 48000-sample lines for one 1/4 cycle of 1 s.
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_4);
        h.prepare();
        h.play (120.0);
        h.head.bpm = first;
        EXPECT_TRUE (allFinite (h.run (noise (2048), { 512 })));
        EXPECT_EQ (h.processor.engine.state().bpm, 60.0);
        EXPECT_EQ (h.processor.engine.state().delayL.size, 48000);
    }
}

TEST (EngineRobustness, SongPositionThatIsNotFiniteKeepsTheLastOne)
{
    EngineHarness h;
    setBusyPattern (h);
    h.prepare();
    h.play (120.0, 2.0);
    h.processor.options.outputCV = true; // the envelope itself, which a bad position would poison for good
    h.runLeft (noise (512));

    // The NaN is reported after one finite block; the engine must keep 2.0, the last finite
    // position.
    h.head.ppq = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (allFinite (h.run (noise (512), { 512 })));
    EXPECT_EQ (h.processor.engine.state().ppqPos, 2.0);

    // A later finite position must leave ypos finite, which shows that the NaN never reached the
    // envelope state.
    h.head.ppq = 3.0;
    EXPECT_TRUE (allFinite (h.run (noise (512), { 512 })));
    EXPECT_TRUE (std::isfinite (h.processor.engine.state().ypos));
}

TEST (EngineRobustness, AntiNoiseChangeDuringACrossfadeKeepsItsWeights)
{
    for (const auto next : { AntiNoiseMode::Off, AntiNoiseMode::Linear, AntiNoiseMode::Normal })
    {
        EngineHarness h;
        h.set (ParamId::sync, (float) sync1_4);
        h.set (ParamId::max, 0.25f);
        h.setFlat (1.0);
        // Under High the jump starts a 192-sample crossfade; after 20 of those samples the mode
        // changes with 172 samples left.
        h.processor.setAntiNoise ((int) AntiNoiseMode::High); // 192 samples
        h.prepare();
        h.play (120.0);

        // 20480 is 40 full 512-sample blocks; max is raised only after these blocks, so the jump
        // falls at this sample.
        constexpr size_t jumpAt = 20480;
        h.runLeft (sampleIndexes (jumpAt));
        h.set (ParamId::max, 0.625f);

        // The ramp is built long and then trimmed so that its values keep counting from jumpAt;
        // each output then reads directly as a tap position.
        auto after = sampleIndexes (jumpAt + 400);
        after.erase (after.begin(), after.begin() + jumpAt);
        const std::vector<double> first (after.begin(), after.begin() + 20);
        const std::vector<double> rest (after.begin() + 20, after.end());

        auto out = h.runLeft (first);
        h.processor.setAntiNoise ((int) next); // mid-crossfade, 172 samples left
        const auto tail = h.runLeft (rest);
        out.insert (out.end(), tail.begin(), tail.end());

        // The delays of 6000 and 15000 are 0.25 and 0.625 of the 24000-sample 1/4 cycle at 120
        // bpm.
        const double oldTap = (double) jumpAt - 6000.0;

        for (size_t k = 0; k < out.size(); ++k)
        {
            const double newTap = (double) (jumpAt + k) - 15000.0;
            ASSERT_TRUE (std::isfinite (out[k])) << "to mode " << (int) next << " sample " << k;
            // Every output must lie between the new and the old tap, so the crossfade weights stay
            // within 0..1 after the mode change.
            ASSERT_GE (out[k], newTap - 1e-9) << "to mode " << (int) next << " sample " << k;
            ASSERT_LE (out[k], oldTap + 1e-9) << "to mode " << (int) next << " sample " << k;
        }

        // Exactly 192 samples after the jump the output is the new tap alone, whichever mode was
        // switched to, Off included.
        EXPECT_EQ (out[192], (double) (jumpAt + 192) - 15000.0) << "the crossfade keeps its length";
    }
}

TEST (EngineRobustness, DisplayColumnsStayInsideTheBuffers)
{
    struct Case
    {
        int width;
        size_t column;
    };
    // The cases are a huge width, a negative width and INT_MAX; the column must clamp to 1919 or
    // 0.
    const Case cases[] = { { 100000, 1919 }, { -5, 0 }, { std::numeric_limits<int>::max(), 1919 } };

    for (const auto& c : cases)
    {
        EngineHarness h;
        h.prepare();
        h.play (120.0, 1.0); // the cycle position lies in 0.25..0.3: every column clamps to one end
        h.processor.engine.displayWidth = c.width;
        h.runLeft (std::vector<double> (8192, 0.5));

        EXPECT_EQ (h.processor.engine.state().displayColumn, (int) c.column) << c.width;
        // The input is constant at 0.5, so the clamped column must hold that value.
        EXPECT_EQ (h.processor.engine.preSamples[c.column], 0.5) << c.width;
        // The buffer keeps 1920 entries whatever the width, so the width never resizes it.
        EXPECT_EQ (h.processor.engine.preSamples.size(), 1920u);
    }
}

TEST (EngineRobustness, SteadyStateProcessingDoesNotAllocate)
{
    struct Case
    {
        const char* name;
        int trigger, sync;
        bool continuous;
    };
    // The cases cover the stepped sync, the Rate Hz sync, continuous MIDI and audio triggering.
    const Case cases[] = {
        { "Sync 1/4", triggerSync, sync1_4, false },
        { "Sync Rate Hz", triggerSync, syncRateHz, false },
        { "MIDI, continuous", triggerMidi, sync1_16, true },
        { "Audio", triggerAudio, sync1_4, false },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        h.set (ParamId::trigger, (float) c.trigger);
        h.set (ParamId::sync, (float) c.sync);
        setBusyPattern (h);
        h.prepare();
        h.play (120.0);
        h.processor.options.alwaysPlaying = c.continuous;

        // Both buffers and the input are created before the counter starts, so their allocations
        // are not counted.
        juce::AudioBuffer<float> single (h.bufferChannels(), 512);
        juce::AudioBuffer<double> twice (h.bufferChannels(), 512);
        juce::MidiBuffer midi;
        const auto input = noise (512);

        // This generic lambda fills either buffer type with the same noise on every channel.
        const auto fill = [&] (auto& buffer)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, (float) input[(size_t) i]);
        };

        for (int block = 0; block < 4; ++block) // the first blocks read the parameters and the tempo
        {
            fill (single);
            h.processor.processBlock (single, midi);
            h.head.advance (512);
        }

        std::size_t allocations;
        {
            // Only allocations made while the counter is in scope are counted; the count is read
            // before the scope ends.
            AllocationCounter counter;

            for (int block = 0; block < 50; ++block)
            {
                fill (single);
                h.processor.processBlock (single, midi);
                fill (twice);
                h.processor.processBlock (twice, midi);
                // Each loop pass processes two 512-sample blocks, so the transport advances by
                // 1024.
                h.head.advance (1024);
            }

            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0u) << c.name;
    }
}

// The audio thread never grows the lines: a cycle longer than they hold ("4/1" at
// 30 bpm is 32 s) is held to them until the message thread has made longer ones,
// which the next block takes.
TEST (EngineRobustness, ACycleLongerThanTheLinesIsHeldToThemUntilLongerOnesAreMade)
{
    EngineHarness h;
    h.set (ParamId::sync, (float) sync4_1);
    h.setFlat (0.5);
    h.prepare();
    // At the assumed 60 bpm, 4/1 is 16 beats, or 16 s × 48000 = 768000 samples.
    const int held = h.processor.engine.state().delayL.capacity();
    ASSERT_EQ (held, 768000) << "the cycle at the tempo a new instance assumes, 60 bpm";

    // 30 bpm doubles the cycle to 32 s, which is 1536000 samples and more than the lines hold.
    h.play (30.0);
    juce::AudioBuffer<double> buffer (h.bufferChannels(), 512);
    {
        AllocationCounter counter;

        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.getWritePointer (ch)[0] = 1.0 + block;

            h.process (buffer);
        }

        // The longer cycle causes no allocation on the audio thread during these blocks.
        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_EQ (h.processor.engine.state().delayL.size, held);
    EXPECT_EQ (h.processor.engine.state().delayR.size, held);

    // The message thread makes the longer lines here, and the next block switches to them.
    pumpMessages();
    h.process (buffer);
    EXPECT_EQ (h.processor.engine.state().delayL.size, 1536000);
    EXPECT_EQ (h.processor.engine.state().delayR.size, 1536000);
}
