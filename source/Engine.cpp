#include "PluginProcessor.h"
#include "ProcessorInternals.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace ProcessorInternals;

// The engine: the block, its per-sample and chunked paths, the delay lines,
// smoothing and the display.

namespace
{
constexpr int syncRateHz = 0;
constexpr double jumpThreshold = 0.001;       // a larger step of the envelope starts a crossfade
constexpr double slowestRateSeconds = 10.0;   // one cycle of "rate" at its lowest, 0.1 Hz: Rate Hz lines hold this much
constexpr double minimumBpm = 1.0;            // slower host tempos are taken as no tempo

struct AudioBlockScope
{
    AudioBlockScope()  { inAudioBlock = true; }
    ~AudioBlockScope() { inAudioBlock = false; }
};

// Beats per cycle for each "sync" choice; "Rate Hz" takes its length from "rate" instead.
constexpr std::array<double, 18> syncBeats { 1.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 1.0 / 6.0, 1.0 / 3.0,
                                             2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0, 0.375, 0.75, 1.5, 3.0, 6.0 };
constexpr double longestBeats = 16.0;   // "4/1"

// One cycle of `beats` in samples, as the lines are sized.
int cycleSamples (double beats, double sampleRate, double tempo)
{
    return (int) (beats * sampleRate * 60.0 / tempo);
}

// std::floor, exactly, without a library call for the values a cycle position takes.
forcedinline double floorOf (double v)
{
    constexpr double wholeFrom = 4503599627370496.0;   // 2^52: from here on every double is whole

    if (! (std::abs (v) < wholeFrom))
        return std::floor (v);

    const double t = (double) (juce::int64) v;
    return t > v ? t - 1.0 : (t == v ? v : t);   // a whole v stands as it is, -0 included
}

forcedinline double frac (double v)
{
    return v - floorOf (v);
}

// frac (x + step). A sum strictly between 0 and 1 is its own fraction, so a run
// of small steps waits on one add per sample instead of the whole floor.
forcedinline double stepped (double x, double step)
{
    const double sum = x + step;
    return sum > 0.0 && sum < 1.0 ? sum : frac (sum);
}

// The Sync mode's cycle position from the free-running rate position or the song position.
forcedinline double cyclePosition (int sync, double phase, double rate, double beat, double beatsPerCycle)
{
    return frac ((sync == syncRateHz ? rate : beat / beatsPerCycle) + phase);
}

// A MIDI or audio run, unless play is continuous: it stops once it has run a
// cycle, and without a run the position rests at endPos.
forcedinline void endOrRest (bool continuous, double runPos, bool& active, double& x, double endPos)
{
    if (continuous)
        return;

    if (active && runPos >= 1.0)
        active = false;

    if (! active)
        x = endPos;
}

// One step of the envelope smoother: the coefficient by the direction of the
// target from the envelope value, which then takes the smoother's new value.
forcedinline double smoothTowards (double target, double& value, double& y, double rise, double fall)
{
    const double coefficient = target > y ? rise : fall;
    value = (target - value) * coefficient + value;
    y = value;
    return y;
}

// Where the display is written during a run, and where a resting run would be.
forcedinline double runPhaseShown (bool continuous, bool active, double x, double runPos, double startPhase)
{
    return continuous || active ? x : frac (runPos + startPhase);
}
} // namespace

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockByType (buffer, midi);
}

void KOLVEXAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockByType (buffer, midi);
}

template <typename T>
void KOLVEXAudioProcessor::processBlockByType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const AudioBlockScope audioBlock;

    takeLongerDelays();

    if (detector.latencySize() != hostLatency.load())
        clearLatencyBuffers();

    BlockValues v {};
    readTransport (v);

    if (! readChannels (v, buffer.getNumChannels()))
        return;

    // Cleared before the parameters are read, so a change arriving meanwhile triggers the next read.
    if (paramChanged.exchange (false))
        onSlider();

    readBlockOptions();
    readBlockValues (v, buffer.getNumSamples());
    midiInOut.beginBlock (midi, v.numSamples, blockOptions, ypos);
    startAtSongPosition (v);
    processSamples (buffer, midi, v);
    showPlayhead = isPlaying && (v.trigger == triggerSync || midiRunActive || audioRunActive);
}

// The channels of the buses that the buffer holds; false when there is no input or no output.
bool KOLVEXAudioProcessor::readChannels (BlockValues& v, int bufferChannels) const
{
    v.inputChannels = juce::jmin (getMainBusNumInputChannels(), bufferChannels);
    v.outputChannels = juce::jmin (getTotalNumOutputChannels(), bufferChannels);
    v.sidechainChannels = juce::jlimit (0, bufferChannels - v.inputChannels, getChannelCountOfBus (true, 1));
    return v.inputChannels > 0 && v.outputChannels > 0;
}

