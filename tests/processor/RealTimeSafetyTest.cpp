#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EngineHarness.h"
#include "PatternEditing.h"
#include "UiTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

// The audio thread as a host drives it: notes, automation, switches queued from
// the window, a sequencer opened and closed under it. It must neither allocate
// nor wait for a lock the message thread holds.
namespace
{
constexpr int blockSize = 512;
using namespace Choice;
const auto hangTimeout = std::chrono::seconds (20); // only against a hang

Cell flatCell (double minX, double maxX, double y)
{
    Cell cell;
    cell.minX = minX;
    cell.maxX = maxX;
    cell.maxY = y;
    return cell;
}

void setPoints (Pattern& pattern, const std::vector<EngineHarness::Point>& points)
{
    pattern.clear();

    for (const auto& [x, y, tension, type] : points)
        pattern.insertPoint (x, y, tension, type, true);

    PatternEditing::rebuild (pattern);
}

// Every pattern a curve of its own, so each switch and tension change is heard.
void giveEveryPatternACurve (KOLVEXAudioProcessor& processor)
{
    for (int i = 0; i < (int) processor.patterns.size(); ++i)
        setPoints (*processor.patterns[(size_t) i], { { 0.0, 0.05 * i, 0.3, Curve },
                                                      { 0.4, 0.9, -0.5, SCurve },
                                                      { 0.7, 0.2, 0.4, Hold },
                                                      { 1.0, 0.05 * i, 0.0, Curve } });
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::int64 start)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto n = (std::uint64_t) (start + i) * 2654435761u + (std::uint64_t) ch * 40503u;
            buffer.setSample (ch, i, (float) ((double) (n % 20011) / 10005.5 - 1.0));
        }
}

// Stands in for JUCE's VST3 layer, which tells the host of a latency change by
// posting a message when the change comes from another thread than the message
// thread; it counts such changes.
struct HostLayer : juce::AudioProcessorListener, juce::AsyncUpdater
{
    std::atomic<int> offMessageThread { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            ++offMessageThread;
            triggerAsyncUpdate();
        }
    }
    void handleAsyncUpdate() override {}
};
} // namespace

// Host automation every 7 blocks, pattern-select notes on channel 10 and trigger
// notes on channel 1, the controller and hit-note output, switches queued and the
// sequencer opened by the message thread while the audio thread plays; and, while
// it is counted, the trigger automated into and out of Audio, or the host's tempo
// and "sync" set to a cycle longer than the lines hold.
TEST (RealTimeSafety, PlayedProcessingDoesNotAllocate)
{
    const int longestCycle = (int) (16 * 48000.0 * 60.0 / 30.0); // "4/1" at 30 bpm

    // what the audio thread does before a counted block, besides the automation every case has
    using Hook = std::function<void (EngineHarness&, int block)>;
    struct Case
    {
        const char* name;
        int trigger;
        Hook beforeBlock;
        int lineLength = 0;
    };
    const Case cases[] = {
        { "MIDI trigger", triggerMidi, {} },
        { "Audio trigger", triggerAudio, {} },
        { "trigger into and out of Audio", triggerMidi,
          [] (EngineHarness& h, int block)
          {
              if (block % 50 == 0)
                  h.set (ParamId::trigger, block % 100 == 0 ? (float) triggerAudio : (float) triggerMidi);
          } },
        { "4/1 at 30 bpm", triggerMidi,
          [longestCycle] (EngineHarness& h, int block)
          {
              if (block == 100)
              {
                  h.head.bpm = 30.0;
                  h.set (ParamId::sync, (float) sync4_1);
              }

              // at a host's pace, so the message thread has time to make the longer lines
              if (block > 100 && h.processor.engine.state().delayL.size < longestCycle)
                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
          },
          longestCycle },
    };

    for (const auto& c : cases)
    {
        EngineHarness h (48000.0, blockSize);
        auto& processor = h.processor;
        HostLayer host;
        processor.addListener (&host);
        h.set (ParamId::trigger, (float) c.trigger);
        h.set (ParamId::sync, (float) sync1_4);
        giveEveryPatternACurve (processor);
        processor.options.outputCC = 1;
        processor.options.outputATMIDI = 61;
        processor.sequencer->cells = { flatCell (0.0, 0.5, 0.3), flatCell (0.5, 1.0, 0.8) };
        h.prepare();
        h.play (120.0);

        const char* automated[] = { ParamId::tension, ParamId::tensionatk, ParamId::tensionrel, ParamId::pattern,
                                    ParamId::smooth,  ParamId::min,        ParamId::max };
        std::atomic<bool> done { false };
        std::size_t allocations = 0;

        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (h.bufferChannels(), blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (8192);
                juce::Random random (11);
                juce::int64 clock = 0;

                const auto playBlocks = [&] (int count, const Hook& hook)
                {
                    for (int block = 0; block < count; ++block, clock += blockSize)
                    {
                        fillNoise (buffer, clock);

                        if (block % 40 == 0) // a hit for the Audio trigger
                            buffer.setSample (0, 100, 0.95f);

                        midi.clear();
                        if (block % 5 == 0)
                            midi.addEvent (juce::MidiMessage::noteOn (10, 60 + random.nextInt (12), (juce::uint8) 100), 7);
                        if (block % 3 == 0)
                            midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 200);
                        if (block % 3 == 1)
                            midi.addEvent (juce::MidiMessage::noteOff (1, 50), 30);

                        if (block % 7 == 0)
                        {
                            const char* id = automated[(size_t) (block / 7) % std::size (automated)];
                            auto* parameter = processor.params.getParameter (id);
                            parameter->setValueNotifyingHost (random.nextFloat());
                        }

                        if (hook)
                            hook (h, block);

                        processor.processBlock (buffer, midi);
                        h.head.advance (blockSize);
                    }
                };

                playBlocks (1000, {}); // the first round may take what stays allocated
                {
                    AllocationCounter counter;
                    playBlocks (1000, c.beforeBlock);
                    allocations = counter.count();
                }
                done = true;
            });

        juce::Random random (5);

        for (int step = 0; ! done; ++step)
        {
            if (step % 4 == 0)
                processor.queuePattern (1 + random.nextInt (12));
            if (step % 9 == 0)
                processor.setUIMode (UIMode::Seq);

            pumpMessages (2);
        }

        audio.join();
        pumpMessages();
        processor.removeListener (&host);
        EXPECT_EQ (allocations, 0u) << c.name;
        EXPECT_EQ (host.offMessageThread.load(), 0) << c.name;
        EXPECT_EQ (processor.getLatencySamples(), c.trigger == triggerAudio ? 240 : 0) << c.name;

        if (c.lineLength > 0)
        {
            EXPECT_EQ (processor.engine.state().delayL.size, c.lineLength) << c.name << ": the longer lines were made and taken";
        }
    }
}

