#include "PluginProcessor.h"

#include "model/NumberText.h"
#include "model/Presets.h"

#include <cmath>
#include <ctime>
#include <string_view>
#include <utility>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    const auto linear = [] (float lo, float hi) { return NormalisableRange<float> (lo, hi); };

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "pattern", 0 }, "Pattern", 1, 12, 1));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "mix", 0 }, "Mix", linear (0.0f, 1.0f), 1.0f));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "patsync", 0 }, "Pattern Sync",
                                                        StringArray { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "trigger", 0 }, "Trigger", StringArray { "Sync", "MIDI", "Audio" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "sync", 0 }, "Sync",
                                                        StringArray { "Rate Hz", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "1/16t",
                                                                      "1/8t", "1/4t", "1/2t", "1/1t", "1/16.", "1/8.", "1/4.", "1/2.", "1/1." },
                                                        5));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "rate", 0 }, "Rate Hz", NormalisableRange<float> (0.1f, 5000.0f, 0.01f, 0.2f), 1.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "phase", 0 }, "Phase", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "min", 0 }, "Min", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "max", 0 }, "Max", linear (0.0f, 1.0f), 1.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "smooth", 0 }, "Smooth", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "attack", 0 }, "Attack", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "release", 0 }, "Release", linear (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tension", 0 }, "Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionatk", 0 }, "Attack Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionrel", 0 }, "Release Tension", linear (-1.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "snap", 0 }, "Snap", false));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "grid", 0 }, "Grid", 0, 8, 2));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "anoise", 0 }, "Anti-Noise", StringArray { "Off", "Low", "Medium", "High" }, 2));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "seqstep", 0 }, "Sequencer Step", 0, 8, 2));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "algo", 0 }, "Audio Algorithm", StringArray { "Simple", "Drums" }, 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "threshold", 0 }, "Audio Threshold", linear (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "sense", 0 }, "Audio Sensitivity", linear (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "lowcut", 0 }, "Audio LowCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "highcut", 0 }, "Audio HighCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20000.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "offset", 0 }, "Audio Offset", linear (-1.0f, 1.0f), 0.0f));
    return layout;
}
} // namespace

//==============================================================================
// Construction and lifetime

KOLVEXAudioProcessor::KOLVEXAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      params (*this, &undoManager, "PARAMETERS", createParameterLayout())
{
    std::srand ((unsigned) std::time (nullptr));

    settings.setStorageParameters (settingsOptions());

    p = { params.getRawParameterValue ("pattern"), params.getRawParameterValue ("mix"),
          params.getRawParameterValue ("patsync"), params.getRawParameterValue ("trigger"),
          params.getRawParameterValue ("sync"), params.getRawParameterValue ("rate"),
          params.getRawParameterValue ("phase"), params.getRawParameterValue ("min"),
          params.getRawParameterValue ("max"), params.getRawParameterValue ("smooth"),
          params.getRawParameterValue ("attack"), params.getRawParameterValue ("release"),
          params.getRawParameterValue ("tension"), params.getRawParameterValue ("tensionatk"),
          params.getRawParameterValue ("tensionrel"), params.getRawParameterValue ("snap"),
          params.getRawParameterValue ("grid"), params.getRawParameterValue ("seqstep"),
          params.getRawParameterValue ("algo"), params.getRawParameterValue ("threshold"),
          params.getRawParameterValue ("sense"), params.getRawParameterValue ("lowcut"),
          params.getRawParameterValue ("highcut"), params.getRawParameterValue ("offset") };

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    params.addParameterListener ("pattern", this);

    for (int i = 0; i < (int) patterns.size(); ++i)
    {
        patterns[(size_t) i] = std::make_unique<Pattern> (i);
        patterns[(size_t) i]->insertPoint (0.0, 0.0, 0.0, Hold, true);
        patterns[(size_t) i]->insertPoint (1.0, 0.0, 0.0, Hold, true);
        patterns[(size_t) i]->buildSegments();
    }

    for (int i = 0; i < (int) paintPatterns.size(); ++i)
    {
        auto& paint = paintPatterns[(size_t) i];
        paint = std::make_unique<Pattern> (100 + i);
        paint->insertPoint (0.0, 0.0, 0.0, Curve, true);
        paint->insertPoint (1.0, 1.0, 0.0, Curve, true);
        paint->buildSegments();
    }

    loadPaintPresets();   // the first paint patterns take their factory shapes

    sequencer = std::make_unique<Sequencer> (*this);
    pattern = patterns[0].get();
    viewPattern = patterns[0].get();

    smoother = std::make_unique<Smoother>();
    reserveMidiQueues();

    loadSettings();
}

