#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PatternEditing.h"
#include "ProcessorRig.h"
#include "UiTestSupport.h"

#include <chrono>
#include <thread>

namespace
{
using Timed = ProcessorRig::TimedMessage;

Timed noteOn (juce::int64 at, int channel, int note, int velocity = 100)
{
    return { at, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
}

int playingIndex (const KOLVEXAudioProcessor& processor)
{
    return processor.patterns.pattern->index;
}

std::vector<Timed> notesOf (const ProcessorRig::Output& out, bool on)
{
    std::vector<Timed> notes;
    for (const auto& e : out.midi)
        if (on ? e.message.isNoteOn() : e.message.isNoteOff())
            notes.push_back (e);
    return notes;
}
} // namespace

TEST (PatternQueue, CountdownToTheNextBoundaryOfThePatsyncGrid)
{
    const int samplesPerBeat = 24000; // 120 bpm at 48000 Hz

    struct Case
    {
        int patsync;
        juce::int64 samplePos, countdown;
    };
    const Case cases[] = {
        { 0, 30000, 0 },     // "Off"
        { 1, 31000, 5000 },  // 1/4 Beat: the next multiple of 6000 is 36000
        { 2, 30000, 6000 },  // 1/2 Beat: 36000
        { 3, 30000, 18000 }, // 1 Beat: 48000
        { 3, 48000, 0 },     // on the boundary: at once
        { 4, 30000, 18000 }, // 2 Beats: 48000
        { 5, 30000, 66000 }, // 4 Beats: 96000
        { 3, -100, 100 },    // before the song start: the boundary at 0
    };

    for (const auto& c : cases)
        EXPECT_EQ (EnvelopeEngine::samplesToNextSwitch (true, c.samplePos, samplesPerBeat, c.patsync), c.countdown)
            << c.patsync << " at " << c.samplePos;

    // stopped: at once, whatever "patsync" says
    EXPECT_EQ (EnvelopeEngine::samplesToNextSwitch (false, 30000, samplesPerBeat, 3), 0);

    // a tempo so high that the quarter grid is empty
    EXPECT_EQ (EnvelopeEngine::samplesToNextSwitch (true, 30000, 3, 1), 0);

    // the processor's engine reads "patsync" and its transport: stopped, at once
    ProcessorRig rig;
    rig.set (ParamId::patsync, 3.0f);
    EXPECT_EQ (rig.processor.engine.samplesToNextSwitch(), 0);
}

TEST (PatternSelect, ByNoteAndChannel)
{
    // JUCE numbers channels 1..16; the processor's settings count them 0..15.
    struct Case
    {
        int triggerChn;
        Timed event;
        int playing;
    };
    const Case cases[] = {
        { 9, noteOn (100, 10, 60), 0 }, // middle C on channel 10 selects pattern 1
        { 9, noteOn (100, 10, 71), 11 },
        { 9, noteOn (100, 10, 62 + 24), 2 },
        { 9, noteOn (100, 1, 62), -1 },   // another channel
        { -1, noteOn (100, 10, 62), -1 }, // off
        { 16, noteOn (100, 5, 62), 2 },   // any channel
        { 3, noteOn (100, 4, 65), 5 },
        { 3, noteOn (100, 5, 65), -1 },
        { 9, noteOn (100, 10, 62, 0), -1 }, // velocity 0 is a note-off
        { 9, { 100, juce::MidiMessage::noteOff (10, 62) }, -1 },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.processor.patterns.pattern = rig.processor.patterns[7];
        rig.processor.options.triggerChn = c.triggerChn;
        rig.set (ParamId::patsync, 3.0f); // ignored while the transport is stopped
        rig.run (101, {}, { c.event });   // the note's own sample is the block's last
        EXPECT_EQ (playingIndex (rig.processor), c.playing < 0 ? 7 : c.playing) << c.event.message.getDescription();
        EXPECT_EQ (rig.processor.patterns.queuedPattern.load(), 0);
    }
}

TEST (PatternSelect, PatsyncWaitsForTheBeatWhilePlaying)
{
    // "1 Beat" at 120 bpm and 48000 Hz: a grid of 24000 samples
    struct Case
    {
        juce::int64 note, switchAt;
    };
    for (const auto& c : { Case { 30000, 48000 }, Case { 48000, 48000 }, Case { 100, 24000 } })
    {
        ProcessorRig rig;
        rig.set (ParamId::patsync, 3.0f);
        rig.play (120.0);
        const std::vector<Timed> notes { noteOn (c.note, 10, 64) };

        rig.run ((int) c.switchAt, {}, notes);
        EXPECT_EQ (playingIndex (rig.processor), 0) << c.note;
        rig.run (1, {}, notes);
        EXPECT_EQ (playingIndex (rig.processor), 4) << c.note;
        EXPECT_EQ (rig.processor.patterns.viewPattern.load(), rig.processor.patterns.pattern);
    }
}

TEST (PatternSelect, ASwitchQueuedByTheWindowWaitsForTheBeatToo)
{
    // queued between blocks, from another thread: the audio thread counts from its next sample
    ProcessorRig rig;
    rig.set (ParamId::patsync, 3.0f);
    rig.play (120.0);
    rig.run (30000);
    rig.processor.queuePattern (5);

    rig.run (18000);
    EXPECT_EQ (playingIndex (rig.processor), 0);
    rig.run (1);
    EXPECT_EQ (playingIndex (rig.processor), 4);
}

TEST (PatternSelect, SelectingThePlayingPatternReactivatesIt)
{
    ProcessorRig rig;
    auto& first = *rig.processor.patterns[0];
    rig.set (ParamId::tension, 0.3f);
    rig.run (16);
    first.tension = 0.0; // as if the copy had not reached it

    ChangeCounter counter (rig.processor);
    rig.run (16, {}, { noteOn (20, 10, 48) });
    pumpMessages();

    EXPECT_EQ (playingIndex (rig.processor), 0);
    EXPECT_FLOAT_EQ ((float) first.tension.load(), 0.3f);
    EXPECT_GE (counter.count, 1);
}

TEST (PatternSwitch, ClosesAnOpenSequencerOrWaitsForIt)
{
    ProcessorRig rig;
    auto& processor = rig.processor;
    auto& seq = *processor.sequencer;
    const auto own = processor.patterns[0]->getPoints();

    // a build stalled on the paint pattern it reads holds the sequencer's lock
    Cell cell;
    cell.shape = cell.shape2 = (int) CellShape::PaintPattern;
    cell.paintTool = 2;
    cell.maxX = 0.5;
    cell.maxY = 1.0;
    seq.cells = { cell };
    seq.open();
    processor.windowState.enter (UIMode::Seq, false);

    PatternEditing::PointsLockHolder stall (*processor.patterns.paintPatterns[2]);
    std::thread window ([&] { seq.build(); });
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    rig.run (100, {}, { noteOn (10, 10, 62) });
    EXPECT_EQ (playingIndex (processor), 0); // deferred sample by sample
    EXPECT_TRUE (seq.isOpen);
    EXPECT_EQ (processor.patterns.queuedPattern.load(), 3);

    stall.release();
    window.join();
    rig.run (1);

    EXPECT_EQ (playingIndex (processor), 2);
    EXPECT_FALSE (seq.isOpen);
    EXPECT_TRUE (samePoints (processor.patterns[0]->getPoints(), own));
    pumpMessages();
    EXPECT_EQ (processor.windowState.mode(), UIMode::Normal);
    EXPECT_EQ (processor.patterns.viewPattern.load(), processor.patterns[2]);
}

TEST (MidiTrigger, RunsFromTheRestPositionAndBack)
{
    // "1/4" at 120 bpm: a cycle of 24000 samples; the trigger channel is 1 (0 in the settings)
    ProcessorRig rig;
    rig.set (ParamId::trigger, 1.0f);
    rig.set (ParamId::sync, 3.0f);
    rig.play (120.0);

    rig.run (1000, {}, { noteOn (500, 2, 60) }); // another channel: no run
    EXPECT_FALSE (rig.processor.engine.state().midiRunActive);
    EXPECT_EQ (rig.processor.engine.state().xpos, 1.0);

    rig.run (1, {}, { noteOn (1000, 1, 60) });
    EXPECT_TRUE (rig.processor.engine.state().midiRunActive);
    EXPECT_NEAR (rig.processor.engine.state().xpos, 1.0 / 24000.0, 1e-12);

    rig.run (23998);
    EXPECT_TRUE (rig.processor.engine.state().midiRunActive);
    rig.run (1);
    EXPECT_FALSE (rig.processor.engine.state().midiRunActive);
    EXPECT_EQ (rig.processor.engine.state().xpos, 1.0);
}

TEST (MidiTrigger, ANoteThatSelectsAndTriggersStartsTheRunAtTheSwitch)
{
    ProcessorRig rig;
    rig.set (ParamId::trigger, 1.0f);
    rig.set (ParamId::patsync, 3.0f);
    rig.processor.options.triggerChn = 16;
    rig.processor.options.midiTriggerChn = 16;
    rig.play (120.0);

    const std::vector<Timed> notes { noteOn (30000, 3, 61) };
    rig.run (48000, {}, notes);
    EXPECT_TRUE (rig.processor.midiInOut.midiTriggerPending);
    EXPECT_FALSE (rig.processor.engine.state().midiRunActive);

    rig.run (1);
    EXPECT_EQ (playingIndex (rig.processor), 1);
    EXPECT_FALSE (rig.processor.midiInOut.midiTriggerPending);
    EXPECT_TRUE (rig.processor.engine.state().midiRunActive);
    EXPECT_NEAR (rig.processor.engine.state().midiRunPos, 1.0 / 96000.0, 1e-12); // one step of the default "1/1"
}

TEST (MidiOut, ControllerFollowsTheEnvelope)
{
    struct Case
    {
        bool bipolar;
        float level;
        int firstValue, value;
    };
    for (const auto& c : { Case { false, 0.5f, 0, 64 }, Case { true, 0.0f, 64, 64 }, Case { true, 0.5f, 64, 127 } })
    {
        ProcessorRig rig;
        rig.processor.options.outputCC = 1; // controller 0
        rig.processor.options.outputCCChan = 3;
        rig.processor.options.bipolarCC = c.bipolar;
        rig.set (ParamId::min, c.level);
        rig.set (ParamId::max, c.level);

        const auto out = rig.run (1024);
        ASSERT_EQ (out.midi.size(), 2u);

        for (size_t b = 0; b < 2; ++b)
        {
            const auto& m = out.midi[b].message;
            EXPECT_EQ (out.midi[b].sample, (juce::int64) b * 512);
            EXPECT_TRUE (m.isControllerOfType (0));
            EXPECT_EQ (m.getChannel(), 4);
            EXPECT_EQ (m.getControllerValue(), b == 0 ? c.firstValue : c.value) << c.bipolar << " " << c.level;
        }
    }

    ProcessorRig off;
    EXPECT_TRUE (off.run (1024).midi.empty());
}

namespace
{
struct HitRig : ProcessorRig
{
    explicit HitRig (float threshold = 0.4f, float sense = 0.5f)
    {
        set (ParamId::trigger, 2.0f);
        set (ParamId::threshold, threshold);
        set (ParamId::sense, sense);
        processor.options.outputATMIDI = 61; // note 60
        prepare();
    }

