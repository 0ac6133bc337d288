#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <cmath>

using namespace ProcessorInternals;

// The notes of MIDI in at their samples, and the switching of the playing pattern.

void KOLVEXAudioProcessor::queuePattern (int number)
{
    patterns.queue (number, inAudioBlock ? engine.samplesToNextSwitch() : PatternBank::countFromNextSample);
}

void KOLVEXAudioProcessor::processDueNotes (const BlockValues& v)
{
    midiInOut.takeDueNotes (blockOptions, v.trigger == Choice::triggerMidi, [this] (int number) { queuePattern (number); }, [this]
    {
        if (patterns.queuedPattern != 0)
            midiInOut.midiTriggerPending = true;
        else
            engine.startMidiTrigger();
    });
}

void KOLVEXAudioProcessor::processDueSwitch()
{
    int number;

    if (! patterns.switchIsDue (engine.state().isPlaying, [this] { return engine.samplesToNextSwitch(); }, number))
        return;

    if (sequencer->isOpen)
    {
        if (! sequencer->tryClose())
            return;   // the message thread holds the sequencer or the pattern: try again on the next sample

        handOff.normalMode();
    }

    if (juce::isPositiveAndNotGreaterThan (number, (int) patterns.size()))
        activatePattern (*patterns[(size_t) number - 1]);

    patterns.switchDone (number);

    if (midiInOut.midiTriggerPending)
    {
        midiInOut.midiTriggerPending = false;
        engine.startMidiTrigger();
    }
}

void KOLVEXAudioProcessor::activatePattern (Pattern& next)
{
    patterns.activate (next);

    handTensionsTo (next);
    requestChangeMessage();
}