KOLVEXAudioProcessor::~KOLVEXAudioProcessor()
{
    {
        std::lock_guard lock (lifetime->mutex);
        lifetime->alive = false;
    }

    params.removeParameterListener ("pattern", this);

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

void KOLVEXAudioProcessor::postToMessageThread (std::function<void()> fn)
{
    juce::MessageManager::callAsync ([life = lifetime, fn = std::move (fn)]
    {
        std::lock_guard lock (life->mutex);

        if (life->alive)
            fn();
    });
}

void KOLVEXAudioProcessor::requestChangeMessage()
{
    handOff.changeMessage();
}

// On the message thread: the rebuilds first, so the window re-reads built patterns.
void KOLVEXAudioProcessor::MessageThreadWork::run()
{
    const auto rebuilds = rebuildPending.exchange (0);

    for (size_t i = 0; i < processor.patterns.size(); ++i)
        if ((rebuilds & (std::uint64_t { 1 } << i)) != 0)
            processor.patterns[i]->buildSegments();

    if ((rebuilds & paintRebuildBit) != 0)
        for (auto& paint : processor.paintPatterns)
            paint->buildSegments();

    for (auto& pattern : processor.patterns)
        pattern->reclaim();

    if (normalModePending.exchange (false))
        processor.applyUIMode (UIMode::Normal);

    if (changePending.exchange (false))
        processor.sendChangeMessage();
}

bool KOLVEXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
// Engine

namespace
{
constexpr int syncRateHz = 0;
constexpr int triggerSync = 0;
constexpr int triggerMidi = 1;
constexpr int triggerAudio = 2;
constexpr double audioLookaheadMs = 5.0;
constexpr double jumpThreshold = 0.001;       // a larger step of the envelope starts a crossfade
constexpr double reservedDelaySeconds = 10.0; // capacity kept so tempo changes rarely reallocate
constexpr double minimumBpm = 1.0;            // slower host tempos are taken as no tempo

// Set while this thread runs a block: only there may the transport be read directly.
thread_local bool inAudioBlock = false;

struct AudioBlockScope
{
    AudioBlockScope()  { inAudioBlock = true; }
    ~AudioBlockScope() { inAudioBlock = false; }
};

// Beats per cycle for each "sync" choice; "Rate Hz" takes its length from "rate" instead.
constexpr std::array<double, 18> syncBeats { 1.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 1.0 / 6.0, 1.0 / 3.0,
                                             2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0, 0.375, 0.75, 1.5, 3.0, 6.0 };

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

// The Sync mode's cycle position from the free-running rate position or the song position.
forcedinline double cyclePosition (int sync, double phase, double rate, double beat, double beatsPerCycle)
{
    return frac ((sync == syncRateHz ? rate : beat / beatsPerCycle) + phase);
}

int latencyFor (int trigger, double sampleRate)
{
    return trigger == triggerAudio ? (int) (audioLookaheadMs / 1000.0 * sampleRate) : 0;
}
} // namespace

void KOLVEXAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize = samplesPerBlock;

    setLatencySamples (latencyFor ((int) p.trigger->load(), sampleRate));
    clearLatencyBuffers();

    for (auto* filter : { &highCutL, &highCutR, &lowCutL, &lowCutR })
        filter->reset();

    transientL.reset (sampleRate);
    transientR.reset (sampleRate);
    resizeDelays (sampleRate, true);
    antiNoiseSamples = antiNoiseLength (antiNoise, sampleRate);
    reserveCrossfadeTable (sampleRate);
    onSlider();
}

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

    if (latencySize != getLatencySamples())
        clearLatencyBuffers();

    BlockValues v {};
    readTransport (v);

    const int bufferChannels = buffer.getNumChannels();
    v.inputChannels = juce::jmin (getMainBusNumInputChannels(), bufferChannels);
    v.outputChannels = juce::jmin (getTotalNumOutputChannels(), bufferChannels);
    v.sidechainChannels = juce::jlimit (0, bufferChannels - v.inputChannels, getChannelCountOfBus (true, 1));

    if (v.inputChannels == 0 || v.outputChannels == 0)
        return;

    // Cleared before the parameters are read, so a change arriving meanwhile triggers the next read.
    if (paramChanged.exchange (false))
        onSlider();

    readBlockValues (v, buffer.getNumSamples());
    processMidiBlock (midi, v);

    if (isPlaying)
    {
        beatPos = ppqPos;
        ratePos = ppqPos * secondsPerBeat * v.rate;
    }

    if (perSampleReference)
    {
        for (int i = 0; i < v.numSamples; ++i)
            processSample (buffer, midi, i, v);
    }
    else
    {
        for (int i = 0; i < v.numSamples;)
        {
            const int n = std::min (chunkLength, v.numSamples - i);

            if (chunkCanRun (n, v))
            {
                processChunk (buffer, i, n, v);
                i += n;
            }
            else
            {
                processSample (buffer, midi, i++, v);
            }
        }
    }

    showPlayhead = isPlaying && (v.trigger == triggerSync || midiRunActive || audioRunActive);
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
        if (lastBpm != -1.0)
        {
            delayL.reserve ((int) sampleRate * (int) reservedDelaySeconds);
            delayR.reserve ((int) sampleRate * (int) reservedDelaySeconds);
        }

        resizeDelays (sampleRate, false);
    }

    lastBpm = bpm;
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
    if (! midiIn.empty())
        processDueNotes (v);

    if (queuedPattern != 0)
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
    detectTransients (buffer, i, v, delayedL, delayedR);

    xpos = frac (xpos + v.cycleStep);
    midiRunPos += v.cycleStep;
    audioRunPos += v.cycleStep;

    if (hitCountdown == 0)
        takeHitEffect (midi, i, v);

    restOrEndRun (audioRunActive, v.endPos);
    updateEnvelope (v);

    if (useMonitor)
        writeMonitor (buffer, i, v);
    else
        applyDelay (buffer, i, ypos, delayedL, delayedR, v);

    updateDisplay (buffer, i, runDisplayPhase (audioRunActive), delayedL, delayedR, v);
    advanceDetection();
}

forcedinline double KOLVEXAudioProcessor::syncPosition (int sync, double phase) const
{
    return cyclePosition (sync, phase, ratePos, beatPos, syncQN);
}

void KOLVEXAudioProcessor::restOrEndRun (bool& runActive, double endPos)
{
    if (alwaysPlaying)
        return;

    if (runActive && midiRunPos >= 1.0)
        runActive = false;

    if (! runActive)
        xpos = endPos;
}

double KOLVEXAudioProcessor::runDisplayPhase (bool runActive) const
{
    return alwaysPlaying || runActive ? xpos : frac (midiRunPos + runPhase);
}

