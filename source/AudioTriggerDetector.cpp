/*
 * Detects audio hits for the trigger and delays both the input and the filtered detection signal
 * by the reported latency. The detection signal comes from the main input or the sidechain and
 * passes through optional high-pass and low-pass filters. It then goes through four rings whose
 * length is the latency, and into the hit test, which arms a countdown to the moment the hit
 * should fire. detect handles one sample but leaves the ring position and the countdown to
 * advance, while detectChunk handles up to maxChunk samples and moves both itself. Both paths
 * share the filters, the rings, the countdown and the display history, which is a rolling 2-second
 * row of peak levels with hits marked above hitMark. resizeRings sets the latency and clears the
 * rings and history before detection runs.
 */
#include "AudioTriggerDetector.h"

#include <tuple>
#include <utility>

namespace
{
constexpr double lowCutOff = 20.0;     // "lowcut" at its lower end: no high-pass
constexpr double highCutOff = 20000.0; // "highcut" at its upper end: no low-pass
constexpr double holdoffMs = 50.0;     // least time between two hits
} // namespace

void AudioTriggerDetector::resetFilters()
{
    for (auto* filter : { &highCutL, &highCutR, &lowCutL, &lowCutR })
        filter->reset();
}

void AudioTriggerDetector::setFilters (double lowcut, double highcut, double sampleRate)
{
    highCutL.setLowPass (highcut, sampleRate);
    highCutR.setLowPass (highcut, sampleRate);
    lowCutL.setHighPass (lowcut, sampleRate);
    lowCutR.setHighPass (lowcut, sampleRate);
}

void AudioTriggerDetector::resetDetectors (double sampleRate)
{
    transientL.reset (sampleRate);
    transientR.reset (sampleRate);
}

void AudioTriggerDetector::resizeRings (int newLatency, double sampleRate)
{
    latency = newLatency;

    // Capacity is at least the lookahead, so a later latency up to the lookahead fits the reserved
    // storage; assign then zero-fills exactly latency slots, and a latency of 0 leaves the rings
    // empty.
    const auto capacity = (size_t) std::max (latency, lookaheadSamples (sampleRate));

    for (auto* ring : { &latencyInL, &latencyInR, &latencyDetL, &latencyDetR })
    {
        ring->reserve (capacity);
        ring->assign ((size_t) latency, 0.0);
    }

    audioHistory.fill (0.0);
    latencyWritePos = 0;
}

// Holdoff comes from each detector's own rate: at 48 kHz, 50 ms is 2400 samples.
void AudioTriggerDetector::takeHit (double sL, double sR, const BlockValues& v)
{
    for (auto* t : { &transientL, &transientR })
        t->holdoff = (int) (t->sampleRate * holdoffMs / 1000.0);

    // the offset spans the lookahead either way, in single precision
    const float offsetSeconds = (float) v.offset * (float) lookaheadMs / 1000.0f;
    // The hit fires after its lookahead offset plus the latency. For example, 2 ms at 48 kHz is 96
    // samples, plus a latency of 128, giving 224. A count below 1 becomes 0, so the hit fires on
    // this sample.
    const int countdown = (int) (offsetSeconds * v.sampleRate) + latency;
    hitCountdown = countdown < 1 ? 0 : countdown;
    // The level is taken from whichever channel detected: left if it did, otherwise right.
    hitAmp = transientL.detected ? std::abs (sL) : std::abs (sR);
}

template <typename T>
void AudioTriggerDetector::detect (const juce::AudioBuffer<T>& buffer, int i, const BlockValues& v, const Options::Block& o,
                                   double& delayedL, double& delayedR)
{
    const double inL = (double) buffer.getSample (0, i);
    // A mono input feeds its one channel to both sides.
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    double sL = inL;
    double sR = inR;
    const int sidechain = v.inputChannels; // the sidechain's channels follow the main input's

    if (o.useSidechain && v.sidechainChannels > 0)
    {
        sL = (double) buffer.getSample (sidechain, i);
        sR = v.sidechainChannels > 1 ? (double) buffer.getSample (sidechain + 1, i) : sL;
    }

    // At its end value a filter is skipped and its state is left untouched; for example, a lowcut
    // of exactly 20 Hz applies no high-pass.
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

    if (latency > 0)
    {
        // The slot about to be overwritten holds the samples of exactly latency
        // samples ago, the latency the host compensates: read it before the write.
        latencyReadPos = latencyWritePos;
        const auto slot = (size_t) latencyWritePos;
        // std::exchange returns the sample stored latency samples ago and leaves the new one in
        // its place.
        delayedL = std::exchange (latencyInL[slot], inL);
        delayedR = std::exchange (latencyInR[slot], inR);
        delayedDetL = std::exchange (latencyDetL[slot], sL);
        delayedDetR = std::exchange (latencyDetR[slot], sR);
    }

    // The hit test uses the undelayed filtered signal, while the history and the monitor use the
    // delayed one.
    testForHit (sL, sR, sensitivityOf (v.sense), v);
    updateAudioHistory (v.sampleRate);
}