    static ProcessorRig::Signal click (juce::int64 at, float level)
    {
        return [=] (int ch, juce::int64 n) { return ch == 0 && n == at ? level : 0.0f; };
    }
};
} // namespace

TEST (MidiOut, HitNoteVelocity)
{
    struct Case
    {
        float click, threshold, sense;
        int velocity;
    };
    const Case cases[] = {
        { 0.5f, 0.4f, 0.5f, 64 }, // 63.5 rounds to the even 64
        { 2.0f, 0.4f, 0.5f, 127 },
        { 0.9f, 0.4f, 0.5f, 114 },   // 114.3
        { 0.002f, 0.001f, 1.0f, 1 }, // 0.254 would round to 0, which reads as a note-off
    };

    for (const auto& c : cases)
    {
        HitRig rig (c.threshold, c.sense);
        const auto ons = notesOf (rig.run (2000, HitRig::click (1000, c.click)), true);
        ASSERT_EQ (ons.size(), 1u) << c.click;
        EXPECT_EQ (ons[0].message.getVelocity(), c.velocity) << c.click;
        EXPECT_EQ (ons[0].message.getNoteNumber(), 60);
        EXPECT_EQ (ons[0].message.getChannel(), 1);
    }
}

TEST (MidiOut, HitNoteOffFollows100msLaterAcrossBlocks)
{
    // a hit taking effect at sample 500 of a 512 block: its note-off goes out in the
    // tenth block after, at sample 180
    HitRig full;
    const juce::int64 hitAt = 512 * 3 + 500;
    auto out = full.run (512 * 14, HitRig::click (hitAt - 240, 0.8f));
    auto ons = notesOf (out, true);
    auto offs = notesOf (out, false);
    ASSERT_EQ (ons.size(), 1u);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (ons[0].sample, hitAt);
    EXPECT_EQ (offs[0].sample, hitAt + 4800);
    EXPECT_EQ (offs[0].sample, 512 * 13 + 180);
    EXPECT_EQ (offs[0].message.getNoteNumber(), 60);

    // hosts that vary the block size, empty blocks included, get it at the same time and
    // always inside a block (the rig checks every event's place)
    const int sizes[] = { 512, 0, 100, 37, 300, 511, 1 };
    HitRig varied;
    out = varied.run (512 * 14, HitRig::click (hitAt - 240, 0.8f), {}, [&] (int b) { return sizes[b % 7]; });
    offs = notesOf (out, false);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].sample, hitAt + 4800);
}

