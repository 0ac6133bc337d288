#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <cmath>

using namespace ProcessorInternals;

// MIDI in and out, and the switching of the playing pattern.

namespace
{
constexpr int anyChannel = 16;
constexpr int hitNoteChannel = 1;
constexpr double noteOffDelayMs = 100.0;
constexpr size_t midiInCapacity = 1024;
constexpr size_t midiOutCapacity = 256;

bool channelMatches (int setting, int channel)
{
    return setting == anyChannel || setting == channel;
}

// hitAmp * 127 in single precision, rounded half to even; never 0, which receivers
// take for a note-off.
juce::uint8 hitVelocity (double amplitude)
{
    const float scaled = (float) amplitude * 127.0f;

    if (! (scaled < 127.0f))
        return 127;

    return (juce::uint8) std::max (1, (int) std::nearbyint (scaled));
}
} // namespace

void KOLVEXAudioProcessor::reserveMidiQueues()
{
    midiIn.reserve (midiInCapacity);
    midiOut.reserve (midiOutCapacity);
}

juce::int64 KOLVEXAudioProcessor::samplesToNextSwitch() const
{
    if (! isPlaying)
        return 0;

    const juce::int64 beat = samplesPerBeat;
    juce::int64 grid;

    switch ((int) p.patsync->load())
    {
        case 1:  grid = beat / 4; break;
        case 2:  grid = beat / 2; break;
        case 3:  grid = beat; break;
        case 4:  grid = beat * 2; break;
        case 5:  grid = beat * 4; break;
        default: return 0;   // "Off"
    }

    if (grid <= 0)
        return 0;

    return (grid - samplePos % grid) % grid;
}

void KOLVEXAudioProcessor::queuePattern (int number)
{
    patterns.queue (number, inAudioBlock ? samplesToNextSwitch() : PatternBank::countFromNextSample);
}

void KOLVEXAudioProcessor::restartRun (double phase)
{
    preSamples.fill (0.0);
    postSamples.fill (0.0);
    runPhase = phase;
    midiRunPos = 0.0;
    xpos = phase;
}

void KOLVEXAudioProcessor::startMidiTrigger()
{
    restartRun ((double) p.phase->load());
    midiRunActive = ! blockOptions.alwaysPlaying;
}

void KOLVEXAudioProcessor::processMidiBlock (juce::MidiBuffer& midi, const BlockValues& v)
{
    collectNotes (midi);
    sendQueuedMidi (midi, v.numSamples);

    midiIn.erase (std::remove_if (midiIn.begin(), midiIn.end(), [] (const MidiInMsg& m) { return m.offset < 0; }),
                  midiIn.end());

    if (blockOptions.outputCC > 0 && v.numSamples > 0)
        midi.addEvent (envelopeController(), 0);
}

void KOLVEXAudioProcessor::collectNotes (const juce::MidiBuffer& midi)
{
    // raw bytes: no message object is built, so long system messages cost nothing
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;

        const int status = event.data[0] & 0xf0;

        if (status != 0x90 && status != 0x80)
            continue;

        if (midiIn.size() == midiIn.capacity())
            break;   // a block with more notes than the queue holds keeps the first ones

        const int velocity = event.data[2];
        midiIn.push_back ({ event.samplePosition, status == 0x90 && velocity > 0 ? 1 : 0, event.data[1], velocity,
                            event.data[0] & 0x0f });
    }
}

void KOLVEXAudioProcessor::sendQueuedMidi (juce::MidiBuffer& midi, int numSamples)
{
    for (auto it = midiOut.begin(); it != midiOut.end();)
    {
        if (it->offset >= numSamples)
        {
            it->offset -= numSamples;
            ++it;
        }
        else
        {
            midi.addEvent (it->message, it->offset);
            it = midiOut.erase (it);
        }
    }
}

void KOLVEXAudioProcessor::sendLater (juce::MidiBuffer& midi, const juce::MidiMessage& message, int sample, int numSamples)
{
    if (sample < numSamples)
        midi.addEvent (message, sample);
    else if (midiOut.size() < midiOut.capacity())   // when full, the message is dropped rather than allocated for
        midiOut.push_back ({ message, sample - numSamples });
}

juce::MidiMessage KOLVEXAudioProcessor::envelopeController() const
{
    // round half away from zero; the bipolar option is offset by 64 and held at 127
    const auto& o = blockOptions;
    int value = (int) std::lround (ypos * 127.0);

    if (o.bipolarCC)
        value = std::min (value + 64, 127);

    return juce::MidiMessage (0xb0 + juce::jlimit (0, 15, o.outputCCChan), (o.outputCC - 1) & 0x7f, value & 0x7f);
}

void KOLVEXAudioProcessor::sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level)
{
    const int note = (blockOptions.outputATMIDI - 1) & 0x7f;
    midi.addEvent (juce::MidiMessage::noteOn (hitNoteChannel, note, hitVelocity (level)), i);

    const int noteOffAt = i + (int) (noteOffDelayMs * getSampleRate() / 1000.0);
    sendLater (midi, juce::MidiMessage::noteOff (hitNoteChannel, note, (juce::uint8) 0), noteOffAt, numSamples);
}

void KOLVEXAudioProcessor::processDueNotes (const BlockValues& v)
{
    for (const auto& m : midiIn)
    {
        if (m.offset != 0 || m.isNoteOn != 1)
            continue;

        if (channelMatches (blockOptions.triggerChn, m.channel))
            queuePattern (m.note % 12 + 1);

        if (v.trigger == triggerMidi && channelMatches (blockOptions.midiTriggerChn, m.channel))
        {
            if (patterns.queuedPattern != 0)
                midiTriggerPending = true;
            else
                startMidiTrigger();
        }
    }

    for (auto& m : midiIn)
        --m.offset;
}

void KOLVEXAudioProcessor::processDueSwitch()
{
    int number = patterns.queuedPattern.load();

    if (number == 0)
        return;

    auto countdown = patterns.queuedPatternCountdown.load();

    if (countdown == PatternBank::countFromNextSample)
    {
        const auto computed = samplesToNextSwitch();

        if (! patterns.queuedPatternCountdown.compare_exchange_strong (countdown, computed))
            return;   // queued again meanwhile: take it up on the next sample

        countdown = computed;
    }

    if (isPlaying && countdown > 0)
    {
        // a count-down stored meanwhile by the message thread wins over this step
        patterns.queuedPatternCountdown.compare_exchange_strong (countdown, countdown - 1);
        return;
    }

    if (sequencer->isOpen)
    {
        if (! sequencer->tryClose())
            return;   // the message thread holds the sequencer or the pattern: try again on the next sample

        handOff.normalMode();
    }

    if (juce::isPositiveAndNotGreaterThan (number, (int) patterns.size()))
        activatePattern (*patterns[(size_t) number - 1]);

    // a number queued meanwhile stays queued
    patterns.queuedPattern.compare_exchange_strong (number, 0);

    if (midiTriggerPending)
    {
        midiTriggerPending = false;
        startMidiTrigger();
    }
}

void KOLVEXAudioProcessor::activatePattern (Pattern& next)
{
    patterns.activate (next);

    handTensionsTo (next);
    requestChangeMessage();
}
