/*
 * Sends a latency either straight to the processor or, from inside an audio block, through the
 * message-thread work. It keeps the detector's rings at the latency last told to the host, and
 * raises or clears the window's warning through a change message.
 */
#include "LatencyReport.h"
#include "Parameters.h"
#include "ProcessorInternals.h"

LatencyReport::LatencyReport (juce::AudioProcessor& p, AudioTriggerDetector& d, MessageThreadWork& h)
    : processor (p),
      detector (d),
      handOff (h)
{
}

int LatencyReport::latencyFor (int trigger, double sampleRate)
{
    return trigger == Choice::triggerAudio ? AudioTriggerDetector::lookaheadSamples (sampleRate) : 0;
}

void LatencyReport::report (int samples)
{
    if (ProcessorInternals::inAudioBlock)
        handOff.latency (samples);
    else
        reportNow (samples);
}

void LatencyReport::reportNow (int samples)
{
    processor.setLatencySamples (samples);
    hostLatency = samples;
}

void LatencyReport::clearRings (bool playing, double sampleRate)
{
    const int latency = hostLatency.load();

    // A mismatch raises the warning only while playing; the rings are resized either way.
    if (latency != detector.latencySize() && playing)
    {
        showLatencyWarning = true;
        handOff.changeMessage();
    }

    detector.resizeRings (latency, sampleRate);
}

void LatencyReport::transportStopped()
{
    if (! showLatencyWarning)
        return;

    showLatencyWarning = false;
    handOff.changeMessage();
}