TEST (MidiOut, EverythingElsePassesThrough)
{
    const uint8_t sysexData[] = { 0x7d, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09 };
    const std::vector<Timed> input {
        { 10, juce::MidiMessage::controllerEvent (5, 7, 100) },
        { 20, juce::MidiMessage::pitchWheel (2, 9000) },
        { 30, juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)) },
        { 40, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90) },
        { 50, juce::MidiMessage::noteOff (3, 64) },
        { 60, juce::MidiMessage::programChange (1, 12) },
        { 600, juce::MidiMessage::channelPressureChange (4, 33) },
        { 700, juce::MidiMessage::noteOn (10, 60, (juce::uint8) 90) }, // selects a pattern and passes too
    };

    ProcessorRig rig;
    const auto out = rig.run (1024, {}, input);
    ASSERT_EQ (out.midi.size(), input.size());

    for (size_t k = 0; k < input.size(); ++k)
    {
        EXPECT_EQ (out.midi[k].sample, input[k].sample);
        EXPECT_EQ (out.midi[k].message.getDescription(), input[k].message.getDescription());
        EXPECT_EQ (out.midi[k].message.getRawDataSize(), input[k].message.getRawDataSize());
    }
}

TEST (PatternSwitch, ANumberQueuedDuringASwitchStaysQueued)
{
    // The window queues the other pattern as soon as it sees the switch it asked for,
    // that is while the audio thread may still be finishing that switch.
    ProcessorRig rig (48000.0, 1);
    auto& processor = rig.processor;
    std::atomic<bool> done { false };
    int lost = 0;

    std::thread window (
        [&]
        {
            for (int round = 0; round < 3000 && lost == 0; ++round)
            {
                const int number = round % 2 + 1;
                processor.queuePattern (number);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);

                while (processor.patterns.viewPattern.load() != processor.patterns[(size_t) number - 1])
                    if (std::chrono::steady_clock::now() > deadline)
                    {
                        ++lost;
                        break;
                    }
            }

            done = true;
        });

    while (! done)
        rig.run (1);

    window.join();
    EXPECT_EQ (lost, 0);
}

