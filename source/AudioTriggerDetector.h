#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

#include "BlockValues.h"
#include "DisplayLevels.h"
#include "Options.h"
#include "model/Filter.h"
#include "model/Transient.h"

// The Audio trigger's detection on the audio thread: the detection signal (the
// main input or the sidechain) through the low and high cuts into the two
// transient detectors, the count-down from a hit to the sample where it takes
// effect, the latency rings that delay the input by the look-ahead the host is
// told, and the level history the window draws.
class AudioTriggerDetector
{
public:
    // The level history, one slot per display column; the window sets how many it shows.
    DisplayLevels audioHistory;
    static constexpr double hitMark = 10.0; // added to a slot in which a hit took effect

    // The look-ahead: the input reaches the effect this much later than the
    // detection, so a hit can restart the run where it starts.
    static constexpr double lookaheadMs = 5.0;
    static int lookaheadSamples (double sampleRate) { return (int) (lookaheadMs / 1000.0 * sampleRate); }
    std::atomic<double> audioHistoryPos { 0.0 };
    std::atomic<int> audioHistorySize { 1 }; // written by the window

    void resetFilters();
    void setFilters (double lowcut, double highcut, double sampleRate);
    void resetDetectors (double sampleRate);
    void forgetHit() noexcept { hitCountdown = -1; }

    // Rings of `latency` samples, cleared, and the history cleared. Their room
    // for the Audio trigger's look-ahead is taken at the first call at a sample
    // rate (prepareToPlay, message thread), so a later change on the audio
    // thread stays within it.
    void resizeRings (int latency, double sampleRate);
    int latencySize() const noexcept { return latency; }
    size_t ringLength() const noexcept { return latencyInL.size(); }
    const Filter& lowCut (int channel) const noexcept { return channel == 0 ? lowCutL : lowCutR; }
    const Filter& highCut (int channel) const noexcept { return channel == 0 ? highCutL : highCutR; }

    // One sample i: the detection, the history, and the main input as the rings
    // give it back into delayedL and delayedR. Then hitTakesEffect() tells
    // whether a hit (of hitLevel()) takes effect on it; advance() ends it.
    template <typename T>
    void detect (const juce::AudioBuffer<T>& buffer, int i, const BlockValues& v, const Options::Block& o, double& delayedL,
                 double& delayedR);
    bool hitTakesEffect() const noexcept { return hitCountdown == 0; }
    double hitLevel() const noexcept { return hitAmp; }
    // The detection signal the rings give back, in place of the output (the monitor).
    template <typename T>
    void writeMonitor (juce::AudioBuffer<T>& buffer, int i, int outputChannels) const;
    void advance() noexcept;

    // The same over n samples from `start`: the main input and the detection
    // signal as the rings give them back into inL, inR, detL and detR, and the
    // samples (from 0) where a hit takes effect into `hits`, with the level of
    // each into `levels`; returns their count.
    template <typename T>
    int detectChunk (const juce::AudioBuffer<T>& buffer, int start, int n, const BlockValues& v, const Options::Block& o,
                     double* inL, double* inR, double* detL, double* detR, int* hits, double* levels);

    static constexpr int maxChunk = 32; // the longest chunk detectChunk takes

private:
    // true on a hit; the right detector runs only when the left one stays quiet. Inline:
    // it runs on every sample of the Audio trigger mode.
    forcedinline bool testForHit (double sL, double sR, double sensitivity, const BlockValues& v)
    {
        if (! (transientL.detect (v.algo, sL, v.threshold, sensitivity)
               || transientR.detect (v.algo, sR, v.threshold, sensitivity)))
            return false;

        takeHit (sL, sR, v);
        return true;
    }

    void takeHit (double sL, double sR, const BlockValues& v); // hold-offs, count-down and level of a hit
    static double sensitivityOf (double sense) { return (1.0 - sense) * (1.0 - sense); }
    void updateAudioHistory (double sampleRate);

    Transient transientL, transientR;
    Filter highCutL, highCutR, lowCutL, lowCutR;
    int latency = 0; // the rings' length: the latency the host has been told
    int latencyWritePos = 0;
    int latencyReadPos = 0;
    std::vector<double> latencyInL, latencyInR, latencyDetL, latencyDetR;
    double delayedDetL = 0.0, delayedDetR = 0.0; // the detection signal of `latency` samples ago
    int hitCountdown = -1;
    double hitAmp = 0.0;
    int audioHistoryIndex = 0;
};