// While playing, the song and rate positions start the block where the host's song position stands.
void KOLVEXAudioProcessor::startAtSongPosition (const BlockValues& v)
{
    if (isPlaying)
    {
        beatPos = ppqPos;
        ratePos = ppqPos * secondsPerBeat * v.rate;
    }
}

// Every sample of the block: in chunks where no note or switch can act, else one by one.
template <typename T>
void KOLVEXAudioProcessor::processSamples (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, const BlockValues& v)
{
    if (! runsInChunks())
    {
        for (int i = 0; i < v.numSamples; ++i)
            processSample (buffer, midi, i, v);
    }
    else
    {
        for (int i = 0; i < v.numSamples;)
        {
            const int n = std::min (chunkLength, v.numSamples - i);

            if (chunkCanRun (n))
            {
                processChunk (buffer, midi, i, n, v);
                i += n;
            }
            else
            {
                processSample (buffer, midi, i++, v);
            }
        }
    }
}

void KOLVEXAudioProcessor::readTransport (BlockValues& v)
{
    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return;

    if (const auto hostBpm = position->getBpm())
        updateTempo (*hostBpm);

    if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
        ppqPos = *ppq;

    if (const auto loop = position->getLoopPoints())
    {
        v.loopStart = loop->ppqStart;
        v.loopEnd = loop->ppqEnd;
    }

    v.looping = position->getIsLooping();

    const bool wasPlaying = std::exchange (isPlaying, position->getIsPlaying());

    if (isPlaying && ! wasPlaying)
        onPlay();
    else if (! isPlaying && wasPlaying)
        onStop();

    if (isPlaying)
        if (const auto time = position->getTimeInSamples())
            samplePos = *time;
}

void KOLVEXAudioProcessor::updateTempo (double hostBpm)
{
    // A tempo that is not finite, or too slow to give a cycle that fits the sample
    // counts, is no usable cycle length: keep the last valid one.
    if (! (std::isfinite (hostBpm) && hostBpm >= minimumBpm))
        return;

    const double sampleRate = getSampleRate();
    bpm = hostBpm;
    beatsPerSample = bpm / (60.0 * sampleRate);
    beatsPerSecond = bpm / 60.0;
    samplesPerBeat = (int) (sampleRate * (60.0 / bpm));
    secondsPerBeat = 60.0 / bpm;

    if (lastBpm != bpm)
    {
        // room for every cycle this tempo allows, made on the message thread
        if (longestDelay (sampleRate, bpm) > delayRoom())
        {
            delayReserve.ask (longestDelay (sampleRate, bpm));
            handOff.growDelays();
        }

        resizeDelays (sampleRate, false);
    }

    lastBpm = bpm;
}

// Longer lines made on the message thread take the place of the ones in use at
// the start of a block; a cycle they were held short of then gets its length.
void KOLVEXAudioProcessor::takeLongerDelays()
{
    if (! delayReserve.takeInto (delayL, delayR))
        return;

    handOff.growDelays();   // the old buffers are freed there

    if (std::exchange (delaysHeldShort, false))
        resizeDelays (getSampleRate(), false);
}

void KOLVEXAudioProcessor::readBlockOptions()
{
    blockOptions = options.forBlock();
}

void KOLVEXAudioProcessor::readBlockValues (BlockValues& v, int numSamples)
{
    v.mix = p.mix->load();
    v.min = p.min->load();
    v.max = p.max->load();
    v.rate = p.rate->load();
    v.phase = p.phase->load();
    v.lowcut = p.lowcut->load();
    v.highcut = p.highcut->load();
    v.threshold = p.threshold->load();
    v.sense = p.sense->load();
    v.offset = p.offset->load();
    v.trigger = (int) p.trigger->load();
    v.sync = (int) p.sync->load();
    v.algo = (int) p.algo->load();
    v.numSamples = numSamples;
    v.displayWidth = displayWidth;
    v.sampleRate = getSampleRate();

    v.endPos = v.phase == 0.0 ? 1.0 : v.phase;
    v.rateStep = v.rate / getSampleRate();
    v.range = v.max - v.min;
    v.cycleStep = v.sync == syncRateHz ? v.rateStep : beatsPerSample / syncQN;
}