void KOLVEXAudioProcessor::updateEnvelope (const BlockValues& v)
{
    const double target = pattern->get_y_at (xpos) * v.range + v.min;
    const double coefficient = target > ypos ? smoother->rise : smoother->fall;
    smoother->value = (target - smoother->value) * coefficient + smoother->value;
    ypos = smoother->value;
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
        xfadeCountdown = xfadeLength = antiNoiseSamples;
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

void KOLVEXAudioProcessor::crossfadeWeights (int c, int n, double& newWeight, double& oldWeight)
{
    const bool linear = antiNoise == (int) AntiNoiseMode::Linear;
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
    const auto capacity = (size_t) antiNoiseLength ((int) AntiNoiseMode::High, sampleRate) + 2;
    xfadeNewWeights.reserve (capacity);
    xfadeOldWeights.reserve (capacity);
    xfadeTableLength = 0;
}

bool KOLVEXAudioProcessor::chunkCanRun (int n, const BlockValues& v) const
{
    if (v.trigger == triggerAudio || queuedPattern.load() != 0)
        return false;

    // one tap position serves both lines only while they run in step, as they always do
    if (delayL.size != delayR.size || delayL.writeIndex != delayR.writeIndex)
        return false;

    for (const auto& m : midiIn)
        if (m.isNoteOn == 1 && m.offset >= 0 && m.offset < n)
            return false;

    return true;
}

template <typename T>
void KOLVEXAudioProcessor::processChunk (juce::AudioBuffer<T>& buffer, int start, int n, const BlockValues& v)
{
    std::array<double, chunkLength> xs, phases, ys;
    chunkPositions (xs.data(), phases.data(), n, v);
    chunkEnvelope (xs.data(), ys.data(), n, v);
    chunkDelay (buffer, start, n, ys.data(), phases.data(), v);

    for (auto& m : midiIn)
        m.offset -= n;

    playheadX.store (xpos, std::memory_order_relaxed);
    playheadY.store (1.0 - ypos, std::memory_order_relaxed);
}

void KOLVEXAudioProcessor::chunkPositions (double* xs, double* phases, int n, const BlockValues& v)
{
    // the positions in locals: the stores into xs and phases could otherwise be members
    double beat = beatPos, rate = ratePos;
    juce::int64 samples = samplePos;
    const bool playing = isPlaying, wraps = v.looping && isPlaying;

    for (int j = 0; j < n; ++j)
    {
        if (wraps && beat >= v.loopEnd)
        {
            beat = beat - v.loopEnd + v.loopStart;
            rate = beat * secondsPerBeat * v.rate;
        }

        if (v.trigger == triggerMidi)
        {
            xpos = frac (xpos + v.cycleStep);
            midiRunPos += v.cycleStep;
            restOrEndRun (midiRunActive, v.endPos);
            phases[j] = runDisplayPhase (midiRunActive);
            xs[j] = xpos;
        }
        else
        {
            xs[j] = phases[j] = cyclePosition (v.sync, v.phase, rate, beat, syncQN);
        }

        beat += beatsPerSample;
        rate += v.rateStep;

        if (playing)
            ++samples;
    }

    if (v.trigger != triggerMidi && n > 0)
        xpos = xs[n - 1];

    beatPos = beat;
    ratePos = rate;
    samplePos = samples;
}

void KOLVEXAudioProcessor::chunkEnvelope (const double* xs, double* ys, int n, const BlockValues& v)
{
    pattern->evaluateRun (xs, ys, n, segmentCursor);

    double value = smoother->value;
    double y = ypos;
    const double rise = smoother->rise, fall = smoother->fall;

    for (int j = 0; j < n; ++j)
    {
        const double target = ys[j] * v.range + v.min;
        const double coefficient = target > y ? rise : fall;
        value = (target - value) * coefficient + value;
        y = value;
        ys[j] = y;
    }

    smoother->value = value;
    ypos = y;
}

// The per-sample procedure's delay step (applyDelay, then the display update) over
// a chunk, with the lines' positions and the running values held in locals.
template <typename T>
void KOLVEXAudioProcessor::chunkDelay (juce::AudioBuffer<T>& buffer, int start, int n, const double* ys,
                                       const double* phases, const BlockValues& v)
{
    const T* inputL = buffer.getReadPointer (0) + start;
    const T* inputR = buffer.getReadPointer (v.inputChannels > 1 ? 1 : 0) + start;
    T* outputL = buffer.getWritePointer (0) + start;
    T* outputR = v.outputChannels > 1 ? buffer.getWritePointer (1) + start : nullptr;
    const double mix = v.mix, dry = 1.0 - v.mix;
    const bool cv = outputCV;
    const int width = v.displayWidth;

    // the lines have one size and write position, so one delay and one set of weights serve both
    double* bufL = delayL.buf.data();
    double* bufR = delayR.buf.data();
    const int size = delayL.size;
    int writeIndex = delayL.writeIndex;
    double lastL = delayL.last, lastR = delayR.last;

    double prev = prevYpos;
    int countdown = xfadeCountdown, length = xfadeLength;
    double oldBase = xfadeOldDelay;

    // the display peaks of the current column, stored when it changes
    int column = prevDisplayColumn;
    double pre = preSamples[(size_t) column];
    double post = postSamples[(size_t) column];

    for (int j = 0; j < n; ++j)
    {
        const double inL = (double) inputL[j];
        const double inR = (double) inputR[j];
        const double value = ys[j];

        if (size > 0)
        {
            bufL[writeIndex] = inL;
            bufR[writeIndex] = inR;

            if (++writeIndex >= size)
                writeIndex = 0;
        }

        const double delay = value * size + 1.0;
        double wetL = lastL, wetR = lastR;

        if (size > 0 && delay < size)
        {
            if (value != prev)
            {
                const auto tap = Delay::lagrangeAt (writeIndex, size, delay);
                wetL = lastL = Delay::weigh (bufL, tap);
                wetR = lastR = Delay::weigh (bufR, tap);
            }
            else
            {
                const auto slot = Delay::wholeAt (writeIndex, size, delay);
                wetL = lastL = bufL[slot];
                wetR = lastR = bufR[slot];
            }
        }

        if (std::abs (value - prev) > jumpThreshold)
        {
            countdown = length = antiNoiseSamples;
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
                oldL = lastL = Delay::weigh (bufL, tap);
                oldR = lastR = Delay::weigh (bufR, tap);
            }

            double newWeight, oldWeight;
            crossfadeWeights (c, length, newWeight, oldWeight);
            wetL = wetL * newWeight + oldL * oldWeight;
            wetR = wetR * newWeight + oldR * oldWeight;
            countdown = c - 1;
        }

        const T outL = cv ? (T) value : (T) (wetL * mix + inL * dry);
        const T outR = cv ? (T) value : (T) (wetR * mix + inR * dry);
        outputL[j] = outL;

        if (outputR != nullptr)
            outputR[j] = outR;

        prev = value;

        const int at = displayColumnAt (phases[j], width);

        if (at != column)
        {
            preSamples.store ((size_t) column, pre);
            postSamples.store ((size_t) column, post);
            column = at;
            pre = post = 0.0;
        }

        const double shownR = outputR != nullptr ? (double) outR : (double) outL;
        pre = std::max (pre, std::max (std::abs (inL), std::abs (inR)));
        post = std::max (post, std::max (std::abs ((double) outL), std::abs (shownR)));
    }

    delayL.writeIndex = delayR.writeIndex = writeIndex;
    delayL.last = lastL;
    delayR.last = lastR;
    prevYpos = prev;
    xfadeCountdown = countdown;
    xfadeLength = length;
    xfadeOldDelay = oldBase;

    preSamples.store ((size_t) column, pre);
    postSamples.store ((size_t) column, post);
    prevDisplayColumn = displayColumn = column;
}

