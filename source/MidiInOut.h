#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "Options.h"

struct MidiInMsg
{
    int offset;
    int isNoteOn;
    int note;
    int velocity;
    int channel;
};

struct MidiOutMsg
{
    juce::MidiMessage message;
    int offset;
};

// MIDI in and out on the audio thread: the notes of the current block with their
// offsets from the current sample, the messages queued for later blocks, the
// envelope's controller value and the note of each audio hit. Both queues keep
// the room they are made with: a block never allocates for them.
class MidiInOut
{
public:
    MidiInOut();

    // The start of a block: its notes collected, the queued messages due in it
    // sent, the notes of earlier blocks dropped, and the controller value of the
    // envelope (0..1) at its first sample.
    void beginBlock (juce::MidiBuffer& midi, int numSamples, const Options::Block& options, double envelope);

    bool hasNotes() const noexcept { return ! midiIn.empty(); }
    bool noteOnWithin (int n) const noexcept; // within the next n samples

    // The note-ons at the current sample: a note on the pattern-select channel
    // queues its pattern (onPatternNote with 1..12), one on the MIDI trigger
    // channel in the MIDI trigger mode restarts the run (onTriggerNote). Then
    // every note is one sample nearer.
    template <typename PatternNote, typename TriggerNote>
    void takeDueNotes (const Options::Block& options, bool midiTrigger, PatternNote&& onPatternNote, TriggerNote&& onTriggerNote)
    {
        for (const auto& m : midiIn)
        {
            if (m.offset != 0 || m.isNoteOn != 1)
                continue;

            if (channelMatches (options.triggerChn, m.channel))
                onPatternNote (m.note % 12 + 1);

            if (midiTrigger && channelMatches (options.midiTriggerChn, m.channel))
                onTriggerNote();
        }

        advance (1);
    }

    void advance (int samples) noexcept
    {
        for (auto& m : midiIn)
            m.offset -= samples;
    }

    // The note of a hit at sample i, of the given level, and its note-off 100 ms later.
    void sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level, int outputATMIDI, double sampleRate);

    // A MIDI trigger note waits for the pattern switch queued before it.
    bool midiTriggerPending = false;

private:
    static bool channelMatches (int setting, int channel) { return setting == Options::anyChannel || setting == channel; }

    void collectNotes (const juce::MidiBuffer& midi);
    void sendQueuedMidi (juce::MidiBuffer& midi, int numSamples);
    // Adds message at `sample` of this block, or queues it for a later block.
    void sendLater (juce::MidiBuffer& midi, const juce::MidiMessage& message, int sample, int numSamples);
    static juce::MidiMessage envelopeController (const Options::Block& options, double envelope);

    std::vector<MidiInMsg> midiIn;
    std::vector<MidiOutMsg> midiOut;
};