template <typename T>
void KOLVEXAudioProcessor::processSample (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    if (v.looping && isPlaying && beatPos >= v.loopEnd)
    {
        beatPos = beatPos - v.loopEnd + v.loopStart;
        ratePos = beatPos * secondsPerBeat * v.rate;
    }

    // Without notes of this block or a queued switch these steps have nothing to do;
    // skipping them keeps the common sample cheap.
    if (midiInOut.hasNotes())
        processDueNotes (v);

    if (patterns.queuedPattern != 0)
        processDueSwitch();

    if (v.trigger == triggerMidi)
        midiStep (buffer, i, v);
    else if (v.trigger == triggerAudio)
        audioStep (buffer, midi, i, v);
    else
        syncStep (buffer, i, v);

    playheadX.store (xpos, std::memory_order_relaxed);
    playheadY.store (1.0 - ypos, std::memory_order_relaxed);

    beatPos += beatsPerSample;
    ratePos += v.rateStep;

    if (isPlaying)
        ++samplePos;
}

template <typename T>
void KOLVEXAudioProcessor::syncStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v)
{
    const double inL = (double) buffer.getSample (0, i);
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    xpos = syncPosition (v.sync, v.phase);
    updateEnvelope (v);
    applyDelay (buffer, i, ypos, inL, inR, v);
    updateDisplay (buffer, i, xpos, inL, inR, v);
}

template <typename T>
void KOLVEXAudioProcessor::midiStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v)
{
    const double inL = (double) buffer.getSample (0, i);
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    xpos = frac (xpos + v.cycleStep);
    midiRunPos += v.cycleStep;
    restOrEndRun (midiRunActive, v.endPos);

    updateEnvelope (v);
    applyDelay (buffer, i, ypos, inL, inR, v);
    updateDisplay (buffer, i, runDisplayPhase (midiRunActive), inL, inR, v);
}

template <typename T>
void KOLVEXAudioProcessor::audioStep (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    double delayedL, delayedR;
    detector.detect (buffer, i, v, blockOptions, delayedL, delayedR);

    xpos = frac (xpos + v.cycleStep);
    midiRunPos += v.cycleStep;
    audioRunPos += v.cycleStep;

    if (detector.hitTakesEffect())
        takeHitEffect (midi, i, v);

    restOrEndRun (audioRunActive, v.endPos);
    updateEnvelope (v);

    if (blockOptions.useMonitor)
        detector.writeMonitor (buffer, i, v.outputChannels);
    else
        applyDelay (buffer, i, ypos, delayedL, delayedR, v);

    updateDisplay (buffer, i, runDisplayPhase (audioRunActive), delayedL, delayedR, v);
    detector.advance();
}

forcedinline double KOLVEXAudioProcessor::syncPosition (int sync, double phase) const
{
    return cyclePosition (sync, phase, ratePos, beatPos, syncQN);
}

void KOLVEXAudioProcessor::restOrEndRun (bool& runActive, double endPos)
{
    endOrRest (blockOptions.alwaysPlaying, midiRunPos, runActive, xpos, endPos);
}

double KOLVEXAudioProcessor::runDisplayPhase (bool runActive) const
{
    return runPhaseShown (blockOptions.alwaysPlaying, runActive, xpos, midiRunPos, runPhase);
}

void KOLVEXAudioProcessor::updateEnvelope (const BlockValues& v)
{
    const double target = patterns.pattern->get_y_at (xpos) * v.range + v.min;
    smoothTowards (target, smoother.value, ypos, smoother.rise, smoother.fall);
}

template <typename T>
void KOLVEXAudioProcessor::updateDisplay (const juce::AudioBuffer<T>& buffer, int i, double phase,
                                          double beforeL, double beforeR, const BlockValues& v)
{
    const int column = displayColumnAt (phase, v.displayWidth);
    displayColumn = column;

    const auto c = (size_t) column;

    if (column != prevDisplayColumn)
    {
        preSamples.store (c, 0.0);
        postSamples.store (c, 0.0);
        prevDisplayColumn = column;
    }

    const double outL = (double) buffer.getSample (0, i);
    const double outR = v.outputChannels > 1 ? (double) buffer.getSample (1, i) : outL;

    preSamples.store (c, std::max (preSamples[c], std::max (std::abs (beforeL), std::abs (beforeR))));
    postSamples.store (c, std::max (postSamples[c], std::max (std::abs (outL), std::abs (outR))));
}