// While the message thread holds a lock, a block with a switch due and a tension
// change returns all the same; once the lock is released, the switch and the
// tension take effect and the output is that of a run that never met the lock.
TEST (RealTimeSafety, BlocksReturnWhileTheMessageThreadHoldsALock)
{
    struct Rig
    {
        EngineHarness h { 48000.0, blockSize };
        juce::AudioBuffer<float> buffer { h.bufferChannels(), blockSize };
        juce::int64 clock = 0;

        Rig()
        {
            h.set (ParamId::sync, (float) sync1_4);
            giveEveryPatternACurve (h.processor);
            h.processor.sequencer->cells = { flatCell (0.0, 0.5, 0.3), flatCell (0.5, 1.0, 0.8) };
            h.prepare();
            h.play (120.0);
            h.processor.sequencer->open();
        }

        void playBlocks (int count)
        {
            for (int block = 0; block < count; ++block, clock += blockSize)
            {
                fillNoise (buffer, clock);
                h.process (buffer);
            }
        }

        // A switch to pattern 4 and a new tension, asked for by the message thread.
        void askForSwitchAndTension()
        {
            h.processor.queuePattern (4);
            h.set (ParamId::tension, 0.7f);
        }
    };

    using Holder = std::function<void (KOLVEXAudioProcessor&, std::function<void()> whileHeld)>;

    // Runs `body` while `call`, on another thread, is blocked inside on the points
    // lock of `itWaitsFor`, holding the locks of interest (a stalled edit holds that one).
    const auto stalledInside = [] (Pattern& itWaitsFor, std::function<void()> call, std::function<void()> body)
    {
        PatternEditing::PointsLockHolder stall (itWaitsFor);
        std::thread caller (call);
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); // lets it take its locks and block
        body();
        stall.release();
        caller.join();
    };

    struct Case
    {
        const char* name;
        Holder hold;
    };
    const Case cases[] = {
        { "the playing pattern's points lock",
          [] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              PatternEditing::PointsLockHolder l (*p.patterns[0]);
              body();
          } },
        { "the target pattern's points lock",
          [] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              PatternEditing::PointsLockHolder l (*p.patterns[3]);
              body();
          } },
        { "the sequencer's lock",
          [] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              std::lock_guard l (p.sequencer->mutex);
              body();
          } },
        { "a segment build of the playing pattern",
          [] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              // the build publishes, then waits for this read to end, holding the build lock
              std::thread window;
              {
                  const Pattern::SegmentsView reading (*p.patterns[0]);
                  window = std::thread ([&p] { PatternEditing::rebuild (*p.patterns[0]); });
                  std::this_thread::sleep_for (std::chrono::milliseconds (50));
                  body();
              }
              window.join();
          } },
        { "a sequencer build",
          [&] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              stalledInside (
                  *p.patterns[0], [&p] { p.sequencer->build(); }, body);
          } },
        { "the state writer",
          [&] (KOLVEXAudioProcessor& p, std::function<void()> body)
          {
              juce::MemoryBlock state;
              stalledInside (
                  *p.patterns[6], [&p, &state] { p.getStateInformation (state); }, body);
          } },
    };

    Rig reference;
    reference.askForSwitchAndTension();
    reference.playBlocks (60);
    pumpMessages();
    reference.playBlocks (10);
    ASSERT_EQ (reference.h.processor.patterns.pattern->index, 3);

    for (const auto& c : cases)
    {
        Rig rig;
        rig.askForSwitchAndTension();
        bool returned = false;
        std::future<void> blocks;

        c.hold (rig.h.processor,
                [&]
                {
                    blocks = std::async (std::launch::async, [&] { rig.playBlocks (20); });
                    returned = blocks.wait_for (hangTimeout) == std::future_status::ready;
                });

        blocks.wait(); // the lock is free again, so a hung block ends too
        EXPECT_TRUE (returned) << c.name << ": a block waited for the lock";
        rig.playBlocks (40);
        pumpMessages();
        rig.playBlocks (10);

        auto& processor = rig.h.processor;
        EXPECT_EQ (processor.patterns.pattern->index, 3) << c.name;
        EXPECT_FALSE (processor.sequencer->isOpen) << c.name;
        EXPECT_EQ (processor.patterns[3]->tension.load(), reference.h.processor.patterns[3]->tension.load()) << c.name;
        EXPECT_NEAR (processor.patterns[3]->tension.load(), 0.7, 1e-6) << c.name;

        // the last block, well after both took effect, sounds as if no lock had been met
        for (int ch = 0; ch < processor.getTotalNumOutputChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (rig.buffer.getSample (ch, i), reference.buffer.getSample (ch, i)) << c.name << " at " << i;
    }
}
