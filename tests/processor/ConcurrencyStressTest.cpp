#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "PatternEditing.h"
#include "UiTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// The window's edits, sequencer rebuilds, mode changes and pattern switches run
// on the message thread while a second thread plays audio: it runs processBlock
// (with pattern-select notes), evaluates the playing pattern and carries out
// switches of its own as the engine does: closing the sequencer with tryClose,
// deferring when it is busy. A painter evaluates the shown pattern across a
// full-width view and reads the display levels every 16 ms, as the window does.
// Run under ThreadSanitizer, this also checks that every shared value is handed
// over safely.
namespace
{
constexpr double marker = 0.123456789; // the y of every point the sequencer builds
constexpr int blockSize = 128;
const auto runTime = std::chrono::milliseconds (1500);

bool holdsBuiltPoints (Pattern& pattern)
{
    for (const auto& p : pattern.getPoints())
        if (p.y == marker)
            return true;

    return false;
}

bool segmentsMatchPoints (Pattern& pattern)
{
    Pattern fresh (-1);
    PatternEditing::setPoints (fresh, pattern.getPoints());

    const auto a = pattern.getSegments();
    const auto b = fresh.getSegments();
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Segment& s, const Segment& t) {
                           return s.x1 == t.x1 && s.x2 == t.x2 && s.y1 == t.y1 && s.y2 == t.y2 && s.tension == t.tension
                                  && s.type == t.type;
                       });
}

struct AudioThreadFigures
{
    std::atomic<int> blocks { 0 };
    std::atomic<int> switches { 0 };
    std::atomic<int> deferred { 0 };
    std::atomic<int> badValues { 0 };
};

// One block of the second thread: the engine, the curve read as the engine reads
// it, and every few blocks a switch and a tension hand-over by hand.
void audioBlock (EngineHarness& h, juce::AudioBuffer<float>& buffer, juce::Random& random, int block, AudioThreadFigures& figures)
{
    auto& processor = h.processor;
    juce::MidiBuffer midi;
    buffer.clear();

    if (block % 7 == 0) // channel 10 selects a pattern
        midi.addEvent (juce::MidiMessage::noteOn (10, 60 + random.nextInt (12), (juce::uint8) 100), 5);

    h.process (buffer, midi);
    ++figures.blocks;

    Pattern& playing = *processor.patterns.pattern;
    for (int i = 0; i < 64; ++i)
    {
        const double y = playing.get_y_at (i / 64.0);
        if (! (y >= 0.0 && y <= 1.0))
            ++figures.badValues;
    }

    if (block % 5 == 0)
    {
        const bool wasOpen = processor.sequencer->isOpen;

        if (! processor.sequencer->tryClose())
        {
            ++figures.deferred;
            return;
        }

        if (wasOpen)
            processor.setUIMode (UIMode::Normal);

        Pattern* next = processor.patterns[(size_t) random.nextInt (12)];
        processor.patterns.pattern = next;
        processor.patterns.viewPattern = next;
        ++figures.switches;
    }

    if (block % 11 == 0)
        processor.onTensionChange();
}

// One frame of the window's painting: the curve at every column of the widest
// view, the levels and the play cursor.
int paintFrame (KOLVEXAudioProcessor& processor)
{
    constexpr int columns = KOLVEXAudioProcessor::displayBufferSize;
    Pattern& shown = *processor.patterns.viewPattern.load();
    int badValues = 0;

    for (int i = 0; i < columns; ++i)
    {
        const double y = shown.get_y_at ((double) i / columns);
        badValues += ! (y >= 0.0 && y <= 1.0);
    }

    double levels =
        processor.engine.playheadX.load() + processor.engine.playheadY.load() + processor.detector.audioHistoryPos.load();

    for (size_t i = 0; i < (size_t) columns; ++i)
        levels += processor.engine.preSamples[i] + processor.engine.postSamples[i] + processor.detector.audioHistory[i];

    badValues += ! std::isfinite (levels);
    return badValues;
}