forcedinline int KOLVEXAudioProcessor::displayColumnAt (double phase, int width)
{
    // The width comes from the window; whatever it holds, stay inside the buffers.
    const double column = floorOf (phase * width);

    if (column >= 0.0 && column < (double) displayBufferSize)
        return (int) column;

    return column >= (double) displayBufferSize ? displayBufferSize - 1 : 0;
}

template <typename T>
void KOLVEXAudioProcessor::applyDelay (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR,
                                       const BlockValues& v)
{
    delayL.write (inL);
    delayR.write (inR);

    const double delayLeft = value * delayL.size + 1.0;
    const double delayRight = value * delayR.size + 1.0;
    const bool moving = value != prevYpos;
    double wetL = moving ? delayL.read3 (delayLeft) : delayL.readWhole (delayLeft);
    double wetR = moving ? delayR.read3 (delayRight) : delayR.readWhole (delayRight);

    if (std::abs (value - prevYpos) > jumpThreshold)
    {
        // The length is kept with the crossfade, so a mode change while it runs can't upset its weights.
        xfadeCountdown = xfadeLength = blockOptions.antiNoiseSamples;
        xfadeOldDelay = prevYpos * delayL.size + 1.0;
    }

    if (xfadeCountdown > 0)
        crossfadeFromOldTap (wetL, wetR);

    writeOutput (buffer, i, value, inL, inR, wetL, wetR, v);
    prevYpos = value;
}

void KOLVEXAudioProcessor::crossfadeFromOldTap (double& wetL, double& wetR)
{
    const int c = xfadeCountdown;
    const int n = xfadeLength;

    // The old tap's delay grows with the write position, so it stays on the slot read at the jump.
    const double oldDelay = xfadeOldDelay + n - c;
    const double oldL = delayL.read3 (oldDelay);
    const double oldR = delayR.read3 (oldDelay);

    double newWeight, oldWeight;
    crossfadeWeights (c, n, newWeight, oldWeight);

    wetL = wetL * newWeight + oldL * oldWeight;
    wetR = wetR * newWeight + oldR * oldWeight;
    xfadeCountdown = c - 1;
}

void KOLVEXAudioProcessor::crossfadeWeightsAnew (int c, int n, double& newWeight, double& oldWeight)
{
    const bool linear = blockOptions.antiNoise == (int) AntiNoiseMode::Linear;
    const auto weights = [n, linear] (int k, double& w, double& old)
    {
        if (linear)
        {
            w = (double) (n - k) / n;
            old = (double) k / n;
        }
        else
        {
            w = (std::cos (juce::MathConstants<double>::pi * k / n) + 1.0) / 2.0;
            old = 1.0 - w;
        }
    };

    // The table holds the weights of one length and kind, so a cosine is taken once per count, not per crossfade.
    if ((size_t) n >= xfadeNewWeights.capacity())
        return weights (c, newWeight, oldWeight);

    if (n != xfadeTableLength || linear != xfadeTableLinear)
    {
        xfadeNewWeights.resize ((size_t) n + 1);
        xfadeOldWeights.resize ((size_t) n + 1);

        for (int k = 1; k <= n; ++k)
            weights (k, xfadeNewWeights[(size_t) k], xfadeOldWeights[(size_t) k]);

        xfadeTableLength = n;
        xfadeTableLinear = linear;
    }

    newWeight = xfadeNewWeights[(size_t) c];
    oldWeight = xfadeOldWeights[(size_t) c];
}

// Room for the longest crossfade at this rate, taken before the audio thread fills the table.
void KOLVEXAudioProcessor::reserveCrossfadeTable (double sampleRate)
{
    const auto capacity = (size_t) Options::antiNoiseLength ((int) AntiNoiseMode::High, sampleRate) + 2;
    xfadeNewWeights.reserve (capacity);
    xfadeOldWeights.reserve (capacity);
    xfadeTableLength = 0;
}

bool KOLVEXAudioProcessor::chunkCanRun (int n) const
{
    if (patterns.queuedPattern.load() != 0)
        return false;

    // one tap position serves both lines only while they run in step, as they always do
    if (delayL.size != delayR.size || delayL.writeIndex != delayR.writeIndex)
        return false;

    return ! midiInOut.noteOnWithin (n);
}

