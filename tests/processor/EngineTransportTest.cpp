/*
 * Checks how the engine follows the host transport. Starting and stopping clear the delay lines,
 * playback starts on the curve without a glide, and an empty block still updates the tempo,
 * position and playhead flag. The tests also check that the reported latency and the
 * audio-detection filters follow the trigger and cut parameters. Each test drives EngineHarness in
 * the order set, prepare, play, run.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "UiTestSupport.h"

#include <algorithm>

namespace
{
using namespace Choice;

// An empty sequence also counts as silent.
bool silent (const std::vector<double>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (double s) { return s == 0.0; });
}
} // namespace

TEST (EngineTransport, StartAndStopClearTheDelayLines)
{
    EngineHarness h;
    h.set (ParamId::sync, (float) sync1_4);
    h.setFlat (0.5); // 12000 samples late: the first 512 outputs come from before the clear
    h.prepare();
    h.play (120.0);
    // 30000 samples is longer than the 12000-sample delay, so delayed audio has reached the
    // output.
    ASSERT_FALSE (silent (h.runLeft (noise (30000)))) << "the line carries audio while playing";

    h.head.playing = false;
    EXPECT_TRUE (silent (h.runLeft (noise (512, 2)))) << "stopping cleared the line";
    // The line is fed while stopped so that the restart below has content to clear.
    h.runLeft (noise (20000, 3));

    h.head.playing = true;
    EXPECT_TRUE (silent (h.runLeft (noise (512, 4)))) << "starting cleared the line";
}

TEST (EngineTransport, PlaybackStartsOnTheCurve)
{
    EngineHarness h;
    h.set (ParamId::attack, 1.0f); // 0.25 s rise
    h.setFlat (1.0);
    h.prepare();
    h.play (120.0);
    h.processor.options.outputCV = true;
    // With CV output the first sample is the envelope itself, which must already be 1.0 despite
    // the 0.25 s attack.
    EXPECT_EQ (h.runLeft (std::vector<double> (4, 0.0))[0], 1.0) << "no glide from 0 at the start";
}

TEST (EngineTransport, EmptyBlockStillReadsTheTransport)
{
    EngineHarness h;
    h.prepare();
    h.play (150.0, 3.0);

    // A zero-length buffer still has to read the transport.
    juce::AudioBuffer<float> empty (h.bufferChannels(), 0);
    h.process (empty);
    EXPECT_TRUE (h.processor.engine.state().isPlaying);
    EXPECT_EQ (h.processor.engine.state().bpm, 150.0);
    EXPECT_EQ (h.processor.engine.state().ppqPos, 3.0);
    EXPECT_TRUE (h.processor.engine.showPlayhead.load());
}

TEST (EngineTransport, LatencyAndDetectionFiltersFollowTheParameters)
{
    EngineHarness h;
    h.set (ParamId::trigger, (float) triggerAudio);
    h.set (ParamId::lowcut, 1000.0f);
    h.set (ParamId::highcut, 5000.0f);
    h.prepare();
    // Audio triggering reports 240 samples, which is 5 ms at 48000 Hz.
    EXPECT_EQ (h.processor.getLatencySamples(), 240);

    Filter highPass, lowPass;
    highPass.setHighPass (1000.0, 48000.0);
    lowPass.setLowPass (5000.0, 48000.0);

    // Both channels' detection filters must carry the coefficients of freshly designed filters.
    for (const auto* f : { &h.processor.detector.lowCut (0), &h.processor.detector.lowCut (1) })
    {
        EXPECT_EQ (f->b0, highPass.b0);
        EXPECT_EQ (f->a1, highPass.a1);
    }

    for (const auto* f : { &h.processor.detector.highCut (0), &h.processor.detector.highCut (1) })
    {
        EXPECT_EQ (f->b0, lowPass.b0);
        EXPECT_EQ (f->a2, lowPass.a2);
    }

    h.set (ParamId::trigger, (float) triggerSync);
    h.runLeft (noise (512));
    pumpMessages(); // the report reaches the host from the message thread
    // Switching to sync triggering drops the reported latency to zero.
    EXPECT_EQ (h.processor.getLatencySamples(), 0);
}
