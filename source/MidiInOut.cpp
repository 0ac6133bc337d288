#include "MidiInOut.h"

#include <cmath>

namespace
{
constexpr int hitNoteChannel = 1;
constexpr double noteOffDelayMs = 100.0;
constexpr size_t midiInCapacity = 1024;
constexpr size_t midiOutCapacity = 256;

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

MidiInOut::MidiInOut()
{
    midiIn.reserve (midiInCapacity);
    midiOut.reserve (midiOutCapacity);
}

void MidiInOut::beginBlock (juce::MidiBuffer& midi, int numSamples, const Options::Block& options, double envelope)
{
    collectNotes (midi);
    sendQueuedMidi (midi, numSamples);

    midiIn.erase (std::remove_if (midiIn.begin(), midiIn.end(), [] (const MidiInMsg& m) { return m.offset < 0; }), midiIn.end());

    if (options.outputCC > 0 && numSamples > 0)
        midi.addEvent (envelopeController (options, envelope), 0);
}

bool MidiInOut::noteOnWithin (int n) const noexcept
{
    for (const auto& m : midiIn)
        if (m.isNoteOn == 1 && m.offset >= 0 && m.offset < n)
            return true;

    return false;
}

void MidiInOut::collectNotes (const juce::MidiBuffer& midi)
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
            break; // a block with more notes than the queue holds keeps the first ones

        const int velocity = event.data[2];
        midiIn.push_back (
            { event.samplePosition, status == 0x90 && velocity > 0 ? 1 : 0, event.data[1], velocity, event.data[0] & 0x0f });
    }
}

void MidiInOut::sendQueuedMidi (juce::MidiBuffer& midi, int numSamples)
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

void MidiInOut::sendLater (juce::MidiBuffer& midi, const juce::MidiMessage& message, int sample, int numSamples)
{
    if (sample < numSamples)
        midi.addEvent (message, sample);
    else if (midiOut.size() < midiOut.capacity()) // when full, the message is dropped rather than allocated for
        midiOut.push_back ({ message, sample - numSamples });
}

juce::MidiMessage MidiInOut::envelopeController (const Options::Block& o, double envelope)
{
    // round half away from zero; the bipolar option is offset by 64 and held at 127
    int value = (int) std::lround (envelope * 127.0);

    if (o.bipolarCC)
        value = std::min (value + 64, 127);

    return juce::MidiMessage (0xb0 + juce::jlimit (0, 15, o.outputCCChan), (o.outputCC - 1) & 0x7f, value & 0x7f);
}

void MidiInOut::sendHitNote (juce::MidiBuffer& midi, int i, int numSamples, double level, int outputATMIDI, double sampleRate)
{
    const int note = (outputATMIDI - 1) & 0x7f;
    midi.addEvent (juce::MidiMessage::noteOn (hitNoteChannel, note, hitVelocity (level)), i);

    const int noteOffAt = i + (int) (noteOffDelayMs * sampleRate / 1000.0);
    sendLater (midi, juce::MidiMessage::noteOff (hitNoteChannel, note, (juce::uint8) 0), noteOffAt, numSamples);
}
