#include <gtest/gtest.h>

#include "ProcessorRig.h"
#include "UiTestSupport.h"

#include <cmath>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int latency = 240; // 5 ms at 48000 Hz
constexpr int hitNote = 60;

// Single-sample clicks on one input channel (channel numbers include the sidechain's).
ProcessorRig::Signal clicks (std::map<juce::int64, float> at, int channel = 0)
{
    return [at = std::move (at), channel] (int ch, juce::int64 n)
    {
        const auto it = at.find (n);
        return ch == channel && it != at.end() ? it->second : 0.0f;
    };
}

ProcessorRig::Signal sine (double frequency, float amplitude = 0.9f)
{
    return [=] (int, juce::int64 n) { return amplitude * (float) std::sin (2.0 * pi * frequency * (double) n / 48000.0); };
}

std::vector<juce::int64> hitNoteOns (const ProcessorRig::Output& out)
{
    std::vector<juce::int64> at;
    for (const auto& e : out.midi)
        if (e.message.isNoteOn() && e.message.getNoteNumber() == hitNote)
            at.push_back (e.sample);
    return at;
}

// An Audio-trigger rig with hit notes on and threshold 0.5, sense 0.5 (sensitivity 0.25).
struct AudioTrigger : ProcessorRig
{
    explicit AudioTrigger (int algo = 0, bool monoMain = false) : ProcessorRig (48000.0, 512, monoMain)
    {
        set (ParamId::trigger, 2.0f);
        set (ParamId::algo, (float) algo);
        set (ParamId::threshold, 0.5f);
        set (ParamId::sense, 0.5f);
        processor.options.outputATMIDI = hitNote + 1;
        prepare();
    }
};

using Hits = std::vector<juce::int64>;
} // namespace

TEST (AudioTrigger, LatencyAndRingsAt48k)
{
    AudioTrigger rig;
    EXPECT_EQ (rig.processor.getLatencySamples(), latency);
    EXPECT_EQ (rig.processor.detector.latencySize(), latency);
    EXPECT_EQ (rig.processor.detector.ringLength(), (size_t) latency);

    rig.set (ParamId::trigger, 0.0f);
    rig.run (16);
    pumpMessages(); // the report reaches the host from the message thread
    rig.run (16);
    EXPECT_EQ (rig.processor.getLatencySamples(), 0);
    EXPECT_EQ (rig.processor.detector.ringLength(), 0u);
}

TEST (AudioTrigger, ClicksFireWithAFiftyMillisecondHoldoff)
{
    // 30 ms after the first click the detectors are still held off; 60 ms after it they are not
    for (int algo : { 0, 1 })
    {
        AudioTrigger rig (algo);
        const auto out = rig.run (20000, clicks ({ { 1000, 0.8f }, { 1000 + 1440, 0.8f }, { 1000 + 2880, 0.8f } }));
        EXPECT_EQ (hitNoteOns (out), (Hits { 1000 + latency, 1000 + 2880 + latency })) << "algo " << algo;
    }
}

TEST (AudioTrigger, SteadySineFiresOnlyAtItsOnset)
{
    for (int algo : { 0, 1 })
    {
        AudioTrigger rig (algo);
        for (auto at : hitNoteOns (rig.run (96000, sine (440.0))))
            EXPECT_LT (at, 4800) << "algo " << algo;
    }
}

TEST (AudioTrigger, ThresholdAndSensitivity)
{
    struct Case
    {
        int algo;
        float threshold, sense, click;
        bool fires;
    };
    const Case cases[] = {
        { 0, 0.5f, 0.5f, 0.45f, false },                                 // below the threshold
        { 0, 0.4f, 0.5f, 0.45f, true },  { 0, 0.1f, 0.0f, 0.4f, false }, // sensitivity 1: rise * 10 of 0.76 falls short
        { 0, 0.1f, 0.0f, 0.8f, true },                                   // 1.52 passes
        { 1, 0.1f, 0.0f, 0.1f, false },                                  // Drums: rms rise * 75 of 0.24 falls short of 1
        { 1, 0.1f, 0.0f, 0.8f, true },                                   // 1.94 passes
    };

    for (const auto& c : cases)
    {
        AudioTrigger rig (c.algo);
        rig.set (ParamId::threshold, c.threshold);
        rig.set (ParamId::sense, c.sense);
        const auto hits = hitNoteOns (rig.run (4000, clicks ({ { 1000, c.click } })));
        EXPECT_EQ (hits.size(), c.fires ? 1u : 0u) << c.algo << " " << c.threshold << " " << c.sense << " " << c.click;
    }
}

TEST (AudioTrigger, OffsetMovesTheHitWithinTheLookahead)
{
    struct Case
    {
        float offset;
        int after;
    };
    for (const auto& c : { Case { 0.0f, 240 }, Case { -1.0f, 1 }, Case { 1.0f, 479 }, Case { 0.5f, 359 } })
    {
        AudioTrigger rig;
        rig.set (ParamId::offset, c.offset);
        EXPECT_EQ (hitNoteOns (rig.run (3000, clicks ({ { 1000, 0.8f } }))), (Hits { 1000 + c.after })) << c.offset;
    }
}

