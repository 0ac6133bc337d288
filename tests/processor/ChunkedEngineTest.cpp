#include <gtest/gtest.h>

#include "EngineHarness.h"

#include <cmath>
#include <functional>

// The engine works through a block in chunks; the plain per-sample procedure is
// kept as the reference it must match. Each scenario renders through both, in
// blocks of uneven sizes, and compares the audio, the MIDI out and the display.
namespace
{
constexpr int syncRateHz = 0, sync1_16 = 1, sync1_4 = 3;
constexpr int triggerMidi = 1, triggerAudio = 2;

// What the vectorised power function of the curve evaluation may change, of full scale.
constexpr double tolerance = 1e-7;

struct Scenario
{
    const char* name;
    std::function<void (EngineHarness&)> setUp;
    std::function<void (KOLVEXAudioProcessor&, int block)> beforeBlock = {};
    std::function<void (juce::MidiBuffer&, int block, int size)> notes = {};
    bool mono = false;
    bool clicks = false;
};

void setBusyPattern (Pattern& pattern)
{
    pattern.clear();
    const EngineHarness::Point points[] = { { 0.0, 0.1, 0.0, Hold },     { 0.1, 0.8, 0.4, Curve },  { 0.25, 0.3, -0.6, SCurve },
                                            { 0.4, 0.9, 0.3, Pulse },    { 0.5, 0.2, 0.5, Wave },   { 0.6, 0.7, 0.2, Triangle },
                                            { 0.7, 0.0, 0.4, Stairs },   { 0.8, 1.0, -0.3, SmoothStairs },
                                            { 0.8, 0.4, 0.0, Curve },    { 1.0, 0.1, 0.0, Hold } };
    for (const auto& [x, y, tension, type] : points)
        pattern.insertPoint (x, y, tension, type, true);

    PatternEditing::rebuild (pattern);
}

void setStaircase (Pattern& pattern, int steps)
{
    pattern.clear();

    for (int k = 0; k < steps; ++k)
        pattern.insertPoint ((double) k / steps, (double) k / (steps - 1), 0.0, Hold, true);

    pattern.insertPoint (1.0, 0.0, 0.0, Hold, true);
    PatternEditing::rebuild (pattern);
}

void busyEverywhere (EngineHarness& h)
{
    for (auto& pattern : h.processor.patterns)
        setBusyPattern (*pattern);

    setStaircase (*h.processor.patterns[2], 9);
}

Scenario antiNoise (const char* name, AntiNoiseMode mode)
{
    return { name, [mode] (EngineHarness& h)
    {
        h.set ("sync", (float) sync1_16);
        setStaircase (*h.processor.patterns[0], 16);
        h.processor.setAntiNoise ((int) mode);
    } };
}

struct Render
{
    std::vector<std::vector<double>> audio;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
    std::vector<double> pre, post;
};

template <typename T>
Render render (const Scenario& s, bool reference)
{
    EngineHarness h (48000.0, 512, s.mono);
    h.processor.perSampleReference = reference;
    h.set ("mix", 0.7f);
    busyEverywhere (h);
    s.setUp (h);
    h.prepare();
    h.play (120.0, 0.5);

    const int sizes[] = { 512, 100, 1, 333, 0, 64, 511 };
    const int outputs = h.processor.getTotalNumOutputChannels();
    Render out;
    out.audio.assign ((size_t) outputs, {});
    juce::int64 clock = 0;

    for (int block = 0; block < 160; ++block)
    {
        const int n = sizes[(size_t) block % std::size (sizes)];
        juce::AudioBuffer<T> buffer (h.bufferChannels(), n);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto t = clock + i;
                const double click = s.clicks && t % 4000 == 1000 ? 0.9 : 0.0;
                buffer.setSample (ch, i, (T) (0.3 * std::sin (0.01 * (double) t * (ch + 1)) + click));
            }

        juce::MidiBuffer midi;
        if (s.notes)
            s.notes (midi, block, n);
        if (s.beforeBlock)
            s.beforeBlock (h.processor, block);

        h.process (buffer);

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < n; ++i)
                out.audio[(size_t) ch].push_back ((double) buffer.getSample (ch, i));

        for (const auto event : midi)
            out.midi.emplace_back (clock + event.samplePosition, event.getMessage());