TEST (MidiOut, SteadyOperationDoesNotAllocate)
{
    // hit notes with their queued note-offs, the controller and incoming notes that
    // neither select nor trigger, block after block
    HitRig rig;
    rig.processor.options.outputCC = 1;
    rig.play (120.0);

    juce::AudioBuffer<float> buffer (rig.bufferChannels(), 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int hitNotes = 0, hitNoteOffs = 0;

    const auto runBlocks = [&] (int count)
    {
        for (int block = 0; block < count; ++block)
        {
            buffer.clear();
            for (int i = 0; i < 512; ++i)
                if ((rig.clock + i) % 3000 == 0)
                    buffer.setSample (0, i, 0.8f);

            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOff (2, 60), 300);
            rig.processor.processBlock (buffer, midi);
            rig.head.advance (512);
            rig.clock += 512;

            for (const auto event : midi)
            {
                hitNotes += event.data[0] == 0x90 && event.data[1] == 60;
                hitNoteOffs += event.data[0] == 0x80 && event.data[1] == 60;
            }
        }
    };

    runBlocks (4); // the first blocks read the parameters and the tempo

    std::size_t allocations;
    {
        AllocationCounter counter;
        runBlocks (60);
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GE (hitNotes, 10);
    EXPECT_GE (hitNoteOffs, 10);
}