template <typename T>
void KOLVEXAudioProcessor::writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double inL, double inR,
                                        double wetL, double wetR, const BlockValues& v)
{
    if (outputCV)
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
    hitCountdown = -1;

    transientL.reset (getSampleRate());
    transientR.reset (getSampleRate());

    if ((int) p.trigger->load() == triggerSync || alwaysPlaying)
    {
        // Start on the curve instead of gliding to it.
        const double min = p.min->load();
        xpos = syncPosition ((int) p.sync->load(), phase);
        smoother->value = pattern->get_y_at (xpos) * (p.max->load() - min) + min;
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

    const double highcut = p.highcut->load();
    const double lowcut = p.lowcut->load();
    highCutL.setLowPass (highcut, sampleRate);
    highCutR.setLowPass (highcut, sampleRate);
    lowCutL.setHighPass (lowcut, sampleRate);
    lowCutR.setHighPass (lowcut, sampleRate);
}

void KOLVEXAudioProcessor::updateSmoothing (double sampleRate)
{
    const auto seconds = [] (double knob) { return knob * knob / 4.0; };   // 0 to 0.25 s
    const double rise = seconds (dualSmooth ? p.attack->load() : p.smooth->load());
    const double fall = seconds (dualSmooth ? p.release->load() : p.smooth->load());
    smoother->rise = 1.0 / (rise * sampleRate + 1.0);
    smoother->fall = 1.0 / (fall * sampleRate + 1.0);
}

void KOLVEXAudioProcessor::updateTrigger (double sampleRate)
{
    const int trigger = (int) p.trigger->load();

    if (trigger != lastTrigger)
    {
        setLatencySamples (latencyFor (trigger, sampleRate));
        clearLatencyBuffers();
        lastTrigger = trigger;
    }

    if (trigger == triggerSync)
    {
        alwaysPlaying = false;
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
    if ((int) p.sync->load() != syncRateHz)
    {
        const int length = (int) (syncQN * sampleRate * 60.0 / bpm);
        delayL.resize (length, reset);
        delayR.resize (length, reset);
        return;
    }

    // Hold at least ten seconds whatever the rate.
    const int capacity = (int) (reservedDelaySeconds * sampleRate);
    const int length = (int) (sampleRate / p.rate->load());

    for (auto* delay : { &delayL, &delayR })
    {
        delay->resize (capacity, reset);
        delay->resize (length, reset);
    }
}

void KOLVEXAudioProcessor::setAntiNoise (int mode)
{
    antiNoise = mode;
    antiNoiseSamples = antiNoiseLength (mode, getSampleRate());
}

int KOLVEXAudioProcessor::antiNoiseLength (int mode, double sampleRate)
{
    switch (mode)
    {
        case (int) AntiNoiseMode::Off:    return 0;
        case (int) AntiNoiseMode::Normal:
        case (int) AntiNoiseMode::Linear: return (int) (sampleRate * 0.0015);
        default:                          return (int) (sampleRate * 0.004);
    }
}

//==============================================================================
// Audio trigger detection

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

    if (useSidechain && v.sidechainChannels > 0)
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
    if (outputATMIDI > 0)
        sendHitNote (midi, i, v.numSamples);

    if (! alwaysPlaying && audioIgnoreHitsWhilePlaying && audioRunPos <= 0.98)
        return;   // the run plays on

    restartRun (v.phase);
    audioRunActive = ! alwaysPlaying;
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

//==============================================================================
// MIDI and pattern switching

namespace
{
constexpr int anyChannel = 16;
constexpr int hitNoteChannel = 1;
constexpr double noteOffDelayMs = 100.0;
constexpr size_t midiInCapacity = 1024;
constexpr size_t midiOutCapacity = 256;

// A count-down the audio thread works out itself on its next sample: the transport
// it depends on belongs to the audio thread.
constexpr juce::int64 countFromNextSample = -1;

bool channelMatches (int setting, int channel)
{
    return setting == anyChannel || setting == channel;
}

// hitAmp * 127 in single precision, rounded half to even; never 0, which receivers
// take for a note-off.
juce::uint8 hitVelocity (double amplitude)
{
    const float scaled = (float) amplitude * 127.0f;

    if (! (scaled < 127.0f))
        return 127;

    return (juce::uint8) std::max (1, (int) std::nearbyint (scaled));
}
} // namespace

void KOLVEXAudioProcessor::reserveMidiQueues()
{
    midiIn.reserve (midiInCapacity);
    midiOut.reserve (midiOutCapacity);
}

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
    // the count-down first, so the audio thread never pairs the new number with an old count
    queuedPatternCountdown = inAudioBlock ? samplesToNextSwitch() : countFromNextSample;
    queuedPattern = number;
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
    midiRunActive = ! alwaysPlaying;
}

void KOLVEXAudioProcessor::processMidiBlock (juce::MidiBuffer& midi, const BlockValues& v)
{
    collectNotes (midi);
    sendQueuedMidi (midi, v.numSamples);

    midiIn.erase (std::remove_if (midiIn.begin(), midiIn.end(), [] (const MidiInMsg& m) { return m.offset < 0; }),
                  midiIn.end());

    if (outputCC > 0 && v.numSamples > 0)
        midi.addEvent (envelopeController(), 0);
}

void KOLVEXAudioProcessor::collectNotes (const juce::MidiBuffer& midi)
{
    // raw bytes: no message object is built, so long system messages cost nothing
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;

        const int status = event.data[0] & 0xf0;

        if (status != 0x90 && status != 0x80)
            continue;

        if (midiIn.size() == midiIn.capacity())
            break;   // a block with more notes than the queue holds keeps the first ones

        const int velocity = event.data[2];
        midiIn.push_back ({ event.samplePosition, status == 0x90 && velocity > 0 ? 1 : 0, event.data[1], velocity,
                            event.data[0] & 0x0f });
    }
}

void KOLVEXAudioProcessor::sendQueuedMidi (juce::MidiBuffer& midi, int numSamples)
{
    for (auto it = midiOut.begin(); it != midiOut.end();)
    {
        if (it->offset >= numSamples)
        {
            it->offset -= numSamples;
            ++it;
        }
        else
        {
            midi.addEvent (it->message, it->offset);
            it = midiOut.erase (it);
        }
    }
}