template <typename T>
void KOLVEXAudioProcessor::processChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n,
                                         const BlockValues& v)
{
    if (v.trigger == triggerAudio)
    {
        audioChunk (buffer, midi, start, n, v);
    }
    else
    {
        // copied first: the output overwrites the input, and the display shows both
        std::array<double, chunkLength> inL, inR;
        const T* left = buffer.getReadPointer (0) + start;
        const T* right = buffer.getReadPointer (v.inputChannels > 1 ? 1 : 0) + start;

        for (int j = 0; j < n; ++j)
        {
            inL[(size_t) j] = (double) left[j];
            inR[(size_t) j] = (double) right[j];
        }

        chunkSpan (buffer, start, n, inL.data(), inR.data(), nullptr, nullptr, false, v);
    }

    midiInOut.advance (n);

    playheadX.store (xpos, std::memory_order_relaxed);
    playheadY.store (1.0 - ypos, std::memory_order_relaxed);
}

template <typename T>
void KOLVEXAudioProcessor::audioChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n,
                                       const BlockValues& v)
{
    std::array<double, chunkLength> inL, inR, detL, detR;
    std::array<int, chunkLength + 1> hits;
    std::array<double, chunkLength> levels;
    const int count = detector.detectChunk (buffer, start, n, v, blockOptions, inL.data(), inR.data(), detL.data(), detR.data(),
                                            hits.data(), levels.data());

    if (blockOptions.outputATMIDI > 0)
        for (int e = 0; e < count; ++e)
            sendHitNote (midi, start + hits[(size_t) e], v.numSamples, levels[(size_t) e]);

    hits[(size_t) count] = n;

    // a restart moves the position and clears the display: the span before it is done first
    for (int k = 0, from = 0; k <= count; from = hits[(size_t) k++])
    {
        const int to = hits[(size_t) k];

        if (to > from)
            chunkSpan (buffer, start + from, to - from, inL.data() + from, inR.data() + from, detL.data() + from,
                       detR.data() + from, k > 0, v);
    }
}

template <typename T>
void KOLVEXAudioProcessor::chunkSpan (juce::AudioBuffer<T>& buffer, int start, int n, const double* inL, const double* inR,
                                      const double* detL, const double* detR, bool restarts, const BlockValues& v)
{
    std::array<double, chunkLength> xs, phases, ys;
    chunkPositions (xs.data(), phases.data(), n, restarts, v);
    chunkTargets (xs.data(), ys.data(), n, v);

    T* outL = buffer.getWritePointer (0) + start;
    T* outR = v.outputChannels > 1 ? buffer.getWritePointer (1) + start : nullptr;

    chunkSmooth (ys.data(), n);

    // the monitor takes the delay line's place: the line stands still meanwhile
    if (v.trigger == triggerAudio && blockOptions.useMonitor)
        chunkMonitor (detL, detR, outL, outR, n);
    else
        chunkDelay (inL, inR, outL, outR, n, ys.data(), v);

    chunkDisplay (inL, inR, outL, outR, phases.data(), n, v.displayWidth);
}

void KOLVEXAudioProcessor::chunkPositions (double* __restrict xs, double* __restrict phases, int n, bool restarts,
                                           const BlockValues& v)
{
    if (v.trigger == triggerSync)
        syncPositions (xs, phases, n, v);
    else
        runPositions (xs, phases, n, restarts, v);
}

// The song and rate positions sample by sample, wrapped at the host's loop end;
// with `xs`, the Sync mode's cycle position of each sample into it.
void KOLVEXAudioProcessor::advanceTransport (double* __restrict xs, int n, const BlockValues& v)
{
    double beat = beatPos, rate = ratePos;
    const double beatStep = beatsPerSample, rateStep = v.rateStep, perCycle = syncQN, phase = v.phase;
    const double loopStart = v.loopStart, loopEnd = v.loopEnd, toSeconds = secondsPerBeat, hz = v.rate;
    const bool wraps = v.looping && isPlaying;
    const int sync = v.sync;

    for (int j = 0; j < n; ++j)
    {
        if (wraps && beat >= loopEnd)
        {
            beat = beat - loopEnd + loopStart;
            rate = beat * toSeconds * hz;
        }

        if (xs != nullptr)
            xs[j] = cyclePosition (sync, phase, rate, beat, perCycle);

        beat += beatStep;
        rate += rateStep;
    }

    beatPos = beat;
    ratePos = rate;

    if (isPlaying)
        samplePos += n;
}

void KOLVEXAudioProcessor::syncPositions (double* __restrict xs, double* __restrict phases, int n, const BlockValues& v)
{
    advanceTransport (xs, n, v);
    std::copy_n (xs, n, phases);

    if (n > 0)
        xpos = xs[n - 1];
}

