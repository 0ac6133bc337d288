#include "PluginProcessor.h"
#include "ProcessorInternals.h"


using namespace ProcessorInternals;

// The Audio trigger's latency report, and what a hit does to the run.

// JUCE's VST3 layer tells the host of a new latency on the thread that sets it,
// and from the audio thread it posts a message to do so, which allocates and
// locks: the audio thread hands the report over. The rings follow the latency
// the host has been told, from the first block after it.
void KOLVEXAudioProcessor::reportLatency (int samples)
{
    if (inAudioBlock)
        handOff.latency (samples);
    else
        reportLatencyNow (samples);
}

void KOLVEXAudioProcessor::reportLatencyNow (int samples)
{
    setLatencySamples (samples);
    hostLatency = samples;
}

void KOLVEXAudioProcessor::clearLatencyBuffers()
{
    const int latency = hostLatency.load();

    if (latency != detector.latencySize() && isPlaying)
    {
        showLatencyWarning = true;
        requestChangeMessage();
    }

    detector.resizeRings (latency, getSampleRate());
}

void KOLVEXAudioProcessor::takeHitEffect (juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    if (blockOptions.outputATMIDI > 0)
        sendHitNote (midi, i, v.numSamples, detector.hitLevel());

    restartOnHit (v.phase);
}

void KOLVEXAudioProcessor::restartOnHit (double phase)
{
    const auto& o = blockOptions;

    if (! o.alwaysPlaying && o.ignoreHitsWhilePlaying && audioRunPos <= 0.98)
        return;   // the run plays on

    restartRun (phase);
    audioRunActive = ! o.alwaysPlaying;
    audioRunPos = 0.0;
}

