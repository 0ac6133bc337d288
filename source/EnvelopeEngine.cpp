#include "EnvelopeEngine.h"
#include "Parameters.h"
#include "ProcessorInternals.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace ProcessorInternals;

// The envelope engine: the transport, the per-sample and chunked paths, the
// delay lines, smoothing and the display.

namespace
{
constexpr double jumpThreshold = 0.001;     // a larger step of the envelope starts a crossfade
constexpr double slowestRateSeconds = 10.0; // one cycle of "rate" at its lowest, 0.1 Hz: Rate Hz lines hold this much
constexpr double minimumBpm = 1.0;          // slower host tempos are taken as no tempo

// Beats per cycle for each "sync" choice; "Rate Hz" takes its length from "rate" instead.
constexpr std::array<double, 18> syncBeats { 1.0,       0.25,      0.5,       1.0,       2.0,   4.0,  8.0, 16.0, 1.0 / 6.0,
                                             1.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0, 0.375, 0.75, 1.5, 3.0,  6.0 };
constexpr double longestBeats = 16.0; // "4/1"

// One cycle of `beats` in samples, as the lines are sized.
int cycleSamples (double beats, double sampleRate, double tempo)
{
    return (int) (beats * sampleRate * 60.0 / tempo);
}

// std::floor, exactly, without a library call for the values a cycle position takes.
forcedinline double floorOf (double v)
{
    constexpr double wholeFrom = 4503599627370496.0; // 2^52: from here on every double is whole

    if (! (std::abs (v) < wholeFrom))
        return std::floor (v);

    const double t = (double) (juce::int64) v;
    return t > v ? t - 1.0 : (t == v ? v : t); // a whole v stands as it is, -0 included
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
    return frac ((sync == Choice::syncRateHz ? rate : beat / beatsPerCycle) + phase);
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

EnvelopeEngine::EnvelopeEngine (const ParameterValues& parameters, Options& o, PatternBank& bank, AudioTriggerDetector& d,
                                MidiInOut& m, Host& h)
    : p (parameters),
      options (o),
      patterns (bank),
      detector (d),
      midiInOut (m),
      host (h)
{
}

// While playing, the song and rate positions start the block where the host's song position stands.
void EnvelopeEngine::startAtSongPosition (const BlockValues& v)
{
    if (s.isPlaying)
    {
        s.beatPos = s.ppqPos;
        s.ratePos = s.ppqPos * s.secondsPerBeat * v.rate;
    }
}

// Every sample of the block: in chunks where no note or switch can act, else one by one.
template <typename T>
void EnvelopeEngine::processSamples (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, const BlockValues& v,
                                     const Options::Block& o, bool inChunks)
{
    blockOptions = o;

    if (! inChunks)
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

EnvelopeEngine::TransportChange EnvelopeEngine::readTransport (juce::AudioPlayHead* head, double sampleRate, BlockValues& v)
{
    if (head == nullptr)
        return TransportChange::none;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return TransportChange::none;

    if (const auto hostBpm = position->getBpm())
        updateTempo (*hostBpm, sampleRate);

    if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
        s.ppqPos = *ppq;

    if (const auto loop = position->getLoopPoints())
    {
        v.loopStart = loop->ppqStart;
        v.loopEnd = loop->ppqEnd;
    }

    v.looping = position->getIsLooping();

    const bool wasPlaying = std::exchange (s.isPlaying, position->getIsPlaying());
    auto change = TransportChange::none;

    if (s.isPlaying && ! wasPlaying)
    {
        onPlay (sampleRate);
        change = TransportChange::started;
    }
    else if (! s.isPlaying && wasPlaying)
    {
        onStop();
        change = TransportChange::stopped;
    }

    if (s.isPlaying)
        if (const auto time = position->getTimeInSamples())
            s.samplePos = *time;

    return change;
}

void EnvelopeEngine::updateTempo (double hostBpm, double sampleRate)
{
    // A tempo that is not finite, or too slow to give a cycle that fits the sample
    // counts, is no usable cycle length: keep the last valid one.
    if (! (std::isfinite (hostBpm) && hostBpm >= minimumBpm))
        return;

    s.bpm = hostBpm;
    s.beatsPerSample = s.bpm / (60.0 * sampleRate);
    s.beatsPerSecond = s.bpm / 60.0;
    s.samplesPerBeat = (int) (sampleRate * (60.0 / s.bpm));
    s.secondsPerBeat = 60.0 / s.bpm;

    if (s.lastBpm != s.bpm)
    {
        // room for every cycle this tempo allows, made on the message thread
        if (longestDelay (sampleRate, s.bpm) > delayRoom())
        {
            delayReserve.ask (longestDelay (sampleRate, s.bpm));
            host.growLines();
        }

        resizeDelays (sampleRate, false);
    }

    s.lastBpm = s.bpm;
}

// Longer lines made on the message thread take the place of the ones in use at
// the start of a block; a cycle they were held short of then gets its length.
void EnvelopeEngine::takeLongerLines (double sampleRate)
{
    if (! delayReserve.takeInto (s.delayL, s.delayR))
        return;

    host.growLines(); // the old buffers are freed there

    if (std::exchange (s.delaysHeldShort, false))
        resizeDelays (sampleRate, false);
}

double EnvelopeEngine::cycleStep (const BlockValues& v) const
{
    return v.sync == Choice::syncRateHz ? v.rateStep : s.beatsPerSample / s.syncQN;
}

template <typename T>
void EnvelopeEngine::processSample (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    if (v.looping && s.isPlaying && s.beatPos >= v.loopEnd)
    {
        s.beatPos = s.beatPos - v.loopEnd + v.loopStart;
        s.ratePos = s.beatPos * s.secondsPerBeat * v.rate;
    }

    // Without notes of this block or a queued switch these steps have nothing to do;
    // skipping them keeps the common sample cheap.
    if (midiInOut.hasNotes())
        host.processDueNotes (v);

    if (patterns.queuedPattern != 0)
        host.processDueSwitch();

    if (v.trigger == Choice::triggerMidi)
        midiStep (buffer, i, v);
    else if (v.trigger == Choice::triggerAudio)
        audioStep (buffer, midi, i, v);
    else
        syncStep (buffer, i, v);

    playheadX.store (s.xpos, std::memory_order_relaxed);
    playheadY.store (1.0 - s.ypos, std::memory_order_relaxed);

    s.beatPos += s.beatsPerSample;
    s.ratePos += v.rateStep;

    if (s.isPlaying)
        ++s.samplePos;
}

template <typename T>
void EnvelopeEngine::syncStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v)
{
    const double inL = (double) buffer.getSample (0, i);
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    s.xpos = syncPosition (v.sync, v.phase);
    updateEnvelope (v);
    applyDelay (buffer, i, s.ypos, inL, inR, v);
    updateDisplay (buffer, i, s.xpos, inL, inR, v);
}

template <typename T>
void EnvelopeEngine::midiStep (juce::AudioBuffer<T>& buffer, int i, const BlockValues& v)
{
    const double inL = (double) buffer.getSample (0, i);
    const double inR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : inL;

    s.xpos = frac (s.xpos + v.cycleStep);
    s.midiRunPos += v.cycleStep;
    restOrEndRun (s.midiRunActive, v.endPos);

    updateEnvelope (v);
    applyDelay (buffer, i, s.ypos, inL, inR, v);
    updateDisplay (buffer, i, runDisplayPhase (s.midiRunActive), inL, inR, v);
}

template <typename T>
void EnvelopeEngine::audioStep (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    double delayedL, delayedR;
    detector.detect (buffer, i, v, blockOptions, delayedL, delayedR);

    s.xpos = frac (s.xpos + v.cycleStep);
    s.midiRunPos += v.cycleStep;
    s.audioRunPos += v.cycleStep;

    if (detector.hitTakesEffect())
        takeHitEffect (midi, i, v);

    restOrEndRun (s.audioRunActive, v.endPos);
    updateEnvelope (v);

    if (blockOptions.useMonitor)
        detector.writeMonitor (buffer, i, v.outputChannels);
    else
        applyDelay (buffer, i, s.ypos, delayedL, delayedR, v);

    updateDisplay (buffer, i, runDisplayPhase (s.audioRunActive), delayedL, delayedR, v);
    detector.advance();
}

forcedinline double EnvelopeEngine::syncPosition (int sync, double phase) const
{
    return cyclePosition (sync, phase, s.ratePos, s.beatPos, s.syncQN);
}

void EnvelopeEngine::restOrEndRun (bool& runActive, double endPos)
{
    endOrRest (blockOptions.alwaysPlaying, s.midiRunPos, runActive, s.xpos, endPos);
}

double EnvelopeEngine::runDisplayPhase (bool runActive) const
{
    return runPhaseShown (blockOptions.alwaysPlaying, runActive, s.xpos, s.midiRunPos, s.runPhase);
}

void EnvelopeEngine::updateEnvelope (const BlockValues& v)
{
    const double target = patterns.pattern->get_y_at (s.xpos) * v.range + v.min;
    smoothTowards (target, s.smoother.value, s.ypos, s.smoother.rise, s.smoother.fall);
}

template <typename T>
void EnvelopeEngine::updateDisplay (const juce::AudioBuffer<T>& buffer, int i, double phase, double beforeL, double beforeR,
                                    const BlockValues& v)
{
    const int column = displayColumnAt (phase, v.displayWidth);
    s.displayColumn = column;

    const auto c = (size_t) column;

    if (column != s.prevDisplayColumn)
    {
        preSamples.store (c, 0.0);
        postSamples.store (c, 0.0);
        s.prevDisplayColumn = column;
    }

    const double outL = (double) buffer.getSample (0, i);
    const double outR = v.outputChannels > 1 ? (double) buffer.getSample (1, i) : outL;

    preSamples.store (c, std::max (preSamples[c], std::max (std::abs (beforeL), std::abs (beforeR))));
    postSamples.store (c, std::max (postSamples[c], std::max (std::abs (outL), std::abs (outR))));
}

forcedinline int EnvelopeEngine::displayColumnAt (double phase, int width)
{
    // The width comes from the window; whatever it holds, stay inside the buffers.
    const double column = floorOf (phase * width);

    if (column >= 0.0 && column < (double) displayBufferSize)
        return (int) column;

    return column >= (double) displayBufferSize ? displayBufferSize - 1 : 0;
}

template <typename T>
void EnvelopeEngine::applyDelay (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR, const BlockValues& v)
{
    s.delayL.write (inL);
    s.delayR.write (inR);

    const double delayLeft = value * s.delayL.size + 1.0;
    const double delayRight = value * s.delayR.size + 1.0;
    const bool moving = value != s.prevYpos;
    double wetL = moving ? s.delayL.read3 (delayLeft) : s.delayL.readWhole (delayLeft);
    double wetR = moving ? s.delayR.read3 (delayRight) : s.delayR.readWhole (delayRight);

    if (std::abs (value - s.prevYpos) > jumpThreshold)
    {
        // The length is kept with the crossfade, so a mode change while it runs can't upset its weights.
        s.xfadeCountdown = s.xfadeLength = blockOptions.antiNoiseSamples;
        s.xfadeOldDelay = s.prevYpos * s.delayL.size + 1.0;
    }

    if (s.xfadeCountdown > 0)
        crossfadeFromOldTap (wetL, wetR);

    writeOutput (buffer, i, value, inL, inR, wetL, wetR, v);
    s.prevYpos = value;
}

void EnvelopeEngine::crossfadeFromOldTap (double& wetL, double& wetR)
{
    const int c = s.xfadeCountdown;
    const int n = s.xfadeLength;

    // The old tap's delay grows with the write position, so it stays on the slot read at the jump.
    const double oldDelay = s.xfadeOldDelay + n - c;
    const double oldL = s.delayL.read3 (oldDelay);
    const double oldR = s.delayR.read3 (oldDelay);

    double newWeight, oldWeight;
    crossfadeWeights (c, n, newWeight, oldWeight);

    wetL = wetL * newWeight + oldL * oldWeight;
    wetR = wetR * newWeight + oldR * oldWeight;
    s.xfadeCountdown = c - 1;
}

void EnvelopeEngine::crossfadeWeightsAnew (int c, int n, double& newWeight, double& oldWeight)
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
void EnvelopeEngine::reserveCrossfadeTable (double sampleRate)
{
    const auto capacity = (size_t) Options::antiNoiseLength ((int) AntiNoiseMode::High, sampleRate) + 2;
    xfadeNewWeights.reserve (capacity);
    xfadeOldWeights.reserve (capacity);
    xfadeTableLength = 0;
}

bool EnvelopeEngine::chunkCanRun (int n) const
{
    if (patterns.queuedPattern.load() != 0)
        return false;

    // one tap position serves both lines only while they run in step, as they always do
    if (s.delayL.size != s.delayR.size || s.delayL.writeIndex != s.delayR.writeIndex)
        return false;

    return ! midiInOut.noteOnWithin (n);
}

template <typename T>
void EnvelopeEngine::processChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n, const BlockValues& v)
{
    if (v.trigger == Choice::triggerAudio)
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

    playheadX.store (s.xpos, std::memory_order_relaxed);
    playheadY.store (1.0 - s.ypos, std::memory_order_relaxed);
}

template <typename T>
void EnvelopeEngine::audioChunk (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi, int start, int n, const BlockValues& v)
{
    std::array<double, chunkLength> inL, inR, detL, detR;
    std::array<int, chunkLength + 1> hits;
    std::array<double, chunkLength> levels;
    const int count = detector.detectChunk (buffer, start, n, v, blockOptions, inL.data(), inR.data(), detL.data(), detR.data(),
                                            hits.data(), levels.data());

    if (blockOptions.outputATMIDI > 0)
        for (int e = 0; e < count; ++e)
            host.sendHitNote (midi, start + hits[(size_t) e], v.numSamples, levels[(size_t) e]);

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
void EnvelopeEngine::chunkSpan (juce::AudioBuffer<T>& buffer, int start, int n, const double* inL, const double* inR,
                                const double* detL, const double* detR, bool restarts, const BlockValues& v)
{
    std::array<double, chunkLength> xs, phases, ys;
    chunkPositions (xs.data(), phases.data(), n, restarts, v);
    chunkTargets (xs.data(), ys.data(), n, v);

    T* outL = buffer.getWritePointer (0) + start;
    T* outR = v.outputChannels > 1 ? buffer.getWritePointer (1) + start : nullptr;

    chunkSmooth (ys.data(), n);

    // the monitor takes the delay line's place: the line stands still meanwhile
    if (v.trigger == Choice::triggerAudio && blockOptions.useMonitor)
        chunkMonitor (detL, detR, outL, outR, n);
    else
        chunkDelay (inL, inR, outL, outR, n, ys.data(), v);

    chunkDisplay (inL, inR, outL, outR, phases.data(), n, v.displayWidth);
}

void EnvelopeEngine::chunkPositions (double* __restrict xs, double* __restrict phases, int n, bool restarts, const BlockValues& v)
{
    if (v.trigger == Choice::triggerSync)
        syncPositions (xs, phases, n, v);
    else
        runPositions (xs, phases, n, restarts, v);
}

// The song and rate positions sample by sample, wrapped at the host's loop end;
// with `xs`, the Sync mode's cycle position of each sample into it.
void EnvelopeEngine::advanceTransport (double* __restrict xs, int n, const BlockValues& v)
{
    double beat = s.beatPos, rate = s.ratePos;
    const double beatStep = s.beatsPerSample, rateStep = v.rateStep, perCycle = s.syncQN, phase = v.phase;
    const double loopStart = v.loopStart, loopEnd = v.loopEnd, toSeconds = s.secondsPerBeat, hz = v.rate;
    const bool wraps = v.looping && s.isPlaying;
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

    s.beatPos = beat;
    s.ratePos = rate;

    if (s.isPlaying)
        s.samplePos += n;
}

void EnvelopeEngine::syncPositions (double* __restrict xs, double* __restrict phases, int n, const BlockValues& v)
{
    advanceTransport (xs, n, v);
    std::copy_n (xs, n, phases);

    if (n > 0)
        s.xpos = xs[n - 1];
}

// The MIDI and Audio modes: the run advances by a cycle step per sample; with
// `restarts`, a hit takes effect on the first sample, after its step.
void EnvelopeEngine::runPositions (double* __restrict xs, double* __restrict phases, int n, bool restarts, const BlockValues& v)
{
    advanceTransport (nullptr, n, v);

    const bool audio = v.trigger == Choice::triggerAudio;
    bool& runActive = audio ? s.audioRunActive : s.midiRunActive;
    const bool continuous = blockOptions.alwaysPlaying;
    const double step = v.cycleStep, endPos = v.endPos;

    double x = s.xpos, run = s.midiRunPos, audioRun = s.audioRunPos, startPhase = s.runPhase;
    bool active = runActive;

    for (int j = 0; j < n; ++j)
    {
        x = stepped (x, step);
        run += step;
        audioRun += step; // kept only in the Audio mode

        if (restarts && j == 0)
        {
            s.xpos = x;
            s.midiRunPos = run;
            s.audioRunPos = audioRun;
            restartOnHit (v.phase);
            x = s.xpos;
            run = s.midiRunPos;
            audioRun = s.audioRunPos;
            startPhase = s.runPhase;
            active = runActive;
        }

        endOrRest (continuous, run, active, x, endPos);
        phases[j] = runPhaseShown (continuous, active, x, run, startPhase);
        xs[j] = x;
    }

    s.xpos = x;
    s.midiRunPos = run;
    runActive = active;

    if (audio)
        s.audioRunPos = audioRun;
}

void EnvelopeEngine::chunkTargets (const double* xs, double* ys, int n, const BlockValues& v)
{
    patterns.pattern->evaluateRun (xs, ys, n, runCursor);

    for (int j = 0; j < n; ++j)
        ys[j] = ys[j] * v.range + v.min;
}

// The smoother over targets in place, as updateEnvelope takes them sample by sample.
void EnvelopeEngine::chunkSmooth (double* ys, int n)
{
    double value = s.smoother.value, y = s.ypos;
    const double rise = s.smoother.rise, fall = s.smoother.fall;

    for (int j = 0; j < n; ++j)
        ys[j] = smoothTowards (ys[j], value, y, rise, fall);

    s.smoother.value = value;
    s.ypos = y;
}

// The per-sample procedure's delay step (applyDelay) over a chunk, with the
// lines' positions and the running values held in locals, and the output written
// in a pass of its own.
template <typename T>
void EnvelopeEngine::chunkDelay (const double* __restrict inL, const double* __restrict inR, T* __restrict outL,
                                 T* __restrict outR, int n, const double* __restrict ys, const BlockValues& v)
{
    // the lines have one size and write position, so one delay and one set of weights serve both
    double* __restrict bufL = s.delayL.buf.data();
    double* __restrict bufR = s.delayR.buf.data();
    const int size = s.delayL.size;
    int writeIndex = s.delayL.writeIndex;
    double lastL = s.delayL.last, lastR = s.delayR.last;

    double prev = s.prevYpos;
    int countdown = s.xfadeCountdown, length = s.xfadeLength;
    double oldBase = s.xfadeOldDelay;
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

    s.delayL.writeIndex = s.delayR.writeIndex = writeIndex;
    s.delayL.last = lastL;
    s.delayR.last = lastR;
    s.prevYpos = prev;
    s.xfadeCountdown = countdown;
    s.xfadeLength = length;
    s.xfadeOldDelay = oldBase;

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
void EnvelopeEngine::chunkMonitor (const double* detL, const double* detR, T* outL, T* outR, int n)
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
void EnvelopeEngine::chunkDisplay (const double* beforeL, const double* beforeR, const T* outL, const T* outR,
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

    int column = s.prevDisplayColumn;
    double pre = preSamples[(size_t) column];
    double post = postSamples[(size_t) column];
    double low = column, high = column + 1.0; // the scaled phases of the column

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
    s.prevDisplayColumn = s.displayColumn = column;
}

template <typename T>
void EnvelopeEngine::writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR, double wetL,
                                  double wetR, const BlockValues& v)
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

void EnvelopeEngine::onPlay (double sampleRate)
{
    preSamples.fill (0.0);
    postSamples.fill (0.0);
    s.delayL.clearSamples();
    s.delayR.clearSamples();

    const double phase = p.phase->load();
    s.midiRunActive = false;
    s.audioRunActive = false;
    s.beatPos = s.ppqPos;
    s.ratePos = s.ppqPos * s.secondsPerBeat * p.rate->load();
    s.midiRunPos = 0.0;
    s.audioRunPos = 1.0; // the first hit always restarts
    s.runPhase = phase;
    detector.forgetHit();
    detector.resetDetectors (sampleRate);

    if ((int) p.trigger->load() == Choice::triggerSync || options.alwaysPlaying)
    {
        // Start on the curve instead of gliding to it.
        const double min = p.min->load();
        s.xpos = syncPosition ((int) p.sync->load(), phase);
        s.smoother.value = patterns.pattern->get_y_at (s.xpos) * (p.max->load() - min) + min;
    }
}

void EnvelopeEngine::onStop()
{
    s.delayL.clearSamples();
    s.delayR.clearSamples();
}

void EnvelopeEngine::updatePlayheadShown (const BlockValues& v)
{
    showPlayhead = s.isPlaying && (v.trigger == Choice::triggerSync || s.midiRunActive || s.audioRunActive);
}

void EnvelopeEngine::updateSmoothing (double sampleRate)
{
    const auto seconds = [] (double knob) { return knob * knob / 4.0; }; // 0 to 0.25 s
    const double rise = seconds (options.dualSmooth ? p.attack->load() : p.smooth->load());
    const double fall = seconds (options.dualSmooth ? p.release->load() : p.smooth->load());
    s.smoother.rise = 1.0 / (rise * sampleRate + 1.0);
    s.smoother.fall = 1.0 / (fall * sampleRate + 1.0);
}

void EnvelopeEngine::stopRunsFor (int trigger)
{
    if (trigger == Choice::triggerSync)
    {
        s.midiRunActive = false;
        s.audioRunActive = false;
    }
    else if (trigger == Choice::triggerMidi)
    {
        s.audioRunActive = false;
    }
    else
    {
        s.midiRunActive = false;
    }
}

int EnvelopeEngine::updateSync (double sampleRate)
{
    const int sync = juce::jlimit (0, (int) syncBeats.size() - 1, (int) p.sync->load());
    s.syncQN = syncBeats[(size_t) sync];

    if (sync == s.lastSync)
        return -1;

    resizeDelays (sampleRate, true);
    s.lastSync = sync;
    return sync;
}
void EnvelopeEngine::resizeDelays (double sampleRate, bool reset)
{
    const bool rateHz = (int) p.sync->load() == Choice::syncRateHz;
    const int tenSeconds = (int) (slowestRateSeconds * sampleRate); // Rate Hz lines hold at least this
    const int length = rateHz ? (int) (sampleRate / p.rate->load()) : cycleSamples (s.syncQN, sampleRate, s.bpm);

    // On the audio thread the lines never grow past their buffers: a longer
    // cycle is held to them until the message thread has made longer ones.
    int room = std::numeric_limits<int>::max();
    s.delaysHeldShort = false;

    if (inAudioBlock)
    {
        room = delayRoom();

        s.delaysHeldShort = std::max (length, rateHz ? tenSeconds : 0) > room;

        if (s.delaysHeldShort)
        {
            delayReserve.ask (std::max (length, longestDelay (sampleRate, s.bpm)));
            host.growLines();
        }

        if (room < Delay::minimumLength)
            return; // not prepared
    }

    for (auto* delay : { &s.delayL, &s.delayR })
    {
        if (rateHz)
            delay->resize (std::min (tenSeconds, room), reset);

        delay->resize (std::min (length, room), reset);
    }
}

int EnvelopeEngine::longestDelay (double sampleRate, double tempo)
{
    const int tenSeconds = (int) (slowestRateSeconds * sampleRate);
    return tempo > 0.0 ? std::max (tenSeconds, cycleSamples (longestBeats, sampleRate, tempo)) : tenSeconds;
}

void EnvelopeEngine::prepare (double sampleRate)
{
    // room for the longest cycle at the tempo last seen: the audio thread never grows the lines
    delayReserve.clear();
    s.delayL.reserve (longestDelay (sampleRate, s.lastBpm));
    s.delayR.reserve (longestDelay (sampleRate, s.lastBpm));
    resizeDelays (sampleRate, true);
    reserveCrossfadeTable (sampleRate);
}

juce::int64 EnvelopeEngine::samplesToNextSwitch() const
{
    return samplesToNextSwitch (s.isPlaying, s.samplePos, s.samplesPerBeat, (int) p.patsync->load());
}

juce::int64 EnvelopeEngine::samplesToNextSwitch (bool playing, juce::int64 samplePos, int samplesPerBeat, int patsync)
{
    if (! playing)
        return 0;

    const juce::int64 beat = samplesPerBeat;
    juce::int64 grid;

    switch (patsync)
    {
        case Choice::patSyncQuarterBeat: grid = beat / 4; break;
        case Choice::patSyncHalfBeat: grid = beat / 2; break;
        case Choice::patSyncBeat: grid = beat; break;
        case Choice::patSyncTwoBeats: grid = beat * 2; break;
        case Choice::patSyncFourBeats: grid = beat * 4; break;
        default: return 0; // "Off"
    }

    if (grid <= 0)
        return 0;

    return (grid - samplePos % grid) % grid;
}

void EnvelopeEngine::takeHitEffect (juce::MidiBuffer& midi, int i, const BlockValues& v)
{
    if (blockOptions.outputATMIDI > 0)
        host.sendHitNote (midi, i, v.numSamples, detector.hitLevel());

    restartOnHit (v.phase);
}

void EnvelopeEngine::restartOnHit (double phase)
{
    const auto& o = blockOptions;

    if (! o.alwaysPlaying && o.ignoreHitsWhilePlaying && s.audioRunPos <= 0.98)
        return; // the run plays on

    restartRun (phase);
    s.audioRunActive = ! o.alwaysPlaying;
    s.audioRunPos = 0.0;
}

void EnvelopeEngine::restartRun (double phase)
{
    preSamples.fill (0.0);
    postSamples.fill (0.0);
    s.runPhase = phase;
    s.midiRunPos = 0.0;
    s.xpos = phase;
}

void EnvelopeEngine::startMidiTrigger()
{
    restartRun ((double) p.phase->load());
    s.midiRunActive = ! blockOptions.alwaysPlaying;
}

template void EnvelopeEngine::processSamples (juce::AudioBuffer<float>&, juce::MidiBuffer&, const BlockValues&,
                                              const Options::Block&, bool);
template void EnvelopeEngine::processSamples (juce::AudioBuffer<double>&, juce::MidiBuffer&, const BlockValues&,
                                              const Options::Block&, bool);