// The MIDI and Audio modes: the run advances by a cycle step per sample; with
// `restarts`, a hit takes effect on the first sample, after its step.
void KOLVEXAudioProcessor::runPositions (double* __restrict xs, double* __restrict phases, int n, bool restarts,
                                         const BlockValues& v)
{
    advanceTransport (nullptr, n, v);

    const bool audio = v.trigger == triggerAudio;
    bool& runActive = audio ? audioRunActive : midiRunActive;
    const bool continuous = blockOptions.alwaysPlaying;
    const double step = v.cycleStep, endPos = v.endPos;

    double x = xpos, run = midiRunPos, audioRun = audioRunPos, startPhase = runPhase;
    bool active = runActive;

    for (int j = 0; j < n; ++j)
    {
        x = stepped (x, step);
        run += step;
        audioRun += step;   // kept only in the Audio mode

        if (restarts && j == 0)
        {
            xpos = x;
            midiRunPos = run;
            audioRunPos = audioRun;
            restartOnHit (v.phase);
            x = xpos;
            run = midiRunPos;
            audioRun = audioRunPos;
            startPhase = runPhase;
            active = runActive;
        }

        endOrRest (continuous, run, active, x, endPos);
        phases[j] = runPhaseShown (continuous, active, x, run, startPhase);
        xs[j] = x;
    }

    xpos = x;
    midiRunPos = run;
    runActive = active;

    if (audio)
        audioRunPos = audioRun;
}

void KOLVEXAudioProcessor::chunkTargets (const double* xs, double* ys, int n, const BlockValues& v)
{
    patterns.pattern->evaluateRun (xs, ys, n, runCursor);

    for (int j = 0; j < n; ++j)
        ys[j] = ys[j] * v.range + v.min;
}

// The smoother over targets in place, as updateEnvelope takes them sample by sample.
void KOLVEXAudioProcessor::chunkSmooth (double* ys, int n)
{
    double value = smoother.value, y = ypos;
    const double rise = smoother.rise, fall = smoother.fall;

    for (int j = 0; j < n; ++j)
        ys[j] = smoothTowards (ys[j], value, y, rise, fall);

    smoother.value = value;
    ypos = y;
}

// The per-sample procedure's delay step (applyDelay) over a chunk, with the
// lines' positions and the running values held in locals, and the output written
// in a pass of its own.
template <typename T>
void KOLVEXAudioProcessor::chunkDelay (const double* __restrict inL, const double* __restrict inR, T* __restrict outL,
                                       T* __restrict outR, int n, const double* __restrict ys, const BlockValues& v)
{
    // the lines have one size and write position, so one delay and one set of weights serve both
    double* __restrict bufL = delayL.buf.data();
    double* __restrict bufR = delayR.buf.data();
    const int size = delayL.size;
    int writeIndex = delayL.writeIndex;
    double lastL = delayL.last, lastR = delayR.last;

    double prev = prevYpos;
    int countdown = xfadeCountdown, length = xfadeLength;
    double oldBase = xfadeOldDelay;
    std::array<double, chunkLength> wetL, wetR;

    for (int j = 0; j < n; ++j)
    {
        const double value = ys[j];

        if (size > 0)
        {
            bufL[writeIndex] = inL[j];
            bufR[writeIndex] = inR[j];

            if (++writeIndex >= size)
                writeIndex = 0;
        }

        const double delay = value * size + 1.0;
        double wetLeft = lastL, wetRight = lastR;

        if (size > 0 && delay < size)
        {
            if (value != prev)
            {
                const auto tap = Delay::lagrangeAt (writeIndex, size, delay);
                wetLeft = lastL = Delay::weigh (bufL, size, tap);
                wetRight = lastR = Delay::weigh (bufR, size, tap);
            }
            else
            {
                const auto slot = Delay::wholeAt (writeIndex, size, delay);
                wetLeft = lastL = bufL[slot];
                wetRight = lastR = bufR[slot];
            }
        }

        if (std::abs (value - prev) > jumpThreshold)
        {
            countdown = length = blockOptions.antiNoiseSamples;
            oldBase = prev * size + 1.0;
        }

        if (countdown > 0)
        {
            const int c = countdown;
            const double oldDelay = oldBase + length - c;
            double oldL = lastL, oldR = lastR;

            if (size > 0 && oldDelay < size)
            {
                const auto tap = Delay::lagrangeAt (writeIndex, size, oldDelay);
                oldL = lastL = Delay::weigh (bufL, size, tap);
                oldR = lastR = Delay::weigh (bufR, size, tap);
            }

            double newWeight, oldWeight;
            crossfadeWeights (c, length, newWeight, oldWeight);
            wetLeft = wetLeft * newWeight + oldL * oldWeight;
            wetRight = wetRight * newWeight + oldR * oldWeight;
            countdown = c - 1;
        }

        wetL[(size_t) j] = wetLeft;
        wetR[(size_t) j] = wetRight;
        prev = value;
    }

    delayL.writeIndex = delayR.writeIndex = writeIndex;
    delayL.last = lastL;
    delayR.last = lastR;
    prevYpos = prev;
    xfadeCountdown = countdown;
    xfadeLength = length;
    xfadeOldDelay = oldBase;

    if (blockOptions.outputCV)
    {
        for (int j = 0; j < n; ++j)
            outL[j] = (T) ys[j];

        if (outR != nullptr)
            std::copy_n (outL, n, outR);

        return;
    }

    const double mix = v.mix, dry = 1.0 - v.mix;

    for (int j = 0; j < n; ++j)
        outL[j] = (T) (wetL[(size_t) j] * mix + inL[j] * dry);

    if (outR != nullptr)
        for (int j = 0; j < n; ++j)
            outR[j] = (T) (wetR[(size_t) j] * mix + inR[j] * dry);
}

