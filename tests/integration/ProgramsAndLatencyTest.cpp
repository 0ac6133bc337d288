#include "BundleTest.h"
#include "OfflineRenderer.h"

namespace
{
constexpr int cycle = 24000; // "1/4" at 120 bpm and 48000 Hz

// How far behind the input each output sample of the second cycle is: the input
// counts its own samples, so the delay reads straight off the output.
struct Delays
{
    std::vector<double> samples;

    // the delay at cycle position x, in samples
    double at (double x) const { return samples[(size_t) (x * cycle)]; }
};

Delays renderDelays (HostedPlugin& plugin)
{
    juce::AudioBuffer<float> input (2, 2 * cycle);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (ch, n, (float) n);

    OfflineRenderer::Settings settings;
    const auto result = OfflineRenderer::render (plugin, input, settings);

    Delays delays;
    for (int n = cycle; n < 2 * cycle; ++n)
        delays.samples.push_back (n - (double) result.audio.getSample (0, n));

    return delays;
}

// A plug-in set to a one-beat cycle with the envelope played unsmoothed and uncrossfaded.
class ProgramsThroughHost : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::sync, "1/4"));
        ASSERT_TRUE (plugin->setParameterFromText (ParamId::anoise, "Off"));
    }
};

using LatencyThroughHost = BundleTest;
} // namespace

TEST_F (ProgramsThroughHost, SeventyNineNamedPrograms)
{
    const auto names = plugin->programNames();
    ASSERT_EQ (names.size(), 79);
    EXPECT_EQ (names[0], "Init");
    EXPECT_EQ (names[1], "Stutter 1 Load All");
    EXPECT_EQ (names[8], "Stutter 6");
    EXPECT_EQ (names[53], "Complex Load All");
    EXPECT_EQ (names[78], "Chaos 12");

    int empty = 0, loadAll = 0;
    for (int n = 0; n < names.size(); ++n)
    {
        empty += names[n] == "Empty";
        loadAll += names[n].endsWith (" Load All");
        EXPECT_EQ (names[n].endsWith (" Load All"), n % 13 == 1) << n;
    }

    EXPECT_EQ (empty, 9);
    EXPECT_EQ (loadAll, 6);
}

TEST_F (ProgramsThroughHost, LoadedPatternsShapeTheOutput)
{
    ASSERT_TRUE (plugin->selectProgram (0)); // "Init": flat at 0
    const auto flat = renderDelays (*plugin);
    const double base = flat.at (0.25);
    for (double x : { 0.1, 0.625, 0.875 })
        EXPECT_EQ (flat.at (x), base) << x;

    // "Stutter 3 Load All": the first pattern gets "Gated 1", 0.125 from 0.5 to 0.75
    ASSERT_TRUE (plugin->selectProgram (27));
    const auto gated = renderDelays (*plugin);
    EXPECT_EQ (gated.at (0.25), base);
    EXPECT_EQ (gated.at (0.625), base + 0.125 * cycle);
    EXPECT_EQ (gated.at (0.875), base);

    // "Stairs 1" into the pattern that plays: 0.5 over the second half
    ASSERT_TRUE (plugin->selectProgram (19));
    EXPECT_EQ (plugin->currentProgram(), 19);
    const auto stairs = renderDelays (*plugin);
    EXPECT_EQ (stairs.at (0.25), base);
    EXPECT_EQ (stairs.at (0.625), base + 0.5 * cycle);
    EXPECT_EQ (stairs.at (0.875), base + 0.5 * cycle);

    // the Load All filled the second pattern too: "Gated 2", 0.25 from 0.5 to 0.75 and from 0.875
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::pattern, "2"));
    const auto second = renderDelays (*plugin);
    EXPECT_EQ (second.at (0.625), base + 0.25 * cycle);
    EXPECT_EQ (second.at (0.8125), base);
    EXPECT_EQ (second.at (0.9375), base + 0.25 * cycle);
}

TEST_F (LatencyThroughHost, FiveMillisecondsInAudioModeOnceActive)
{
    ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Audio"));
    EXPECT_EQ (plugin->latencySamples(), 0); // a host learns the latency on activation

    plugin->prepare (48000.0, 512, false);
    EXPECT_EQ (plugin->latencySamples(), 240);
    plugin->release();

    plugin->prepare (96000.0, 512, false);
    EXPECT_EQ (plugin->latencySamples(), 480);
    plugin->release();

    ASSERT_TRUE (plugin->setParameterFromText (ParamId::trigger, "Sync"));
    plugin->prepare (48000.0, 512, false);
    EXPECT_EQ (plugin->latencySamples(), 0);
}
