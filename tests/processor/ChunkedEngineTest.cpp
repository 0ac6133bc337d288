/*
 * Renders each scenario twice through EngineHarness, once with the chunked engine and once with
 * perSampleReference set, feeding both runs the same input: a sine on each channel plus optional
 * clicks, the scenario's MIDI, and outside calls made before each block. The block sizes cycle
 * through blockSizes, including 0 and 1, for 200 blocks. This makes block edges land at many
 * sample offsets. expectSameRender compares every output channel and the pre and post display
 * buffers within tolerance, then the MIDI out event by event, by time and by description. For
 * Audio-trigger scenarios it also checks that the reference's hit notes fall at the samples listed
 * in hitsAt.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// The engine works through a block in chunks; the plain per-sample procedure is
// kept as the reference it must match. Each scenario renders through both, in
// blocks of uneven sizes, and compares the audio, the MIDI out and the display.
namespace
{
// These are the values passed as floats to h.set for the "sync" and "trigger" choices.
constexpr int syncRateHz = 0, sync1_16 = 1, sync1_4 = 3;
constexpr int triggerMidi = 1, triggerAudio = 2;

// What the vectorised power function of the curve evaluation may change, of full
// scale; with std::pow alone the two paths agree to the bit.
#if KOLVEX_VECTOR_POW
constexpr double tolerance = 1e-7;
#else
// Zero demands bit-identical output, so any difference in arithmetic between the two paths fails
// the comparison.
constexpr double tolerance = 0.0;
#endif

// 200 blocks run through the seven sizes 28 times with 4 blocks left over. One pass sums to 1521
// samples, so a render is 28 × 1521 + 946 = 43534 samples long.
constexpr int blocks = 200;
// The sizes are picked by block index modulo 7. A 0 gives a block with no samples, 1 gives a
// single sample, and the odd sizes shift each block boundary against the song clock.
constexpr int blockSizes[] = { 512, 100, 1, 333, 0, 64, 511 };
// The scenarios set outputATMIDI to hitNote + 1, while hitNotes looks for note hitNote itself in
// the MIDI out.
constexpr int hitNote = 60;

// Holds one rendering setup. setUp runs before prepare, notes and then beforeBlock run before each
// block is processed, and the remaining fields choose the input signal, the sample rate and the
// channel layout.
struct Scenario
{
    const char* name;
    std::function<void (EngineHarness&)> setUp;
    std::function<void (KOLVEXAudioProcessor&, int block)> beforeBlock = {};
    // size lets the callback skip positions that lie past the end of the block.
    std::function<void (juce::MidiBuffer&, int block, int size)> notes = {};
    bool mono = false;
    bool clicks = false; // a click every 4000 samples on every input channel
    double rate = 48000.0;
    // Audio trigger: the samples where hits are to take effect, and whether their
    // clicks go to the sidechain only
    std::vector<juce::int64> hitsAt = {};
    bool sidechainClicks = false;
    // isClick places a click where t + hitDelay is in hitsAt, so each click comes this many
    // samples before its hit.
    juce::int64 hitDelay = 0; // from a click to its hit taking effect
};

// Returns the absolute sample at which a block starts, by summing the sizes of all earlier blocks.
// For example, blockStart (3) = 512 + 100 + 1 = 613, and blockStart (14), two full passes, is
// 3042.
juce::int64 blockStart (int block)
{
    juce::int64 start = 0;

    for (int b = 0; b < block; ++b)
        start += blockSizes[(size_t) b % std::size (blockSizes)];

    return start;
}

// Replaces the pattern with ten points across eight point types. Two of them share x 0.8, which
// makes a vertical step. PatternEditing::rebuild runs once, after all the inserts.
void setBusyPattern (Pattern& pattern)
{
    pattern.clear();
    const EngineHarness::Point points[] = { { 0.0, 0.1, 0.0, Hold },     { 0.1, 0.8, 0.4, Curve },
                                            { 0.25, 0.3, -0.6, SCurve }, { 0.4, 0.9, 0.3, Pulse },
                                            { 0.5, 0.2, 0.5, Wave },     { 0.6, 0.7, 0.2, Triangle },
                                            { 0.7, 0.0, 0.4, Stairs },   { 0.8, 1.0, -0.3, SmoothStairs },
                                            { 0.8, 0.4, 0.0, Curve },    { 1.0, 0.1, 0.0, Hold } };
    for (const auto& [x, y, tension, type] : points)
        pattern.insertPoint (x, y, tension, type, true);

    PatternEditing::rebuild (pattern);
}

// Places steps Hold points at x = k / steps, rising evenly from 0 to 1, then closes with a point
// at (1, 0). For example, steps 9 puts y = 0, 0.125, …, 1 at x = 0, 1/9, …, 8/9. steps must be at
// least 2, because steps 1 divides 0 by 0 for y.
void setStaircase (Pattern& pattern, int steps)
{
    pattern.clear();

    for (int k = 0; k < steps; ++k)
        pattern.insertPoint ((double) k / steps, (double) k / (steps - 1), 0.0, Hold, true);

    pattern.insertPoint (1.0, 0.0, 0.0, Hold, true);
    PatternEditing::rebuild (pattern);
}

// Gives every pattern the busy shape, then replaces pattern 2 with a 9-step staircase.
void busyEverywhere (EngineHarness& h)
{
    for (auto& pattern : h.processor.patterns)
        setBusyPattern (*pattern);

    setStaircase (*h.processor.patterns[2], 9);
}

// Builds a scenario that changes only the anti-noise mode. Pattern 0 is a 16-step staircase at
// 1/16, so the curve jumps sixteen times per cycle.
Scenario antiNoise (const char* name, AntiNoiseMode mode)
{
    return { name, [mode] (EngineHarness& h)
             {
                 h.set ("sync", (float) sync1_16);
                 setStaircase (*h.processor.patterns[0], 16);
                 h.processor.setAntiNoise ((int) mode);
             } };
}

// Holds everything one run produces. MIDI events carry absolute sample times. pre and post are the
// engine's display buffers, read after the last block.
struct Render
{
    std::vector<std::vector<double>> audio;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
    std::vector<double> pre, post;
};

// With clicks set, every channel clicks at t = 1000, 5000, 9000, and so on. Otherwise only the
// chosen bus clicks, at each hitsAt sample moved back by hitDelay. For example, at 48 kHz with
// offset 0 the delay is 240, so the hit at 3042 gets its click at 2802.
bool isClick (const Scenario& s, juce::int64 t, bool sidechain)
{
    if (s.clicks)
        return t % 4000 == 1000;

    // A channel counts as sidechain when its index is at or past the number of main-bus inputs.
    if (sidechain != s.sidechainClicks)
        return false;

    return std::find (s.hitsAt.begin(), s.hitsAt.end(), t + s.hitDelay) != s.hitsAt.end();
}

// Builds a fresh harness on every call, so the fast and reference runs start from identical state.
// Mix and the busy patterns are set first, so the scenario's setUp can override them. prepare and
// play come only after all settings are made.
template <typename T>
Render render (const Scenario& s, bool reference)
{
    EngineHarness h (s.rate, 512, s.mono);
    // This flag is the only difference between the two renders.
    h.processor.perSampleReference = reference;
    h.set ("mix", 0.7f);
    busyEverywhere (h);
    s.setUp (h);
    h.prepare();
    // Starts the transport at 120 bpm, at song position 0.5.
    h.play (120.0, 0.5);

    const int outputs = h.processor.getTotalNumOutputChannels();
    const int mainInputs = h.processor.getMainBusNumInputChannels();
    Render out;
    // Keeps one vector per output channel. The harness buffer can have more channels than this,
    // and only the first outputs channels are recorded.
    out.audio.assign ((size_t) outputs, {});
    juce::int64 clock = 0;

    for (int block = 0; block < blocks; ++block)
    {
        const int n = blockSizes[(size_t) block % std::size (blockSizes)];
        // Allocates a new buffer for each block. A 0-size block still goes through process, with
        // no samples.
        juce::AudioBuffer<T> buffer (h.bufferChannels(), n);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto t = clock + i;
                // The sine's frequency grows with the channel index, so each channel carries
                // different audio. A click adds 0.9 to a single sample.
                const double click = isClick (s, t, ch >= mainInputs) ? 0.9 : 0.0;
                buffer.setSample (ch, i, (T) (0.3 * std::sin (0.01 * (double) t * (ch + 1)) + click));
            }

        juce::MidiBuffer midi;
        // The block's notes are written before beforeBlock runs, and both happen before process.
        if (s.notes)
            s.notes (midi, block, n);
        if (s.beforeBlock)
            s.beforeBlock (h.processor, block);

        h.process (buffer, midi);

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < n; ++i)
                out.audio[(size_t) ch].push_back ((double) buffer.getSample (ch, i));

        // samplePosition is relative to the block, so clock turns it into an absolute time.
        for (const auto event : midi)
            out.midi.emplace_back (clock + event.samplePosition, event.getMessage());

        clock += n;
    }

    // Read once after the last block, so only the final display contents are compared. post is
    // read at the same indexes as pre.
    for (size_t i = 0; i < h.processor.engine.preSamples.size(); ++i)
    {
        out.pre.push_back (h.processor.engine.preSamples[i]);
        out.post.push_back (h.processor.engine.postSamples[i]);
    }

    return out;
}

// A length mismatch returns infinity, so any EXPECT_LE against a finite tolerance fails. Two empty
// vectors give 0.
double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return INFINITY;

    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

// From a click to its hit taking effect: the offset's share of the 5 ms
// look-ahead in single precision, plus the look-ahead, as the detector counts.
juce::int64 hitDelay (float offset, double rate)
{
    // At 48 kHz this gives 240 samples, and at 44.1 kHz the product 220.5 truncates to 220.
    const int lookahead = (int) (5.0 / 1000.0 * rate);
    // The float product truncates toward zero. 0.005f lies just under 0.005, so at 48 kHz offset 1
    // gives 239 and offset -1 gives -239, for totals of 479 and 1.
    const int countdown = (int) ((double) (offset * 5.0f / 1000.0f) * rate) + lookahead;
    // A negative total is clamped to 0.
    return countdown < 1 ? 0 : countdown;
}

// The Audio trigger with hits meant to take effect at (block, sample in the block).
Scenario audioHits (const char* name, double rate, float offset, const std::vector<std::pair<int, int>>& at,
                    std::function<void (EngineHarness&)> more = {}, bool mono = false, bool sidechainClicks = false)
{
    // Sets up the Audio trigger at 1/4 with phase 0.2. more runs after these settings, so it can
    // add options or override them.
    Scenario s { name, [offset, more] (EngineHarness& h)
                 {
                     h.set ("trigger", (float) triggerAudio);
                     h.set ("sync", (float) sync1_4);
                     h.set ("phase", 0.2f);
                     h.set ("offset", offset);
                     h.processor.options.outputATMIDI = hitNote + 1;

                     if (more)
                         more (h);
                 } };

    s.rate = rate;
    s.mono = mono;
    s.sidechainClicks = sidechainClicks;
    // Uses the same offset and rate the setUp applies, so each click lands this far ahead of where
    // its hit should take effect.
    s.hitDelay = hitDelay (offset, rate);

    // Each (block, sample) pair becomes an absolute sample. For example, (14, 0) becomes 3042, and
    // (28, 32) becomes 6084 + 32 = 6116.
    for (const auto& [block, sample] : at)
        s.hitsAt.push_back (blockStart (block) + sample);

    return s;
}

// Collects note-ons of hitNote in render order. Note-offs and other notes are skipped.
std::vector<juce::int64> hitNotes (const Render& r)
{
    std::vector<juce::int64> at;

    for (const auto& [sample, message] : r.midi)
        if (message.isNoteOn() && message.getNoteNumber() == hitNote)
            at.push_back (sample);

    return at;
}

template <typename T>
void expectSameRender (const Scenario& s)
{
    // The fast run renders first and the reference second, each from its own harness.
    const auto fast = render<T> (s, false);
    const auto plain = render<T> (s, true);

    if (! s.hitsAt.empty())
    {
        // Hit positions are checked on the reference only. The fast run is then held to the
        // reference by the comparisons that follow.
        EXPECT_EQ (hitNotes (plain), s.hitsAt) << s.name << ": the hits fall where the scenario means them to";
    }

    // An ASSERT stops here, because the loop indexes plain's channels by fast's count.
    ASSERT_EQ (fast.audio.size(), plain.audio.size()) << s.name;
    for (size_t ch = 0; ch < fast.audio.size(); ++ch)
        EXPECT_LE (largestDifference (fast.audio[ch], plain.audio[ch]), tolerance) << s.name << ", channel " << ch;

    EXPECT_LE (largestDifference (fast.pre, plain.pre), tolerance) << s.name;
    EXPECT_LE (largestDifference (fast.post, plain.post), tolerance) << s.name;

    // Same reason as above: k must stay within both event lists.
    ASSERT_EQ (fast.midi.size(), plain.midi.size()) << s.name;
    for (size_t k = 0; k < fast.midi.size(); ++k)
    {
        EXPECT_EQ (fast.midi[k].first, plain.midi[k].first) << s.name;
        // Messages are compared through their descriptions, so a wrong type, channel, note number
        // or velocity shows in the failure text.
        EXPECT_EQ (fast.midi[k].second.getDescription(), plain.midi[k].second.getDescription()) << s.name;
    }
}
} // namespace

TEST (ChunkedEngine, RendersWhatThePerSampleProcedureRenders)
{
    // Makes a notes callback that adds one note-on in blocks 1, 4, 7, and so on, at sample at,
    // with the number stepping through 12 values with the block. A block too short for at gets no
    // note. With at 300, block 1 (100 samples) and block 4 (0 samples) get none, but block 7 (512)
    // gets one.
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
        { "Rate Hz, smoothed",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) syncRateHz);
              h.set ("rate", 7.0f);
              h.set ("smooth", 0.2f);
              h.processor.options.dualSmooth = false;
          } },
        { "dual tension and dual smoothing",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_4);
              h.processor.options.dualTension = true;
              h.set ("tensionatk", 0.4f);
              h.set ("tensionrel", -0.7f);
              h.set ("attack", 0.1f);
              h.set ("release", 0.05f);
          } },
        { "tension",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_4);
              h.set ("tension", -0.5f);
          } },
        antiNoise ("anti-noise Off", AntiNoiseMode::Off),
        antiNoise ("anti-noise Normal", AntiNoiseMode::Normal),
        antiNoise ("anti-noise High", AntiNoiseMode::High),
        antiNoise ("anti-noise Linear", AntiNoiseMode::Linear),
        { "host loop",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_16);
              // The harness head loops between beats 1 and 2.5, while playback starts at 0.5.
              h.head.looping = true;
              h.head.loopStart = 1.0;
              h.head.loopEnd = 2.5;
          } },
        { "mono", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); }, {}, {}, true },
        { "CV output",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_4);
              h.processor.options.outputCV = true;
              h.processor.options.outputCC = 3;
          } },
        { "switches queued from outside", [] (EngineHarness& h) { h.set ("sync", (float) sync1_16); },
          [] (KOLVEXAudioProcessor& p, int block)
          {
              // Every tenth block, starting at block 4, queues pattern 1 + block % 12. Block 4
              // queues 5 and block 14 queues 3.
              if (block % 10 == 4)
                  p.queuePattern (1 + block % 12);
          } },
        { "switches on the pattern grid",
          [] (EngineHarness& h)
          {
              h.set ("sync", (float) sync1_16);
              h.set ("patsync", 3.0f);
          },
          [] (KOLVEXAudioProcessor& p, int block)
          {
              if (block % 10 == 4)
                  p.queuePattern (1 + block % 12);
          } },
        { "switches inside a block", [] (EngineHarness& h) { h.set ("sync", (float) sync1_4); }, {}, note (10, 60, 77) },
        { "MIDI trigger",
          [] (EngineHarness& h)
          {
              h.set ("trigger", (float) triggerMidi);
              h.set ("sync", (float) sync1_16);
              h.set ("phase", 0.3f);
          },
          {},
          note (1, 40, 9) },
        { "MIDI trigger, continuous",
          [] (EngineHarness& h)
          {
              h.set ("trigger", (float) triggerMidi);
              h.processor.options.alwaysPlaying = true;
          },
          {},
          note (1, 40, 300) },
        { "Audio trigger",
          [] (EngineHarness& h)
          {
              // The trailing fields give mono false and clicks true, so every channel clicks every
              // 4000 samples and hitsAt stays empty.
              h.set ("trigger", (float) triggerAudio);
              h.set ("threshold", 0.5f);
              h.processor.options.outputATMIDI = hitNote + 1;
          },
          {},
          {},
          false,
          true },
    };

    // Each scenario runs with both float and double buffers.
    for (const auto& s : scenarios)
    {
        expectSameRender<float> (s);
        expectSameRender<double> (s);
    }
}

// Hits that take effect on a chunk's first sample (0, 32, the 511 of a 512-sample
// block's last chunk), on its last (31), inside (45, 100, 17), in blocks of
// uneven sizes; at 600 Hz, where the hold-off is 30 samples, two in one chunk.
TEST (ChunkedEngine, AudioTriggerRendersWhatThePerSampleProcedureRenders)
{
    // Blocks 14 to 70 are multiples of 7, so each is 512 samples long. Block 87 is 333 samples
    // long and block 104 is 511.
    const std::vector<std::pair<int, int>> spread { { 14, 0 },   { 28, 32 },  { 42, 45 }, { 56, 31 },
                                                    { 70, 511 }, { 87, 100 }, { 104, 17 } };
    // Uses twice the block spacing of spread. Block 157 is 333 samples long, and every other block
    // here is 512.
    const std::vector<std::pair<int, int>> spreadWide { { 14, 0 },    { 42, 32 },   { 70, 45 }, { 98, 31 },
                                                        { 126, 511 }, { 157, 100 }, { 182, 17 } };
    // Each pair of hits is 30 samples apart within a single block.
    const std::vector<std::pair<int, int>> pairs { { 14, 0 }, { 14, 30 }, { 28, 33 }, { 28, 63 } };

    const Scenario scenarios[] = {
        audioHits ("offset 0", 48000.0, 0.0f, spread),
        audioHits ("offset -1: a hit takes effect the sample after it is found", 48000.0, -1.0f, spread),
        audioHits ("offset 1", 48000.0, 1.0f, spread),
        audioHits ("44.1 kHz", 44100.0, 0.5f, spread),
        audioHits ("96 kHz", 96000.0, 0.0f, spreadWide),
        audioHits (
            "sidechain", 48000.0, 0.0f, spread, [] (EngineHarness& h) { h.processor.options.useSidechain = true; }, false, true),
        audioHits ("monitor", 48000.0, 0.0f, spread, [] (EngineHarness& h) { h.processor.options.useMonitor = true; }),
        audioHits ("mono", 48000.0, 0.0f, spread, {}, true),
        audioHits (
            "mono with the sidechain", 48000.0, 0.0f, spread, [] (EngineHarness& h) { h.processor.options.useSidechain = true; },
            true, true),
        audioHits ("two in one chunk at 600 Hz", 600.0, 0.0f, pairs),
        audioHits ("hits ignored while a run plays", 48000.0, 0.0f, spread,
                   [] (EngineHarness& h) { h.processor.options.audioIgnoreHitsWhilePlaying = true; }),
        audioHits ("continuous play", 48000.0, -0.5f, spread,
                   [] (EngineHarness& h) { h.processor.options.alwaysPlaying = true; }),
        { "detection filters, Drums",
          [] (EngineHarness& h)
          {
              h.set ("trigger", (float) triggerAudio);
              h.set ("algo", 1.0f);
              h.set ("threshold", 0.1f);
              h.set ("lowcut", 200.0f);
              h.set ("highcut", 5000.0f);
              h.processor.options.outputATMIDI = hitNote + 1;
          },
          {},
          {},
          false,
          true },
    };

    for (const auto& s : scenarios)
    {
        expectSameRender<float> (s);
        expectSameRender<double> (s);
    }
}