template <typename T>
void KOLVEXAudioProcessor::chunkMonitor (const double* detL, const double* detR, T* outL, T* outR, int n)
{
    for (int j = 0; j < n; ++j)
    {
        outL[j] = (T) detL[j];

        if (outR != nullptr)
            outR[j] = (T) detR[j];
    }
}

// The display update of each sample, with the peaks of the current column held
// until it changes.
template <typename T>
void KOLVEXAudioProcessor::chunkDisplay (const double* beforeL, const double* beforeR, const T* outL, const T* outR,
                                         const double* phases, int n, int columns)
{
    // each sample's peaks first, in a loop the compiler can vectorise
    std::array<double, chunkLength> before, after;
    const T* shownR = outR != nullptr ? outR : outL;

    for (int j = 0; j < n; ++j)
    {
        before[(size_t) j] = std::max (std::abs (beforeL[j]), std::abs (beforeR[j]));
        after[(size_t) j] = std::max (std::abs ((double) outL[j]), std::abs ((double) shownR[j]));
    }

    int column = prevDisplayColumn;
    double pre = preSamples[(size_t) column];
    double post = postSamples[(size_t) column];
    double low = column, high = column + 1.0;   // the scaled phases of the column

    for (int j = 0; j < n; ++j)
    {
        // inside the column's bounds the column stays; the full rule serves the rest and the clamped ends
        const double scaled = phases[j] * columns;

        if (! (scaled >= low && scaled < high))
        {
            const int at = displayColumnAt (phases[j], columns);

            if (at != column)
            {
                preSamples.store ((size_t) column, pre);
                postSamples.store ((size_t) column, post);
                column = at;
                low = column;
                high = column + 1.0;
                pre = post = 0.0;
            }
        }

        pre = std::max (pre, before[(size_t) j]);
        post = std::max (post, after[(size_t) j]);
    }

    preSamples.store ((size_t) column, pre);
    postSamples.store ((size_t) column, post);
    prevDisplayColumn = displayColumn = column;
}

template <typename T>
void KOLVEXAudioProcessor::writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR,
                                        double wetL, double wetR, const BlockValues& v)
{
    if (blockOptions.outputCV)
    {
        for (int c = 0; c < v.outputChannels; ++c)
            buffer.setSample (c, i, (T) value);

        return;
    }

    // The dry part is the delay line's input, so in the Audio trigger mode it carries
    // the same lookahead as the wet part.
    const double dry = 1.0 - v.mix;
    buffer.setSample (0, i, (T) (wetL * v.mix + inL * dry));

    for (int c = 1; c < v.outputChannels; ++c)
        buffer.setSample (c, i, (T) (wetR * v.mix + inR * dry));
}

void KOLVEXAudioProcessor::onPlay()
{
    preSamples.fill (0.0);
    postSamples.fill (0.0);
    clearLatencyBuffers();
    delayL.clearSamples();
    delayR.clearSamples();

    const double phase = p.phase->load();
    midiRunActive = false;
    audioRunActive = false;
    beatPos = ppqPos;
    ratePos = ppqPos * secondsPerBeat * p.rate->load();
    midiRunPos = 0.0;
    audioRunPos = 1.0;   // the first hit always restarts
    runPhase = phase;
    detector.forgetHit();
    detector.resetDetectors (getSampleRate());

    if ((int) p.trigger->load() == triggerSync || options.alwaysPlaying)
    {
        // Start on the curve instead of gliding to it.
        const double min = p.min->load();
        xpos = syncPosition ((int) p.sync->load(), phase);
        smoother.value = patterns.pattern->get_y_at (xpos) * (p.max->load() - min) + min;
    }
}