void KOLVEXAudioProcessor::sendLater (juce::MidiBuffer& midi, const juce::MidiMessage& message, int sample, int numSamples)
{
    if (sample < numSamples)
        midi.addEvent (message, sample);
    else if (midiOut.size() < midiOut.capacity())   // when full, the message is dropped rather than allocated for
        midiOut.push_back ({ message, sample - numSamples });
}

juce::MidiMessage KOLVEXAudioProcessor::envelopeController() const
{
    // round half away from zero; the bipolar option is offset by 64 and held at 127
    int value = (int) std::lround (ypos * 127.0);

    if (bipolarCC)
        value = std::min (value + 64, 127);

    return juce::MidiMessage (0xb0 + juce::jlimit (0, 15, outputCCChan), (outputCC - 1) & 0x7f, value & 0x7f);
}

void KOLVEXAudioProcessor::sendHitNote (juce::MidiBuffer& midi, int i, int numSamples)
{
    const int note = (outputATMIDI - 1) & 0x7f;
    midi.addEvent (juce::MidiMessage::noteOn (hitNoteChannel, note, hitVelocity (hitAmp)), i);

    const int noteOffAt = i + (int) (noteOffDelayMs * getSampleRate() / 1000.0);
    sendLater (midi, juce::MidiMessage::noteOff (hitNoteChannel, note, (juce::uint8) 0), noteOffAt, numSamples);
}

void KOLVEXAudioProcessor::processDueNotes (const BlockValues& v)
{
    for (const auto& m : midiIn)
    {
        if (m.offset != 0 || m.isNoteOn != 1)
            continue;

        if (channelMatches (triggerChn, m.channel))
            queuePattern (m.note % 12 + 1);

        if (v.trigger == triggerMidi && channelMatches (midiTriggerChn, m.channel))
        {
            if (queuedPattern != 0)
                midiTriggerPending = true;
            else
                startMidiTrigger();
        }
    }

    for (auto& m : midiIn)
        --m.offset;
}

void KOLVEXAudioProcessor::processDueSwitch()
{
    int number = queuedPattern.load();

    if (number == 0)
        return;

    auto countdown = queuedPatternCountdown.load();

    if (countdown == countFromNextSample)
    {
        const auto computed = samplesToNextSwitch();

        if (! queuedPatternCountdown.compare_exchange_strong (countdown, computed))
            return;   // queued again meanwhile: take it up on the next sample

        countdown = computed;
    }

    if (isPlaying && countdown > 0)
    {
        // a count-down stored meanwhile by the message thread wins over this step
        queuedPatternCountdown.compare_exchange_strong (countdown, countdown - 1);
        return;
    }

    if (sequencer->isOpen)
    {
        if (! sequencer->tryClose())
            return;   // the message thread holds the sequencer or the pattern: try again on the next sample

        handOff.normalMode();
    }

    if (juce::isPositiveAndNotGreaterThan (number, (int) patterns.size()))
        activatePattern (*patterns[(size_t) number - 1]);

    // a number queued meanwhile stays queued
    queuedPattern.compare_exchange_strong (number, 0);

    if (midiTriggerPending)
    {
        midiTriggerPending = false;
        startMidiTrigger();
    }
}

void KOLVEXAudioProcessor::activatePattern (Pattern& next)
{
    pattern = &next;
    viewPattern = &next;

    handTensionsTo (next);
    requestChangeMessage();
}

//==============================================================================
// UI state and hand-offs to the window

void KOLVEXAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "pattern")
        return;

    const int number = (int) newValue;

    if (number == pattern->index + 1 || number == queuedPattern)
        return;

    queuePattern (number);
}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    paramChanged = true;
}

// Posted from every thread, so the mode changes in posting order after whatever
// the caller posted before.
void KOLVEXAudioProcessor::setUIMode (UIMode mode)
{
    postToMessageThread ([this, mode] { applyUIMode (mode); });
}

void KOLVEXAudioProcessor::applyUIMode (UIMode mode)
{
    if (mode != UIMode::PaintEdit && mode != UIMode::Seq)
        sequencer->close();

    switch (mode)
    {
        case UIMode::Normal:
        case UIMode::Paint:
            showPlayingPattern();
            showPaintWidget = mode == UIMode::Paint;
            showSequencer = false;
            break;

        case UIMode::PaintEdit:
            // a stored state may hold any number here
            viewPattern = paintPatterns[(size_t) juce::jlimit (0, (int) paintPatterns.size() - 1, paintTool)].get();
            showPaintWidget = true;
            showSequencer = false;
            break;

        case UIMode::Seq:
            sequencer->open();
            showPlayingPattern();
            showPaintWidget = sequencer->selectedShape == CellShape::PaintPattern;
            showSequencer = true;
            break;
    }

    prevUIMode = uiMode;
    uiMode = (int) mode;
    sendChangeMessage();
}

// The audio thread may switch the playing pattern (and set viewPattern itself)
// between the read and the write here; storing again until the two agree keeps
// the window from being left on the pattern that stopped playing.
void KOLVEXAudioProcessor::showPlayingPattern()
{
    Pattern* playing;

    do
    {
        playing = pattern;
        viewPattern = playing;
    } while (pattern.load() != playing);
}

void KOLVEXAudioProcessor::toggleShowKnobs()
{
    showKnobs = ! showKnobs;

    if (! showKnobs)
        showAudioKnobs = false;

    requestChangeMessage();
}

void KOLVEXAudioProcessor::onTensionChange()
{
    handTensionsTo (*pattern);

    for (auto& paint : paintPatterns)
        handTensionsTo (*paint);
}

void KOLVEXAudioProcessor::handTensionsTo (Pattern& target)
{
    target.dualTension = dualTension;
    target.tensionAtk = (double) p.tensionatk->load();
    target.tensionRel = (double) p.tensionrel->load();
    target.tension = (double) p.tension->load();
    rebuildSegments (target);
}

