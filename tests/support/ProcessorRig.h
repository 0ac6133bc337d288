#pragma once

#include <gtest/gtest.h>

#include "EngineHarness.h"

#include <functional>
#include <vector>

// The engine harness with MIDI: runs a signal per input channel (the sidechain's
// channels included) and timed MIDI through the processor, and collects the output
// audio and MIDI with sample times counted from the rig's start.
class ProcessorRig : public EngineHarness
{
public:
    struct TimedMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    struct Output
    {
        std::vector<std::vector<float>> audio; // per output channel
        std::vector<TimedMessage> midi;
    };

    using Signal = std::function<float (int channel, juce::int64 sample)>;

    explicit ProcessorRig (double sampleRate = 48000.0, int blockSize = 512, bool monoMain = false)
        : EngineHarness (sampleRate, blockSize, monoMain)
    {
        prepare();
    }

    void stop() { head.playing = false; }

    // Runs `numSamples` samples in blocks of `nextBlock (blockIndex)` samples (the full
    // size by default); `input` events are placed at their sample times.
    Output run (int numSamples, const Signal& signal = {}, const std::vector<TimedMessage>& input = {},
                const std::function<int (int)>& nextBlock = {})
    {
        Output out;
        const int inputs = processor.getTotalNumInputChannels();
        const int outputs = processor.getTotalNumOutputChannels();
        out.audio.assign ((size_t) outputs, {});

        for (int block = 0, done = 0; done < numSamples; ++block)
        {
            const int n = std::min (numSamples - done, nextBlock ? nextBlock (block) : maxBlock);
            juce::AudioBuffer<float> buffer (bufferChannels(), n);
            buffer.clear();

            if (signal)
                for (int ch = 0; ch < inputs; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, signal (ch, clock + i));

            juce::MidiBuffer midi;
            for (const auto& e : input)
                if (e.sample >= clock && e.sample < clock + n)
                    midi.addEvent (e.message, (int) (e.sample - clock));

            processor.processBlock (buffer, midi);
            head.advance (n);

            for (int ch = 0; ch < outputs; ++ch)
                for (int i = 0; i < n; ++i)
                    out.audio[(size_t) ch].push_back (buffer.getSample (ch, i));

            for (const auto event : midi)
            {
                EXPECT_LT (event.samplePosition, std::max (n, 1)) << "an event beyond its block";
                out.midi.push_back ({ clock + event.samplePosition, event.getMessage() });
            }

            clock += n;
            done += n;
        }

        return out;
    }

    juce::int64 clock = 0;
};