void KOLVEXAudioProcessor::onStop()
{
    delayL.clearSamples();
    delayR.clearSamples();
    clearLatencyBuffers();

    if (showLatencyWarning)
    {
        showLatencyWarning = false;
        requestChangeMessage();
    }
}

void KOLVEXAudioProcessor::onSlider()
{
    const double sampleRate = getSampleRate();
    updateSmoothing (sampleRate);
    updateTrigger (sampleRate);
    handOverTensions();
    updateSync (sampleRate);

    detector.setFilters (p.lowcut->load(), p.highcut->load(), sampleRate);
}

void KOLVEXAudioProcessor::updateSmoothing (double sampleRate)
{
    const auto seconds = [] (double knob) { return knob * knob / 4.0; };   // 0 to 0.25 s
    const double rise = seconds (options.dualSmooth ? p.attack->load() : p.smooth->load());
    const double fall = seconds (options.dualSmooth ? p.release->load() : p.smooth->load());
    smoother.rise = 1.0 / (rise * sampleRate + 1.0);
    smoother.fall = 1.0 / (fall * sampleRate + 1.0);
}

void KOLVEXAudioProcessor::updateTrigger (double sampleRate)
{
    const int trigger = (int) p.trigger->load();

    if (trigger != lastTrigger)
    {
        reportLatency (latencyFor (trigger, sampleRate));
        clearLatencyBuffers();
        lastTrigger = trigger;
    }

    if (trigger == triggerSync)
    {
        options.alwaysPlaying = false;
        midiRunActive = false;
        audioRunActive = false;
    }
    else if (trigger == triggerMidi)
    {
        audioRunActive = false;
    }
    else
    {
        midiRunActive = false;
    }
}

void KOLVEXAudioProcessor::handOverTensions()
{
    const double tension = p.tension->load();
    const double tensionAtk = p.tensionatk->load();
    const double tensionRel = p.tensionrel->load();

    if (tension != lastTension || tensionAtk != lastTensionAtk || tensionRel != lastTensionRel)
    {
        onTensionChange();
        lastTension = tension;
        lastTensionAtk = tensionAtk;
        lastTensionRel = tensionRel;
    }
}

void KOLVEXAudioProcessor::updateSync (double sampleRate)
{
    const int sync = juce::jlimit (0, (int) syncBeats.size() - 1, (int) p.sync->load());
    syncQN = syncBeats[(size_t) sync];

    if (sync == lastSync)
        return;

    resizeDelays (sampleRate, true);

    // The rate knob shows with "Rate Hz"; the knob row hides again unless the audio knobs hold it open.
    if (sync == syncRateHz ? ! showKnobs : (showKnobs && ! showAudioKnobs))
        toggleShowKnobs();

    lastSync = sync;
}

void KOLVEXAudioProcessor::resizeDelays (double sampleRate, bool reset)
{
    const bool rateHz = (int) p.sync->load() == syncRateHz;
    const int tenSeconds = (int) (slowestRateSeconds * sampleRate);   // Rate Hz lines hold at least this
    const int length = rateHz ? (int) (sampleRate / p.rate->load()) : cycleSamples (syncQN, sampleRate, bpm);

    // On the audio thread the lines never grow past their buffers: a longer
    // cycle is held to them until the message thread has made longer ones.
    int room = std::numeric_limits<int>::max();
    delaysHeldShort = false;

    if (inAudioBlock)
    {
        room = delayRoom();

        delaysHeldShort = std::max (length, rateHz ? tenSeconds : 0) > room;

        if (delaysHeldShort)
        {
            delayReserve.ask (std::max (length, longestDelay (sampleRate, bpm)));
            handOff.growDelays();
        }

        if (room < Delay::minimumLength)
            return;   // not prepared
    }

    for (auto* delay : { &delayL, &delayR })
    {
        if (rateHz)
            delay->resize (std::min (tenSeconds, room), reset);

        delay->resize (std::min (length, room), reset);
    }
}

int KOLVEXAudioProcessor::longestDelay (double sampleRate, double tempo)
{
    const int tenSeconds = (int) (slowestRateSeconds * sampleRate);
    return tempo > 0.0 ? std::max (tenSeconds, cycleSamples (longestBeats, sampleRate, tempo)) : tenSeconds;
}

void KOLVEXAudioProcessor::setAntiNoise (int mode)
{
    options.setAntiNoise (mode, getSampleRate());
}