void KOLVEXAudioProcessor::rebuildSegments (Pattern& target)
{
    if (! inAudioBlock)
    {
        target.buildSegments();
        return;
    }

    if (juce::isPositiveAndBelow (target.index, (int) patterns.size()))
        handOff.rebuild (std::uint64_t { 1 } << target.index);
    else
        handOff.rebuild (paintRebuildBit);
}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (std::vector<PPoint> snapshot)
{
    Pattern* target = viewPattern;
    const auto current = target->getPoints();

    const auto samePoint = [] (const PPoint& a, const PPoint& b)
    {
        return a.id == b.id && a.x == b.x && a.y == b.y && a.tension == b.tension && a.type == b.type;
    };

    if (std::equal (snapshot.begin(), snapshot.end(), current.begin(), current.end(), samePoint))
        return;

    // pushed without putting the snapshot into the points, so a rebuild on the
    // audio thread can never pick it up
    target->createUndo (std::move (snapshot));
    sendChangeMessage();
}

//==============================================================================
// Factory programs

int KOLVEXAudioProcessor::getNumPrograms()
{
    return Presets::numPrograms;
}

int KOLVEXAudioProcessor::getCurrentProgram()
{
    return currentProgram == -1 ? 0 : currentProgram;
}

void KOLVEXAudioProcessor::setCurrentProgram (int index)
{
    if (index != currentProgram)
        loadProgram (index);
}

const juce::String KOLVEXAudioProcessor::getProgramName (int index)
{
    const auto& names = Presets::getProgramNames();
    return juce::isPositiveAndBelow (index, (int) names.size()) ? juce::String (names[(size_t) index]) : juce::String();
}

namespace
{
constexpr int programsPerBank = 13;   // a "Load All" program, then one per pattern

const std::vector<PPoint> initPoints { { 0, 0.0, 0.0, 0.0, Hold }, { 0, 1.0, 0.0, 0.0, Hold } };

// The points of factory entry `entry`; an entry outside the table gives none.
std::vector<PPoint> presetPoints (int entry)
{
    const auto& presets = Presets::getPresets();

    if (! juce::isPositiveAndBelow (entry, (int) presets.size()))
        return {};

    return Presets::parsePreset (presets[(size_t) entry]);
}

// Gives `target` the points with new ids, stably sorted by x (the order inserting them
// one by one with sorting gives), a new version and no undo history. The list is built
// aside and swapped in whole, so a rebuild of the segments on the audio thread never
// sees it half loaded.
void loadPoints (Pattern& target, std::vector<PPoint> list)
{
    for (auto& point : list)
        point.id = Pattern::pointsIDCounter++;

    std::stable_sort (list.begin(), list.end(), [] (const PPoint& a, const PPoint& b) { return a.x < b.x; });

    target.replacePoints (std::move (list));
    target.buildSegments();
    target.clearUndoHistory();
}
} // namespace

void KOLVEXAudioProcessor::loadProgram (int index)
{
    sequencer->close();
    currentProgram = index;

    if (index == 0)
    {
        for (auto& target : patterns)
            loadPoints (*target, initPoints);
    }
    else if (index % programsPerBank == 1)
    {
        for (int j = 0; j < (int) patterns.size(); ++j)
            loadPoints (*patterns[(size_t) j], presetPoints (index + j));
    }
    else
    {
        loadPoints (*pattern, presetPoints (index - 1));
    }

    setUIMode (UIMode::Normal);
    sendChangeMessage();
}

void KOLVEXAudioProcessor::restorePaintPatterns()
{
    loadPaintPresets();
    sendChangeMessage();
}

void KOLVEXAudioProcessor::loadPaintPresets()
{
    const auto& paintPresets = Presets::getPaintPresets();

    for (size_t i = 0; i < paintPresets.size(); ++i)
        loadPoints (*paintPatterns[i], Presets::parsePreset (paintPresets[i]));
}

//==============================================================================
// Plug-in state