        clock += n;
    }

    for (size_t i = 0; i < h.processor.preSamples.size(); ++i)
    {
        out.pre.push_back (h.processor.preSamples[i]);
        out.post.push_back (h.processor.postSamples[i]);
    }

    return out;
}

double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return INFINITY;

    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

template <typename T>
void expectSameRender (const Scenario& s)
{
    const auto fast = render<T> (s, false);
    const auto plain = render<T> (s, true);

    ASSERT_EQ (fast.audio.size(), plain.audio.size()) << s.name;
    for (size_t ch = 0; ch < fast.audio.size(); ++ch)
        EXPECT_LE (largestDifference (fast.audio[ch], plain.audio[ch]), tolerance) << s.name << ", channel " << ch;

    EXPECT_LE (largestDifference (fast.pre, plain.pre), tolerance) << s.name;
    EXPECT_LE (largestDifference (fast.post, plain.post), tolerance) << s.name;

    ASSERT_EQ (fast.midi.size(), plain.midi.size()) << s.name;
    for (size_t k = 0; k < fast.midi.size(); ++k)
    {
        EXPECT_EQ (fast.midi[k].first, plain.midi[k].first) << s.name;
        EXPECT_EQ (fast.midi[k].second.getDescription(), plain.midi[k].second.getDescription()) << s.name;
    }
}
} // namespace

TEST (ChunkedEngine, RendersWhatThePerSampleProcedureRenders)
{
    const auto note = [] (int channel, int number, int at)
    {
        return [=] (juce::MidiBuffer& midi, int block, int size)
        {
            if (block % 3 == 1 && at < size)
                midi.addEvent (juce::MidiMessage::noteOn (channel, number + block % 12, (juce::uint8) 100), at);
        };
    };

    const Scenario scenarios[] = {
        { "every point type", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); } },
        { "Rate Hz, smoothed", [] (EngineHarness& h) { h.set ("sync", (float) syncRateHz); h.set ("rate", 7.0f); h.set ("smooth", 0.2f);
                                                       h.processor.dualSmooth = false; } },
        { "dual tension and dual smoothing",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_4);
              h.processor.dualTension = true;
              h.set ("tensionatk", 0.4f);
              h.set ("tensionrel", -0.7f);
              h.set ("attack", 0.1f);
              h.set ("release", 0.05f);
          } },
        { "tension", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); h.set ("tension", -0.5f); } },
        antiNoise ("anti-noise Off", AntiNoiseMode::Off),
        antiNoise ("anti-noise Normal", AntiNoiseMode::Normal),
        antiNoise ("anti-noise High", AntiNoiseMode::High),
        antiNoise ("anti-noise Linear", AntiNoiseMode::Linear),
        { "host loop", [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_16);
              h.head.looping = true;
              h.head.loopStart = 1.0;
              h.head.loopEnd = 2.5;
          } },
        { "mono", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); }, {}, {}, true },
        { "CV output", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); h.processor.outputCV = true; h.processor.outputCC = 3; } },
        { "switches queued from outside", [] (EngineHarness& h) { h.set ("sync", (float) sync1_16); },
          [] (KOLVEXAudioProcessor& p, int block) { if (block % 10 == 4) p.queuePattern (1 + block % 12); } },
        { "switches on the pattern grid", [] (EngineHarness& h) { h.set ("sync", (float) sync1_16); h.set ("patsync", 3.0f); },
          [] (KOLVEXAudioProcessor& p, int block) { if (block % 10 == 4) p.queuePattern (1 + block % 12); } },
        { "switches inside a block", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); }, {}, note (10, 60, 77) },
        { "MIDI trigger", [] (EngineHarness& h) { h.set ("trigger", (float) triggerMidi); h.set ("sync", (float) sync1_16);
                                                  h.set ("phase", 0.3f); }, {}, note (1, 40, 9) },
        { "MIDI trigger, continuous", [] (EngineHarness& h) { h.set ("trigger", (float) triggerMidi); h.processor.alwaysPlaying = true; },
          {}, note (1, 40, 300) },
        { "Audio trigger", [] (EngineHarness& h)
          {
              h.set ("trigger", (float) triggerAudio);
              h.set ("threshold", 0.5f);
              h.processor.outputATMIDI = 61;
          }, {}, {}, false, true },
    };

    for (const auto& s : scenarios)
    {
        expectSameRender<float> (s);
        expectSameRender<double> (s);
    }
}