template <typename T>
int AudioTriggerDetector::detectChunk (const juce::AudioBuffer<T>& buffer, int start, int n, const BlockValues& v,
                                       const Options::Block& o, double* __restrict inL, double* __restrict inR,
                                       double* __restrict detL, double* __restrict detR, int* __restrict hits,
                                       double* __restrict levels)
{
    // The detection signal of each sample, filtered
    const T* mainL = buffer.getReadPointer (0) + start;
    // With a mono main input, the right pointer reads channel 0 again.
    const T* mainR = buffer.getReadPointer (v.inputChannels > 1 ? 1 : 0) + start;
    const bool sidechain = o.useSidechain && v.sidechainChannels > 0;
    const T* sideL = sidechain ? buffer.getReadPointer (v.inputChannels) + start : mainL;
    // A one-channel sidechain feeds the same channel to both sides.
    const T* sideR = sidechain ? buffer.getReadPointer (v.inputChannels + (v.sidechainChannels > 1 ? 1 : 0)) + start : mainR;
    // The scratch arrays hold maxChunk samples, so n must not exceed maxChunk.
    std::array<double, maxChunk> sL, sR;

    for (int j = 0; j < n; ++j)
    {
        inL[j] = (double) mainL[j];
        inR[j] = (double) mainR[j];
        sL[(size_t) j] = (double) sideL[j];
        sR[(size_t) j] = (double) sideR[j];
    }

    // each filter sees its samples in the same order as sample by sample
    for (auto [on, left, right] :
         { std::tuple (v.lowcut > lowCutOff, &lowCutL, &lowCutR), std::tuple (v.highcut < highCutOff, &highCutL, &highCutR) })
    {
        // Each filter runs in place, low-cut first and then high-cut, matching the order in
        // detect.
        if (on)
            for (int j = 0; j < n; ++j)
            {
                sL[(size_t) j] = left->process (sL[(size_t) j]);
                sR[(size_t) j] = right->process (sR[(size_t) j]);
            }
    }

    // The rings give back what they held latency samples ago (without rings, the signals pass undelayed)
    std::copy_n (sL.data(), n, detL);
    std::copy_n (sR.data(), n, detR);

    if (latency > 0)
    {
        double* const rings[] = { latencyInL.data(), latencyInR.data(), latencyDetL.data(), latencyDetR.data() };
        double* const signals[] = { inL, inR, detL, detR };

        // The chunk wraps around the ring at most once. With a latency of 100, write position 90
        // and n of 32, the first 10 samples swap into slots 90 to 99 and the other 22 into slots 0
        // to 21. After the swap, the signals hold the delayed samples and the rings hold the new
        // ones.
        if (latency >= n)
        {
            // no slot comes twice in the chunk: its samples swap places with the rings' in two runs
            const int first = std::min (n, latency - latencyWritePos);

            for (int r = 0; r < 4; ++r)
            {
                std::swap_ranges (signals[r], signals[r] + first, rings[r] + latencyWritePos);
                std::swap_ranges (signals[r] + first, signals[r] + n, rings[r]);
            }
        }
        else
        {
            // When the ring is shorter than the chunk, a slot comes back within the chunk.
            // Swapping one sample at a time lets a sample written at j come out again at j +
            // latency.
            for (int j = 0, at = latencyWritePos; j < n; ++j)
            {
                for (int r = 0; r < 4; ++r)
                    std::swap (signals[r][j], rings[r][at]);

                if (++at == latency)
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

    const int historySize = juce::jlimit (1, DisplayLevels::maxColumns, audioHistorySize.load());
    // A full pass over the history takes 2 s: with 400 columns at 48 kHz the step is about 0.0042,
    // so each column spans 240 samples.
    const double historyStep = historySize / (2.0 * v.sampleRate);
    double historyPos = audioHistoryPos.load();
    int slot = audioHistoryIndex;
    double level = audioHistory[(size_t) slot]; // the slot's level, stored when the slot changes

    for (int j = 0; j < n; ++j)
    {
        // A new hit replaces the local countdown and level with the values testForHit has just
        // stored.
        if (testForHit (sL[(size_t) j], sR[(size_t) j], sensitivity, v))
        {
            countdown = hitCountdown;
            lastHitLevel = hitAmp;
        }

        historyPos += historyStep;

        if (historyPos >= historySize)
            historyPos = std::fmod (historyPos, (double) historySize);

        // The peak of a column is written only when the column is left, and once more after the
        // loop, so the shared array is not written on every sample.
        if ((int) historyPos != slot)
        {
            audioHistory.store ((size_t) slot, level);
            slot = (int) historyPos;
            level = 0.0;
        }

        double shown = std::max (std::abs (detL[j]), std::abs (detR[j]));

        // Adding hitMark flags the column as a hit, and once a column has reached hitMark, each
        // later sample in it stays above the mark.
        if (countdown == 0 || level >= hitMark)
            shown = std::max (lastHitLevel + hitMark, shown + hitMark);

        level = std::max (level, shown);

        // Each hit is reported with its sample offset in the chunk and its level.
        if (countdown == 0)
        {
            levels[count] = lastHitLevel;
            hits[count++] = j;
        }

        // The countdown stops at -1 when no hit is pending, so 0 fires only once per hit.
        if (countdown >= 0)
            --countdown;
    }

    hitCountdown = countdown;

    audioHistory.store ((size_t) slot, level);
    audioHistoryIndex = slot;
    audioHistoryPos = historyPos;

    if (latency > 0)
    {
        // The read position is the slot of the chunk's last sample, as detect would leave it.
        latencyReadPos = (latencyWritePos + n - 1) % latency;
        latencyWritePos = (latencyWritePos + n) % latency;
    }

    if (n > 0)
    {
        // The monitor output and the history use the delayed detection values of the last sample.
        delayedDetL = detL[n - 1];
        delayedDetR = detR[n - 1];
    }

    return count;
}

void AudioTriggerDetector::updateAudioHistory (double sampleRate)
{
    // the display writes its width; it never exceeds the buffer
    const int size = juce::jlimit (1, DisplayLevels::maxColumns, audioHistorySize.load());
    // This is the same 2-second pass as in detectChunk, but it writes the shared array on every
    // sample.
    double pos = audioHistoryPos.load() + size / (2.0 * sampleRate);

    if (pos >= size)
        pos = std::fmod (pos, (double) size);

    const auto slot = (size_t) pos;

    // A column that is newly entered starts from zero, so its peak covers only this pass.
    if ((int) slot != audioHistoryIndex)
        audioHistory.store (slot, 0.0);

    audioHistoryIndex = (int) slot;

    double level = std::max (std::abs (delayedDetL), std::abs (delayedDetR));

    if (hitCountdown == 0 || audioHistory[slot] >= hitMark)
        level = std::max (hitAmp + hitMark, level + hitMark);

    audioHistory.store (slot, std::max (audioHistory[slot], level));
    audioHistoryPos = pos;
}

template <typename T>
void AudioTriggerDetector::writeMonitor (juce::AudioBuffer<T>& buffer, int i, int outputChannels) const
{
    buffer.setSample (0, i, (T) delayedDetL);

    for (int ch = 1; ch < outputChannels; ++ch)
        buffer.setSample (ch, i, (T) delayedDetR);
}

// Completes a sample after detect, moving the countdown and the ring's write slot on by one.
void AudioTriggerDetector::advance() noexcept
{
    if (hitCountdown >= 0)
        --hitCountdown;

    // With a latency of 0 the write position stays at 0.
    if (++latencyWritePos >= latency)
        latencyWritePos = 0;
}

// The engine runs in both sample types.
template void AudioTriggerDetector::detect (const juce::AudioBuffer<float>&, int, const BlockValues&, const Options::Block&,
                                            double&, double&);
template void AudioTriggerDetector::detect (const juce::AudioBuffer<double>&, int, const BlockValues&, const Options::Block&,
                                            double&, double&);
template void AudioTriggerDetector::writeMonitor (juce::AudioBuffer<float>&, int, int) const;
template void AudioTriggerDetector::writeMonitor (juce::AudioBuffer<double>&, int, int) const;
template int AudioTriggerDetector::detectChunk (const juce::AudioBuffer<float>&, int, int, const BlockValues&,
                                                const Options::Block&, double*, double*, double*, double*, int*, double*);
template int AudioTriggerDetector::detectChunk (const juce::AudioBuffer<double>&, int, int, const BlockValues&,
                                                const Options::Block&, double*, double*, double*, double*, int*, double*);