namespace
{
const juce::Identifier stateType { "PluginState" };
constexpr const char* stateVersion = KOLVEX_VERSION_STRING;

// The text of a number stored in an attribute or a settings value, read in the
// point-text number forms; false when it holds no such number.
template <typename T>
bool readNumber (const juce::String& text, T& value)
{
    const auto utf8 = text.toStdString();
    const char* pos = utf8.data();
    return NumberText::read (pos, pos + utf8.size(), value);
}

int readInt (const juce::XmlElement& xml, const char* name, int fallback)
{
    int value = fallback;
    return xml.hasAttribute (name) && readNumber (xml.getStringAttribute (name), value) ? value : fallback;
}

// True for a non-zero integer, "true" or "yes", as juce::var reads a bool.
bool readBool (const juce::XmlElement& xml, const char* name)
{
    const auto text = xml.getStringAttribute (name).trim();
    return readInt (xml, name, 0) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

// JUCE's XML parser recurses once per nested element, so a document from outside
// nested some ten thousand levels deep would overflow the stack. Every document
// this plug-in writes nests three levels; one past maxXmlDepth is turned away
// before parsing. Counts start tags outside comments, CDATA, processing
// instructions and quoted attribute values, as the parser reads them.
constexpr int maxXmlDepth = 64;

bool nestsTooDeep (const char* text, size_t size)
{
    const std::string_view xml (text, size);
    const auto skipPast = [&xml] (size_t from, std::string_view end)
    {
        const auto found = xml.find (end, from);
        return found == std::string_view::npos ? xml.size() : found + end.size();
    };

    int depth = 0;

    for (size_t i = xml.find ('<'); i < xml.size(); i = xml.find ('<', i))
    {
        const auto rest = xml.substr (i);

        if (rest.rfind ("<!--", 0) == 0)          i = skipPast (i + 4, "-->");
        else if (rest.rfind ("<![CDATA[", 0) == 0) i = skipPast (i + 9, "]]>");
        else if (rest.rfind ("<?", 0) == 0)        i = skipPast (i + 2, "?>");
        else if (rest.rfind ("<!", 0) == 0)        i = skipPast (i + 2, ">");
        else if (rest.rfind ("</", 0) == 0)
        {
            depth = std::max (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            char quote = 0;
            size_t end = i + 1;

            for (; end < xml.size() && (quote != 0 || xml[end] != '>'); ++end)
                if (quote != 0 ? xml[end] == quote : (xml[end] == '"' || xml[end] == '\''))
                    quote = quote != 0 ? 0 : xml[end];

            if (xml[end - 1] != '/' && ++depth > maxXmlDepth)
                return true;

            i = end + 1;
        }
    }

    return false;
}

// JUCE's UTF-8 reader trusts a lead byte and steps over the bytes it announces,
// so a malformed sequence, above all one cut short by the end of the text, sends
// the XML parser past the end of its buffer. Every document written here is ASCII.
bool isValidUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        const size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

        if (length == 0 || length > text.size() - i)
            return false;

        for (size_t k = 1; k < length; ++k)
            if (((unsigned char) text[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

// Whether JUCE's XML parser can read this text safely.
bool isSafeToParse (const char* text, size_t size)
{
    return isValidUtf8 ({ text, size }) && ! nestsTooDeep (text, size);
}

// Restored options index tables (paint patterns, menus) or name channels, so a
// value outside its range reads as the in-range value that behaves the same.
int inRangeOr (int value, int lo, int hi, int outside)
{
    return value >= lo && value <= hi ? value : outside;
}

// Cell text: the eleven fields of every cell separated by blanks, one cell a line.
std::string toCellText (const std::vector<Cell>& cells)
{
    std::string text;

    for (const auto& c : cells)
    {
        for (int field : { c.shape, c.shape2, c.paintTool, (int) c.invertX })
            NumberText::append (text, field);

        for (double field : { c.minX, c.maxX, c.minY, c.maxY, c.tensionAtk, c.tensionRel, c.skew })
            NumberText::append (text, field);

        text.back() = '\n';
    }

    return text;
}

// A restored cell kept within what the sequencer builds from: an unknown shape
// builds like Flat anyway, and the numbers are held to their ranges (x may sit
// up to one cycle outside 0..1 after a rotation).
Cell withinRanges (Cell c, int numPaintPatterns)
{
    if (c.shape < (int) CellShape::Empty || c.shape > (int) CellShape::PaintPattern)
        c.shape = (int) CellShape::Flat;

    c.paintTool = juce::jlimit (0, numPaintPatterns - 1, c.paintTool);
    c.minX = juce::jlimit (-1.0, 2.0, c.minX);
    c.maxX = juce::jlimit (-1.0, 2.0, c.maxX);
    c.minY = juce::jlimit (0.0, 1.0, c.minY);
    c.maxY = juce::jlimit (0.0, 1.0, c.maxY);
    c.tensionAtk = juce::jlimit (-1.0, 1.0, c.tensionAtk);
    c.tensionRel = juce::jlimit (-1.0, 1.0, c.tensionRel);
    c.skew = juce::jlimit (-1.0, 1.0, c.skew);
    return c;
}

// Reads complete cells in order and stops silently at the first value that does not read.
std::vector<Cell> parseCellText (const std::string& text, int numPaintPatterns)
{
    std::vector<Cell> cells;
    const char* pos = text.data();
    const char* end = pos + text.size();

    for (;;)
    {
        Cell c;
        int invertX = 0;

        const bool complete = NumberText::read (pos, end, c.shape) && NumberText::read (pos, end, c.shape2)
                           && NumberText::read (pos, end, c.paintTool) && NumberText::read (pos, end, invertX)
                           && NumberText::read (pos, end, c.minX) && NumberText::read (pos, end, c.maxX)
                           && NumberText::read (pos, end, c.minY) && NumberText::read (pos, end, c.maxY)
                           && NumberText::read (pos, end, c.tensionAtk) && NumberText::read (pos, end, c.tensionRel)
                           && NumberText::read (pos, end, c.skew);
        if (! complete)
            return cells;

        c.invertX = invertX != 0;
        cells.push_back (withinRanges (c, numPaintPatterns));
    }
}
} // namespace

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateType);

    if (auto parameters = params.copyState().createXml())
        xml.addChildElement (parameters.release());

    xml.setAttribute ("version", stateVersion);
    xml.setAttribute ("currentProgram", currentProgram);
    xml.setAttribute ("alwaysPlaying", (int) alwaysPlaying);
    xml.setAttribute ("dualSmooth", (int) dualSmooth);
    xml.setAttribute ("dualTension", (int) dualTension);
    xml.setAttribute ("triggerChn", triggerChn);
    xml.setAttribute ("useMonitor", (int) useMonitor);
    xml.setAttribute ("useSidechain", (int) useSidechain);
    xml.setAttribute ("outputCC", outputCC);
    xml.setAttribute ("outputCCChan", outputCCChan);
    xml.setAttribute ("outputCV", (int) outputCV);
    xml.setAttribute ("outputATMIDI", outputATMIDI);
    xml.setAttribute ("bipolarCC", (int) bipolarCC);
    xml.setAttribute ("paintTool", paintTool);
    xml.setAttribute ("paintPage", paintPage);
    xml.setAttribute ("pointMode", pointMode);
    xml.setAttribute ("anoise", antiNoise);
    xml.setAttribute ("audioIgnoreHitsWhilePlaying", (int) audioIgnoreHitsWhilePlaying);
    xml.setAttribute ("linkSeqToGrid", linkSeqToGrid);
    xml.setAttribute ("currpattern", pattern->index + 1);
    xml.setAttribute ("midiTriggerChn", midiTriggerChn);

    // The user's own points, never the ones an open sequencer built into a pattern.
    for (int i = 0; i < (int) patterns.size(); ++i)
    {
        std::vector<PPoint> points;

        if (! sequencer->copyOwnPoints (i, points))
            points = patterns[(size_t) i]->getPoints();
        xml.setAttribute ("pattern" + juce::String (i), juce::String (Pattern::toText (points)));
    }

    xml.setAttribute ("seqcells", juce::String (toCellText (sequencer->cells)));

    copyXmlToBinary (xml, destData);
}

void KOLVEXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sequencer->close();

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto textSize = std::min ((juce::int64) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4),
                                    (juce::int64) sizeInBytes - 8);
    if (! isSafeToParse (static_cast<const char*> (data) + 8, (size_t) std::max ((juce::int64) 0, textSize)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // A document without a parameter tree is no state of this plug-in: it changes nothing.
    const auto* parameters = xml->getChildByName (params.state.getType());
    if (parameters == nullptr)
        return;

    params.replaceState (restoredParameterTree (*parameters));

    if (xml->hasAttribute ("version"))
    {
        restoreOptions (*xml);

        for (int i = 0; i < (int) patterns.size(); ++i)
            restorePattern (*patterns[(size_t) i], xml->getStringAttribute ("pattern" + juce::String (i)));

        if (xml->hasAttribute ("seqcells"))
            sequencer->cells = parseCellText (xml->getStringAttribute ("seqcells").toStdString(), (int) paintPatterns.size());

        // "currpattern" outside 1..12 is ignored: the restored "pattern" parameter names the pattern.
        const int fromParameter = (int) getParam ("pattern");
        const int number = inRangeOr (readInt (*xml, "currpattern", fromParameter), 1, (int) patterns.size(), fromParameter);
        queuePattern (number);

        auto* parameter = params.getParameter ("pattern");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) number));
    }