TEST (AudioTrigger, MonitorCarriesTheDetectionSignalLateByTheLatency)
{
    AudioTrigger rig;
    rig.processor.options.useMonitor = true;
    const auto input = [] (int ch, juce::int64 n) { return (float) ((n % 97 + 1) * (ch == 0 ? 0.01 : -0.01)); };
    const auto out = rig.run (2000, input);

    for (int n = latency; n < 2000; ++n)
    {
        ASSERT_FLOAT_EQ (out.audio[0][(size_t) n], input (0, n - latency)) << n;
        ASSERT_FLOAT_EQ (out.audio[1][(size_t) n], input (1, n - latency)) << n;
    }

    for (int n = 0; n < latency; ++n)
        ASSERT_EQ (out.audio[0][(size_t) n], 0.0f) << n;
}

TEST (AudioTrigger, DryAndWetPartsBothLateByTheLatency)
{
    // The resting pattern reads the delay line's newest sample, so at any mix the
    // output is the input of exactly `latency` samples earlier.
    const auto input = [] (int ch, juce::int64 n) { return (float) ((n % 89 + 1) * (ch == 0 ? 0.01 : -0.01)); };

    for (const float mix : { 0.0f, 0.5f, 1.0f })
    {
        AudioTrigger rig;
        rig.set (ParamId::mix, mix);
        const auto out = rig.run (2000, input);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 2000; ++n)
                ASSERT_EQ (out.audio[(size_t) ch][(size_t) n], n < latency ? 0.0f : input (ch, n - latency))
                    << "mix " << mix << ", channel " << ch << ", sample " << n;
    }
}

TEST (AudioTrigger, CutFiltersAreThreeDecibelsDownAtTheirCutoffs)
{
    struct Case
    {
        const char* id;
        float cutoff;
    };
    for (const auto& c : { Case { ParamId::lowcut, 1000.0f }, Case { ParamId::highcut, 1000.0f },
                           Case { ParamId::lowcut, 300.0f }, Case { ParamId::highcut, 5000.0f } })
    {
        AudioTrigger rig;
        rig.processor.options.useMonitor = true;
        rig.set (c.id, c.cutoff);
        const auto out = rig.run (48000, sine (c.cutoff, 0.5f));

        float peak = 0.0f;
        for (size_t n = 24000; n < out.audio[0].size(); ++n)
            peak = std::max (peak, std::abs (out.audio[0][n]));

        EXPECT_NEAR (peak / 0.5f, 1.0f / 1.414f, 0.005f) << c.id << " " << c.cutoff;
    }
}

TEST (AudioTrigger, RestartRuleWithTheIgnoreOption)
{
    // "1/4" at 120 bpm: a run lasts one beat, 24000 samples. The first click restarts the
    // run at sample 240; a hit taking effect half-way through it is ignored, one at 99 % restarts it.
    struct Case
    {
        bool ignore, always;
        juce::int64 secondClick;
        bool restarts;
    };
    const Case cases[] = {
        { true, false, 12000, false },
        { true, false, 23760, true },
        { false, false, 12000, true },
        { true, true, 12000, true },
    };

    for (const auto& c : cases)
    {
        AudioTrigger rig;
        rig.set (ParamId::sync, 3.0f);
        rig.processor.options.audioIgnoreHitsWhilePlaying = c.ignore;
        rig.processor.options.alwaysPlaying = c.always;
        rig.play (120.0);

        const juce::int64 secondHit = c.secondClick + latency;
        const auto out = rig.run ((int) secondHit + 1, clicks ({ { 0, 0.8f }, { c.secondClick, 0.8f } }));
        ASSERT_EQ (hitNoteOns (out), (Hits { latency, secondHit })); // the note goes out either way

        const double sinceFirst = (double) (secondHit - latency) / 24000.0;
        EXPECT_NEAR (rig.processor.engine.state().audioRunPos, c.restarts ? 0.0 : sinceFirst, 1e-6) << c.secondClick;
        EXPECT_EQ (rig.processor.engine.state().audioRunActive, ! c.always);
    }
}

TEST (AudioTrigger, SidechainIsTheDetectionSignalWhenChosen)
{
    struct Case
    {
        bool useSidechain;
        int clickChannel;
        bool fires;
    };
    const Case cases[] = {
        { true, 2, true },  // sidechain left
        { true, 3, true },  // sidechain right
        { true, 0, false }, // the main input no longer counts
        { false, 2, false }, { false, 1, true },
    };

    for (const auto& c : cases)
    {
        AudioTrigger rig;
        rig.processor.options.useSidechain = c.useSidechain;
        const auto hits = hitNoteOns (rig.run (3000, clicks ({ { 1000, 0.8f } }, c.clickChannel)));
        EXPECT_EQ (hits.size(), c.fires ? 1u : 0u) << c.useSidechain << " channel " << c.clickChannel;
    }
}