// One step of the message thread, chosen in turn.
void windowStep (KOLVEXAudioProcessor& processor, juce::Random& random, int step)
{
    auto& seq = *processor.sequencer;

    switch (step % 9)
    {
        case 0: processor.setUIMode (UIMode::Seq); break;
        case 1: processor.setUIMode (UIMode::Normal); break;
        case 2: processor.setUIMode (random.nextBool() ? UIMode::Paint : UIMode::PaintEdit); break;

        case 3:
        {
            auto& cell = seq.cells[(size_t) random.nextInt ((int) seq.cells.size())];
            const auto snapshot = seq.cells;
            cell.tensionAtk = random.nextDouble() * 2.0 - 1.0;
            cell.invertX = random.nextBool();
            seq.build();
            seq.createUndo (snapshot);
            break;
        }

        case 4: setRawParameter (processor, ParamId::pattern, (float) (1 + random.nextInt (12))); break;

        case 5:
        {
            Pattern& shown = *processor.patterns.viewPattern.load();
            Pattern::UndoStep undoStep (shown);
            shown.loadRandom (8);
            processor.createUndoPointFromSnapshot (undoStep);
            break;
        }

        case 6:
        {
            Pattern& shown = *processor.patterns.viewPattern.load(); // drawing
            for (int i = 0; i < 32; ++i)
                shown.get_y_at (i / 32.0);
            break;
        }

        case 7: setRawParameter (processor, ParamId::tension, (float) (random.nextDouble() * 2.0 - 1.0)); break;
        case 8: seq.undo(); break;
    }
}
} // namespace

TEST (ConcurrencyStress, WindowEditsAndSwitchesWhileAudioRuns)
{
    EngineHarness h (48000.0, blockSize);
    h.prepare();
    h.play (120.0);
    auto& processor = h.processor;

    for (int i = 0; i < 16; ++i)
    {
        Cell cell;
        cell.minX = i / 16.0;
        cell.maxX = (i + 1) / 16.0;
        cell.maxY = marker;
        processor.sequencer->cells.push_back (cell);
    }

    AudioThreadFigures figures;
    std::atomic<bool> stop { false };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (h.bufferChannels(), blockSize);
            juce::Random random (3);

            for (int block = 0; ! stop; ++block)
                audioBlock (h, buffer, random, block, figures);
        });

    std::atomic<int> frames { 0 }, badFrames { 0 };
    std::thread painter (
        [&]
        {
            for (auto next = std::chrono::steady_clock::now(); ! stop; next += std::chrono::milliseconds (16))
            {
                badFrames += paintFrame (processor) != 0;
                ++frames;
                std::this_thread::sleep_until (next);
            }
        });

    juce::Random random (5);
    const auto end = std::chrono::steady_clock::now() + runTime;

    for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
    {
        windowStep (processor, random, step);

        if (step % 3 == 0)
            pumpMessages (1);
    }

    stop = true;
    audio.join();
    painter.join();

    processor.setUIMode (UIMode::Normal);
    pumpMessages();

    EXPECT_GT (figures.blocks.load(), 20);
    EXPECT_GT (figures.switches.load(), 5);
    EXPECT_EQ (figures.badValues.load(), 0);
    EXPECT_GT (frames.load(), 20);
    EXPECT_EQ (badFrames.load(), 0);
    EXPECT_FALSE (processor.sequencer->isOpen);

    for (auto& pattern : processor.patterns)
    {
        EXPECT_FALSE (holdsBuiltPoints (*pattern)) << "pattern " << pattern->index << " kept the sequencer's points";
        EXPECT_TRUE (segmentsMatchPoints (*pattern)) << "pattern " << pattern->index;
    }

    for (auto& paint : processor.patterns.paintPatterns)
        EXPECT_TRUE (segmentsMatchPoints (*paint)) << "paint pattern " << paint->index;
}