    antiNoiseSamples = antiNoiseLength (antiNoise, getSampleRate());
    setUIMode (UIMode::Normal);
}

// The parameter tree to restore: every parameter of this processor once, in the
// stored order, with the stored value where one reads as a finite number and
// the current value otherwise. So a damaged tree can set no parameter to NaN,
// and a parameter missing from it keeps its value in the next saved state too.
juce::ValueTree KOLVEXAudioProcessor::restoredParameterTree (const juce::XmlElement& stored)
{
    juce::ValueTree tree (params.state.getType());

    const auto addParameter = [&] (const juce::String& id, const juce::String& storedValue)
    {
        if (tree.getChildWithProperty ("id", id).isValid())
            return;

        double value = getParam (id);
        readNumber (storedValue, value);

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    };

    for (const auto* child : stored.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");

        if (params.getParameter (id) != nullptr && child->hasAttribute ("value"))
            addParameter (id, child->getStringAttribute ("value"));
    }

    for (const auto* parameter : getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            addParameter (withId->paramID, {});

    return tree;
}

void KOLVEXAudioProcessor::restoreOptions (const juce::XmlElement& xml)
{
    currentProgram = inRangeOr (readInt (xml, "currentProgram", 0), -1, getNumPrograms() - 1, -1);
    alwaysPlaying = readBool (xml, "alwaysPlaying");
    dualSmooth = readBool (xml, "dualSmooth");
    dualTension = readBool (xml, "dualTension");
    triggerChn = inRangeOr (readInt (xml, "triggerChn", 0), -1, 16, -1);   // -1 (off) matches no channel either
    useMonitor = readBool (xml, "useMonitor");
    useSidechain = readBool (xml, "useSidechain");
    outputCC = inRangeOr (readInt (xml, "outputCC", 0), 0, 128, 0);
    outputCCChan = juce::jlimit (0, 15, readInt (xml, "outputCCChan", 0));
    outputCV = readBool (xml, "outputCV");
    outputATMIDI = inRangeOr (readInt (xml, "outputATMIDI", 0), 0, 128, 0);
    bipolarCC = readBool (xml, "bipolarCC");
    paintTool = juce::jlimit (0, (int) paintPatterns.size() - 1, readInt (xml, "paintTool", 0));
    paintPage = juce::jlimit (0, numPaintPages - 1, readInt (xml, "paintPage", 0));
    pointMode = inRangeOr (readInt (xml, "pointMode", Hold), Hold, SmoothStairs, Hold);
    // Any mode beyond the known ones has always faded like High.
    antiNoise = inRangeOr (readInt (xml, "anoise", antiNoise), (int) AntiNoiseMode::Off, (int) AntiNoiseMode::Linear,
                           (int) AntiNoiseMode::High);
    audioIgnoreHitsWhilePlaying = readBool (xml, "audioIgnoreHitsWhilePlaying");
    linkSeqToGrid = xml.hasAttribute ("linkSeqToGrid") ? (int) readBool (xml, "linkSeqToGrid") : 1;
    midiTriggerChn = inRangeOr (readInt (xml, "midiTriggerChn", 0), -1, 16, -1);
}

// Replaces a pattern's points by those of a stored point text, with the current tensions.
void KOLVEXAudioProcessor::restorePattern (Pattern& target, const juce::String& text)
{
    target.loadStoredText (text.toStdString());
    handTensionsTo (target);
}

//==============================================================================
// Settings file

// JUCE keeps a user's settings in ~/.<name> on Linux; they belong in the XDG
// config folder: $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config.
juce::PropertiesFile::Options KOLVEXAudioProcessor::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KOL-VEX";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

   #if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = xdg.startsWithChar ('/') ? juce::File (xdg) : juce::File ("~/.config");
    options.folderName = base.getChildFile (options.applicationName).getFullPathName();
   #endif

    return options;
}

// Closing first makes getUserSettings() read the file from disk again, so every
// load sees what any instance saved last. A file that JUCE's XML parser cannot
// read safely is set aside under another name, whole, and the defaults apply.
juce::PropertiesFile* KOLVEXAudioProcessor::openSettings()
{
    settings.closeFiles();

    const auto file = settings.getStorageParameters().getDefaultFile();
    juce::MemoryBlock content;

    if (file.loadFileAsData (content) && ! isSafeToParse (static_cast<const char*> (content.getData()), content.getSize()))
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));

    return settings.getUserSettings();
}

void KOLVEXAudioProcessor::loadSettings()
{
    auto* file = openSettings();
    if (file == nullptr)
        return;

    // The file is the user's to edit: values that do not read give the defaults,
    // and the window's scale and size are held to what it can show.
    const auto setting = [file] (const char* key, auto fallback)
    {
        auto value = fallback;
        return readNumber (file->getValue (key), value) ? value : fallback;
    };

    scale = (float) juce::jlimit (minScale, maxScale, setting ("scale", 1.0));
    width = juce::jlimit (minWindowSize, maxWindowSize, setting ("width", 640));
    height = juce::jlimit (minWindowSize, maxWindowSize, setting ("height", 640));

    for (int i = 0; i < (int) paintPatterns.size(); ++i)
    {
        const auto text = file->getValue ("paintpat" + juce::String (i));

        if (text.isNotEmpty())
            restorePattern (*paintPatterns[(size_t) i], text);
    }
}

void KOLVEXAudioProcessor::saveSettings()
{
    if (auto* file = openSettings())
    {
        file->setValue ("scale", (double) scale);
        file->setValue ("width", width);
        file->setValue ("height", height);

        for (int i = 0; i < (int) paintPatterns.size(); ++i)
            file->setValue ("paintpat" + juce::String (i), juce::String (Pattern::toText (paintPatterns[(size_t) i]->getPoints())));
    }

    // JUCE writes a temporary file beside the old one and renames it over it.
    settings.saveIfNeeded();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KOLVEXAudioProcessor();
}