TEST (AudioTrigger, MonoMainInputWithStereoSidechain)
{
    AudioTrigger rig (0, true);
    ASSERT_EQ (rig.processor.getTotalNumInputChannels(), 3);
    rig.processor.options.useSidechain = true;
    rig.processor.options.useMonitor = true;

    const auto out = rig.run (3000, clicks ({ { 1000, 0.8f } }, 2)); // the sidechain's right channel
    EXPECT_EQ (hitNoteOns (out), (Hits { 1000 + latency }));
    ASSERT_EQ (out.audio.size(), 1u);
    EXPECT_EQ (out.audio[0][1000 + latency], 0.0f); // the monitor's one channel carries the left detection signal

    AudioTrigger main (0, true);
    EXPECT_EQ (hitNoteOns (main.run (3000, clicks ({ { 1000, 0.8f } }, 0))), (Hits { 1000 + latency }));
}

TEST (AudioTrigger, HistoryCoversTwoSecondsAndMarksHits)
{
    AudioTrigger rig;
    rig.processor.detector.audioHistorySize = 400; // 240 samples a slot at 48000 Hz
    rig.run (240 * 10 - 1, clicks ({ { 1000, 0.8f } }));

    EXPECT_NEAR (rig.processor.detector.audioHistoryPos.load(), 10.0 - 1.0 / 240.0, 1e-9);
    // the hit takes effect at 1240, in slot 5, on the sample the click's level reaches the history
    EXPECT_NEAR (rig.processor.detector.audioHistory[5], 0.8 + 10.0, 1e-6);
    EXPECT_LT (rig.processor.detector.audioHistory[4], 10.0);
    EXPECT_LT (rig.processor.detector.audioHistory[6], 10.0);
}

TEST (AudioTrigger, RingsAreNeverReadWhileEmpty)
{
    // At 100 Hz the 5 ms lookahead is no sample at all: the rings stay empty and the
    // input passes undelayed.
    ProcessorRig rig (100.0, 16);
    rig.set (ParamId::trigger, 2.0f);
    rig.set (ParamId::threshold, 0.1f);
    rig.processor.options.outputATMIDI = hitNote + 1;
    rig.processor.options.useMonitor = true;
    rig.run (64);
    ASSERT_EQ (rig.processor.detector.latencySize(), 0);
    ASSERT_EQ (rig.processor.detector.ringLength(), 0u);

    const auto out = rig.run (64, clicks ({ { 80, 0.8f } }));
    EXPECT_EQ (out.audio[0][80 - 64], 0.8f);
    EXPECT_EQ (hitNoteOns (out), (Hits { 80 }));
}

TEST (AudioTrigger, LatencyChangeWhilePlayingRaisesTheWarningUntilStop)
{
    ProcessorRig rig;
    rig.play (120.0);
    rig.run (512);
    EXPECT_FALSE (rig.processor.latency.showLatencyWarning);

    rig.set (ParamId::trigger, 2.0f);
    rig.run (512);
    pumpMessages();
    rig.run (512);
    EXPECT_TRUE (rig.processor.latency.showLatencyWarning);
    EXPECT_EQ (rig.processor.detector.latencySize(), latency);

    rig.stop();
    rig.run (512);
    EXPECT_FALSE (rig.processor.latency.showLatencyWarning);
}

// JUCE's VST3 layer tells the host of a new latency on the thread that sets it,
// and from the audio thread that means posting a message. A trigger change on the
// audio thread hands the report to the message thread; the rings follow the
// reported latency from the first block after it.
TEST (AudioTrigger, LatencyReachesTheHostFromTheMessageThread)
{
    struct Reports : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, bool>> seen; // the latency, and whether it came on the message thread

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                seen.emplace_back (p->getLatencySamples(), juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
    };

    ProcessorRig rig;
    rig.play (120.0);
    rig.run (512);
    Reports reports;
    rig.processor.addListener (&reports);
    const auto blockOnAnAudioThread = [&rig] { std::thread ([&rig] { rig.run (512); }).join(); };

    struct Step
    {
        float trigger;
        int before, after;
    };
    for (const auto& step : { Step { 2.0f, 0, latency }, Step { 1.0f, latency, 0 } })
    {
        rig.set (ParamId::trigger, step.trigger);
        blockOnAnAudioThread();
        EXPECT_TRUE (reports.seen.empty()) << step.trigger << ": told from the audio thread";
        EXPECT_EQ (rig.processor.detector.latencySize(), step.before) << step.trigger;

        // a request from another thread waits for the message thread's next poll
        for (int wait = 0; wait < 200 && reports.seen.empty(); ++wait)
            pumpMessages (10);

        EXPECT_EQ (reports.seen, (std::vector<std::pair<int, bool>> { { step.after, true } })) << step.trigger;
        reports.seen.clear();

        blockOnAnAudioThread();
        EXPECT_EQ (rig.processor.detector.latencySize(), step.after) << step.trigger;
        EXPECT_TRUE (rig.processor.latency.showLatencyWarning) << step.trigger << ": changed while playing";
    }

    rig.processor.removeListener (&reports);
}
