/*
 * A base fixture for tests that render audio through the bundle at a fixed 120 bpm. It builds the
 * renderer settings and noise inputs, and compares outputs with delayed inputs. The comparisons
 * use exact float equality and return a readable description of the first mismatch, so a failing
 * EXPECT_EQ against std::nullopt prints where and by how much the output differs.
 */
#pragma once

#include "BundleTest.h"
#include "OfflineRenderer.h"
#include "TestSignal.h"

#include <optional>
#include <string>

// Renders through the bundle and compares the result with its input.
class RenderTest : public BundleTest
{
protected:
    static constexpr double bpm = 120.0;

    // The tempo is always the shared bpm, so tests can derive tempo-synced delays from it. The
    // block sizes are moved into the settings.
    static OfflineRenderer::Settings settings (double sampleRate, BlockSizes blocks, bool doublePrecision = false)
    {
        OfflineRenderer::Settings s;
        s.transport.sampleRate = sampleRate;
        s.transport.bpm = bpm;
        s.blocks = std::move (blocks);
        s.doublePrecision = doublePrecision;
        return s;
    }

    static juce::AudioBuffer<float> noise (int numChannels, double seconds, double sampleRate)
    {
        // The length is rounded to whole samples: 0.25 s at 44100 Hz gives 11025 samples.
        return TestSignal::generate (TestSignal::Kind::Noise, numChannels, juce::roundToInt (seconds * sampleRate), sampleRate,
                                     bpm);
    }

    // Where, in [from, to), the output differs from the input delayed by `delay`
    // samples (silence before the input starts); nothing when it never does.
    static std::optional<std::string> firstDifference (const juce::AudioBuffer<float>& output,
                                                       const juce::AudioBuffer<float>& input, int from, int to, int delay)
    {
        for (int c = 0; c < output.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
            {
                // Before the delay, the expected output is silence. With a delay of 12000, output
                // sample 100 must be 0.
                const auto expected = i >= delay ? input.getSample (c, i - delay) : 0.0f;

                // The comparison is exact, with no tolerance.
                if (output.getSample (c, i) != expected)
                    return "channel " + std::to_string (c) + ", sample " + std::to_string (i) + ": "
                           + std::to_string (output.getSample (c, i)) + " instead of " + std::to_string (expected);
            }

        return std::nullopt;
    }

    static std::optional<std::string> firstNonSilent (const juce::AudioBuffer<float>& output, int from, int to)
    {
        // An all-zero buffer of `to` samples, with as many channels as the output, so every read
        // is in range and any nonzero sample in [from, to) is reported.
        juce::AudioBuffer<float> none (output.getNumChannels(), to);
        none.clear();
        return firstDifference (output, none, from, to, 0);
    }
};
