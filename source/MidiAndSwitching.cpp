#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <cmath>

using namespace ProcessorInternals;

// The notes of MIDI in at their samples, and the switching of the playing pattern.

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

void KOLVEXAudioProcessor::processDueNotes (const BlockValues& v)
{
    midiInOut.takeDueNotes (blockOptions, v.trigger == triggerMidi, [this] (int number) { queuePattern (number); }, [this]
    {
        if (patterns.queuedPattern != 0)
            midiInOut.midiTriggerPending = true;
        else
            startMidiTrigger();
    });
}

void KOLVEXAudioProcessor::processDueSwitch()
{
    int number;

    if (! patterns.switchIsDue (isPlaying, [this] { return samplesToNextSwitch(); }, number))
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
        startMidiTrigger();
    }
}

void KOLVEXAudioProcessor::activatePattern (Pattern& next)
{
    patterns.activate (next);

    handTensionsTo (next);
    requestChangeMessage();
}
