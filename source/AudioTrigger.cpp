#include "PluginProcessor.h"
#include "ProcessorInternals.h"


using namespace ProcessorInternals;

// The Audio trigger's latency report.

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

    if (latency != detector.latencySize() && engine.state().isPlaying)
    {
        showLatencyWarning = true;
        requestChangeMessage();
    }

    detector.resizeRings (latency, getSampleRate());
}
