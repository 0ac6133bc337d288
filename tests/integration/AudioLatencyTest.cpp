#include "PluginStateXml.h"
#include "RenderTest.h"

#include <cmath>

// In the Audio trigger mode the plug-in reports 5 ms of latency; everything it
// sends out must come exactly that late, so a host that compensates it lines the
// track up with the others.
namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

int fiveMilliseconds (double sampleRate)
{
    return (int) (0.005 * sampleRate);
}

// One of the plug-in's own options, which travel in its state only.
void setOption (HostedPlugin& plugin, const char* name, int value)
{
    auto xml = pluginXml (plugin.getState());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute (name, value);
    plugin.setState (withPluginXml (plugin.getState(), *xml));
}

// A second-order section with a quality factor of 1/1.414, as the detection path filters.
struct Biquad
{
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad make (double cutoff, double sampleRate, bool highPass)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * std::min (cutoff / sampleRate, 0.49);
        const double alpha = std::sin (w) / 1.414;
        const double a1 = -2.0 * std::cos (w) / (1.0 + alpha);
        const double a2 = (1.0 - alpha) / (1.0 + alpha);
        const double b0 = (highPass ? 1.0 - a1 + a2 : 1.0 + a1 + a2) / 4.0;
        return { b0, highPass ? -2.0 * b0 : 2.0 * b0, b0, a1, a2 };
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

using AudioLatencyTest = RenderTest;
} // namespace

// The resting pattern reads the delay line's newest sample, so at every mix the
// dry and the wet part are the same input of exactly the reported latency earlier.
TEST_F (AudioLatencyTest, OutputIsTheInputLateByTheReportedLatencyAtEveryMix)
{
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Audio"));

    for (const auto sampleRate : sampleRates)
    {
        const auto input = noise (2, 0.1, sampleRate);

        for (const auto* mix : { "0 %", "50 %", "100 %" })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, mix " + mix);
            ASSERT_TRUE (plugin->setParameterFromText (ParamId::mix, mix));
            const auto result = OfflineRenderer::render (*plugin, input, settings (sampleRate, BlockSizes::random (7)));

            ASSERT_EQ (result.latencySamples, fiveMilliseconds (sampleRate));
            EXPECT_EQ (firstDifference (result.audio, input, 0, input.getNumSamples(), result.latencySamples), std::nullopt);
        }
    }
}

TEST_F (AudioLatencyTest, MonitorIsTheFilteredDetectionSignalLateByTheReportedLatency)
{
    constexpr double lowCut = 200.0, highCut = 4000.0;
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Audio"));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::lowcut, juce::String (lowCut)));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::highcut, juce::String (highCut)));
    setOption (*plugin, "useMonitor", 1);

    for (const auto sampleRate : sampleRates)
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz");
        const auto input = noise (2, 0.1, sampleRate);
        const auto result = OfflineRenderer::render (*plugin, input, settings (sampleRate, BlockSizes::random (5)));
        const int latency = result.latencySamples;
        ASSERT_EQ (latency, fiveMilliseconds (sampleRate));

        for (int c = 0; c < 2; ++c)
        {
            auto lowCutFilter = Biquad::make (lowCut, sampleRate, true);
            auto highCutFilter = Biquad::make (highCut, sampleRate, false);

            for (int n = 0; n < latency; ++n)
                ASSERT_EQ (result.audio.getSample (c, n), 0.0f) << "channel " << c << ", sample " << n;

            for (int n = 0; n + latency < input.getNumSamples(); ++n)
            {
                const double filtered = highCutFilter.process (lowCutFilter.process (input.getSample (c, n)));
                ASSERT_NEAR (result.audio.getSample (c, n + latency), filtered, 1.0e-4)
                    << "channel " << c << ", sample " << n + latency;
            }
        }
    }
}

// "Stairs 1" rests at 0.5 (half a cycle of delay) until a hit restarts its run at 0,
// where the delay is one sample: the click is heard only if the restart comes no
// later than the click itself, and the envelope output shows when the restart came.
TEST_F (AudioLatencyTest, ClickRestartsTheRunOnTheSampleItComesOut)
{
    ASSERT_TRUE (plugin->selectProgram (19));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::sync, "1/4"));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Audio"));
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::offset, "0"));
    setOption (*plugin, "anoise", 0); // the engine's crossfade setting: none

    for (const auto sampleRate : sampleRates)
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz");
        const int click = 3001;
        juce::AudioBuffer<float> input (2, click + 2000);
        input.clear();
        for (int c = 0; c < 2; ++c)
            input.setSample (c, click, 0.8f);

        setOption (*plugin, "outputCV", 0);
        const auto audio = OfflineRenderer::render (*plugin, input, settings (sampleRate, BlockSizes::fixed (512)));
        const int comesOut = click + fiveMilliseconds (sampleRate);
        ASSERT_EQ (audio.latencySamples, fiveMilliseconds (sampleRate));
        EXPECT_EQ (firstNonSilent (audio.audio, 0, comesOut), std::nullopt);
        EXPECT_EQ (audio.audio.getSample (0, comesOut), 0.8f);
        EXPECT_EQ (audio.audio.getSample (1, comesOut), 0.8f);

        setOption (*plugin, "outputCV", 1);
        const auto envelope = OfflineRenderer::render (*plugin, input, settings (sampleRate, BlockSizes::fixed (512)));
        int restart = 0;
        while (restart < input.getNumSamples() && envelope.audio.getSample (0, restart) == envelope.audio.getSample (0, 0))
            ++restart;

        EXPECT_EQ (envelope.audio.getSample (0, 0), 0.5f); // resting
        EXPECT_EQ (envelope.audio.getSample (0, restart), 0.0f);
        EXPECT_EQ (restart, comesOut);
    }
}
