#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <utility>

using namespace ProcessorInternals;

// Audio trigger detection: the transient detectors, the latency rings and the monitor.

namespace
{
constexpr double lowCutOff = 20.0;       // "lowcut" at its lower end: no high-pass
constexpr double highCutOff = 20000.0;   // "highcut" at its upper end: no low-pass
constexpr double holdoffMs = 50.0;       // least time between two hits
constexpr double hitMark = 10.0;         // added to a history slot in which a hit took effect
} // namespace

void KOLVEXAudioProcessor::clearLatencyBuffers()
{
    const int latency = getLatencySamples();

    if (latency != latencySize && isPlaying)
    {
        showLatencyWarning = true;
        requestChangeMessage();
    }

    latencySize = latency;

    // Capacity for the Audio trigger's latency is taken when the sample rate is set
    // (prepareToPlay, message thread), so a later trigger change on the audio thread
    // resizes within it.
    const auto capacity = (size_t) std::max (latencySize, latencyFor (triggerAudio, getSampleRate()));

    for (auto* ring : { &latencyInL, &latencyInR, &latencyDetL, &latencyDetR })
    {
        ring->reserve (capacity);
        ring->assign ((size_t) latencySize, 0.0);
    }

    audioHistory.fill (0.0);
    latencyWritePos = 0;
}

template <typename T>
void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<T>& buffer, int i, const BlockValues& v,
                                             double& delayedL, double& delayedR)
{
    const double inL = (double) buffer.getSample (0, i);
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    double sL = inL;
    double sR = inR;
    const int sidechain = v.inputChannels;   // the sidechain's channels follow the main input's

    if (blockOptions.useSidechain && v.sidechainChannels > 0)
    {
        sL = (double) buffer.getSample (sidechain, i);
        sR = v.sidechainChannels > 1 ? (double) buffer.getSample (sidechain + 1, i) : sL;
    }

    if (v.lowcut > lowCutOff)
    {
        sL = lowCutL.process (sL);
        sR = lowCutR.process (sR);
    }

    if (v.highcut < highCutOff)
    {
        sL = highCutL.process (sL);
        sR = highCutR.process (sR);
    }

    // Without rings (no latency reported) the signals pass undelayed.
    delayedL = inL;
    delayedR = inR;
    delayedDetL = sL;
    delayedDetR = sR;

    if (latencySize > 0)
    {
        // The slot about to be overwritten holds the samples of exactly latencySize
        // samples ago, the latency the host compensates: read it before the write.
        latencyReadPos = latencyWritePos;
        const auto slot = (size_t) latencyWritePos;
        delayedL = std::exchange (latencyInL[slot], inL);
        delayedR = std::exchange (latencyInR[slot], inR);
        delayedDetL = std::exchange (latencyDetL[slot], sL);
        delayedDetR = std::exchange (latencyDetR[slot], sR);
    }

    testForHit (sL, sR, v);
    updateAudioHistory();
}

void KOLVEXAudioProcessor::testForHit (double sL, double sR, const BlockValues& v)
{
    const double sensitivity = (1.0 - v.sense) * (1.0 - v.sense);

    // the right detector runs only when the left one stays quiet
    if (! transientL.detect (v.algo, sL, v.threshold, sensitivity)
        && ! transientR.detect (v.algo, sR, v.threshold, sensitivity))
        return;

    for (auto* t : { &transientL, &transientR })
        t->holdoff = (int) (t->sampleRate * holdoffMs / 1000.0);

    // the offset spans the lookahead either way, in single precision
    const float offsetSeconds = (float) v.offset * (float) audioLookaheadMs / 1000.0f;
    const int countdown = (int) (offsetSeconds * getSampleRate()) + latencySize;
    hitCountdown = countdown < 1 ? 0 : countdown;
    hitAmp = transientL.detected ? std::abs (sL) : std::abs (sR);
}

void KOLVEXAudioProcessor::updateAudioHistory()
{
    // the display writes its width; it never exceeds the buffer
    const int size = juce::jlimit (1, displayBufferSize, audioHistorySize.load());
    double pos = audioHistoryPos.load() + size / (2.0 * getSampleRate());

    if (pos >= size)
        pos = std::fmod (pos, (double) size);

    const auto slot = (size_t) pos;

    if ((int) slot != audioHistoryIndex)
        audioHistory.store (slot, 0.0);

    audioHistoryIndex = (int) slot;

    double level = std::max (std::abs (delayedDetL), std::abs (delayedDetR));

    if (hitCountdown == 0 || audioHistory[slot] >= hitMark)
        level = std::max (hitAmp + hitMark, level + hitMark);

    audioHistory.store (slot, std::max (audioHistory[slot], level));
    audioHistoryPos = pos;
}

void KOLVEXAudioProcessor::takeHitEffect (juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    const auto& o = blockOptions;

    if (o.outputATMIDI > 0)
        sendHitNote (midi, i, v.numSamples);

    if (! o.alwaysPlaying && o.ignoreHitsWhilePlaying && audioRunPos <= 0.98)
        return;   // the run plays on

    restartRun (v.phase);
    audioRunActive = ! o.alwaysPlaying;
    audioRunPos = 0.0;
}

template <typename T>
void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v)
{
    buffer.setSample (0, i, (T) delayedDetL);

    for (int ch = 1; ch < v.outputChannels; ++ch)
        buffer.setSample (ch, i, (T) delayedDetR);
}

void KOLVEXAudioProcessor::advanceDetection()
{
    if (hitCountdown >= 0)
        --hitCountdown;

    latencyWritePos = latencySize > 0 ? (latencyWritePos + 1) % latencySize : 0;
}

// The engine runs in both sample types.
template void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<float>&, int, const BlockValues&, double&, double&);
template void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<double>&, int, const BlockValues&, double&, double&);
template void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<float>&, int, const BlockValues&);
template void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<double>&, int, const BlockValues&);
