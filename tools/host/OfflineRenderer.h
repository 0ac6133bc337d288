#pragma once

#include "BlockSizes.h"
#include "HostedPlugin.h"
#include "Transport.h"

#include <vector>

// A MIDI message at an absolute sample position of a render.
struct TimedMidi
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// Runs a whole input signal through a hosted plug-in the way a host's offline
// bounce does: it activates the plug-in, hands it the audio in blocks of the
// chosen sizes under a simulated transport, feeds it MIDI at the given sample
// positions and collects what comes out.
class OfflineRenderer
{
public:
    struct Settings
    {
        Transport::Settings transport; // holds the sample rate too
        BlockSizes blocks = BlockSizes::fixed (512);
        bool doublePrecision = false;
        std::vector<TimedMidi> midiIn; // in order of their sample positions
        bool stopAtEnd = true;         // false: the plug-in is left playing, as at the last block
    };

    struct Result
    {
        juce::AudioBuffer<float> audio; // the main output bus, as long as the input
        std::vector<TimedMidi> midiOut;
        int latencySamples = 0;
        int numBlocks = 0;
    };

    // Input channels feed the main input bus in order; when there are fewer, the
    // last one is repeated (a mono file feeds both sides). The sidechain bus gets
    // the sidechain signal the same way, or silence.
    static Result render (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, Settings settings,
                          const juce::AudioBuffer<float>* sidechain = nullptr);
};
