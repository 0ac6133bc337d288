#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <tuple>
#include <utility>

using namespace ProcessorInternals;

// Audio trigger detection: the transient detectors, the latency rings and the monitor.

namespace
{
constexpr double lowCutOff = 20.0;       // "lowcut" at its lower end: no high-pass
constexpr double highCutOff = 20000.0;   // "highcut" at its upper end: no low-pass
constexpr double holdoffMs = 50.0;       // least time between two hits
} // namespace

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

void KOLVEXAudioProcessor::takeHit (double sL, double sR, const BlockValues& v)
{
    for (auto* t : { &transientL, &transientR })
        t->holdoff = (int) (t->sampleRate * holdoffMs / 1000.0);

    // the offset spans the lookahead either way, in single precision
    const float offsetSeconds = (float) v.offset * (float) audioLookaheadMs / 1000.0f;
    const int countdown = (int) (offsetSeconds * getSampleRate()) + latencySize;
    hitCountdown = countdown < 1 ? 0 : countdown;
    hitAmp = transientL.detected ? std::abs (sL) : std::abs (sR);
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

    testForHit (sL, sR, sensitivityOf (v.sense), v);
    updateAudioHistory();
}

template <typename T>
int KOLVEXAudioProcessor::chunkDetection (const juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n,
                                          const BlockValues& v, double* __restrict inL, double* __restrict inR,
                                          double* __restrict detL, double* __restrict detR, int* __restrict hits)
{
    // The detection signal of each sample, filtered
    const T* mainL = buffer.getReadPointer (0) + start;
    const T* mainR = buffer.getReadPointer (v.inputChannels > 1 ? 1 : 0) + start;
    const bool sidechain = blockOptions.useSidechain && v.sidechainChannels > 0;
    const T* sideL = sidechain ? buffer.getReadPointer (v.inputChannels) + start : mainL;
    const T* sideR = sidechain ? buffer.getReadPointer (v.inputChannels + (v.sidechainChannels > 1 ? 1 : 0)) + start : mainR;
    std::array<double, chunkLength> sL, sR;

    for (int j = 0; j < n; ++j)
    {
        inL[j] = (double) mainL[j];
        inR[j] = (double) mainR[j];
        sL[(size_t) j] = (double) sideL[j];
        sR[(size_t) j] = (double) sideR[j];
    }

    // each filter sees its samples in the same order as sample by sample
    for (auto [on, left, right] : { std::tuple (v.lowcut > lowCutOff, &lowCutL, &lowCutR),
                                    std::tuple (v.highcut < highCutOff, &highCutL, &highCutR) })
    {
        if (on)
            for (int j = 0; j < n; ++j)
            {
                sL[(size_t) j] = left->process (sL[(size_t) j]);
                sR[(size_t) j] = right->process (sR[(size_t) j]);
            }
    }

    // The rings give back what they held latencySize samples ago (without rings, the signals pass undelayed)
    std::copy_n (sL.data(), n, detL);
    std::copy_n (sR.data(), n, detR);

    if (latencySize > 0)
    {
        double* const rings[] = { latencyInL.data(), latencyInR.data(), latencyDetL.data(), latencyDetR.data() };
        double* const signals[] = { inL, inR, detL, detR };

        if (latencySize >= n)
        {
            // no slot comes twice in the chunk: its samples swap places with the rings' in two runs
            const int first = std::min (n, latencySize - latencyWritePos);

            for (int r = 0; r < 4; ++r)
            {
                std::swap_ranges (signals[r], signals[r] + first, rings[r] + latencyWritePos);
                std::swap_ranges (signals[r] + first, signals[r] + n, rings[r]);
            }
        }
        else
        {
            for (int j = 0, at = latencyWritePos; j < n; ++j)
            {
                for (int r = 0; r < 4; ++r)
                    std::swap (signals[r][j], rings[r][at]);

                if (++at == latencySize)
                    at = 0;
            }
        }
    }

    // The detectors, the hits' count-down and the history, sample by sample. The
    // history's steps do not wait on the detectors', so the two run side by side.
    const double sensitivity = sensitivityOf (v.sense);
    int count = 0;
    int countdown = hitCountdown;
    double lastHitLevel = hitAmp;
    std::array<double, chunkLength> noteLevel;

    const int historySize = juce::jlimit (1, displayBufferSize, audioHistorySize.load());
    const double historyStep = historySize / (2.0 * getSampleRate());
    double historyPos = audioHistoryPos.load();
    int slot = audioHistoryIndex;
    double level = audioHistory[(size_t) slot];   // the slot's level, stored when the slot changes

    for (int j = 0; j < n; ++j)
    {
        if (testForHit (sL[(size_t) j], sR[(size_t) j], sensitivity, v))
        {
            countdown = hitCountdown;
            lastHitLevel = hitAmp;
        }

        historyPos += historyStep;

        if (historyPos >= historySize)
            historyPos = std::fmod (historyPos, (double) historySize);

        if ((int) historyPos != slot)
        {
            audioHistory.store ((size_t) slot, level);
            slot = (int) historyPos;
            level = 0.0;
        }

        double shown = std::max (std::abs (detL[j]), std::abs (detR[j]));

        if (countdown == 0 || level >= hitMark)
            shown = std::max (lastHitLevel + hitMark, shown + hitMark);

        level = std::max (level, shown);

        if (countdown == 0)
        {
            noteLevel[(size_t) count] = lastHitLevel;
            hits[count++] = j;
        }

        if (countdown >= 0)
            --countdown;
    }

    hitCountdown = countdown;

    if (blockOptions.outputATMIDI > 0)
        for (int e = 0; e < count; ++e)
            sendHitNote (midi, start + hits[e], v.numSamples, noteLevel[(size_t) e]);

    audioHistory.store ((size_t) slot, level);
    audioHistoryIndex = slot;
    audioHistoryPos = historyPos;

    if (latencySize > 0)
    {
        latencyReadPos = (latencyWritePos + n - 1) % latencySize;
        latencyWritePos = (latencyWritePos + n) % latencySize;
    }

    if (n > 0)
    {
        delayedDetL = detL[n - 1];
        delayedDetR = detR[n - 1];
    }

    return count;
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
    if (blockOptions.outputATMIDI > 0)
        sendHitNote (midi, i, v.numSamples, hitAmp);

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

    if (++latencyWritePos >= latencySize)
        latencyWritePos = 0;
}

// The engine runs in both sample types.
template void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<float>&, int, const BlockValues&, double&, double&);
template void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<double>&, int, const BlockValues&, double&, double&);
template void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<float>&, int, const BlockValues&);
template void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<double>&, int, const BlockValues&);
template int KOLVEXAudioProcessor::chunkDetection (const juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int, const BlockValues&,
                                                   double*, double*, double*, double*, int*);
template int KOLVEXAudioProcessor::chunkDetection (const juce::AudioBuffer<double>&, juce::MidiBuffer&, int, int, const BlockValues&,
                                                   double*, double*, double*, double*, int*);
