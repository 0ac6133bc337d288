#include "PluginProcessor.h"

#include "model/Presets.h"

#include <cmath>
#include <ctime>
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

    juce::PropertiesFile::Options options;
    options.applicationName = "KOL-VEX";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings.setStorageParameters (options);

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

    const auto& paintPresets = Presets::getPaintPresets();

    for (int i = 0; i < (int) paintPatterns.size(); ++i)
    {
        auto& paint = paintPatterns[(size_t) i];
        paint = std::make_unique<Pattern> (100 + i);

        if (i < (int) paintPresets.size())
        {
            for (const auto& point : Presets::parsePreset (paintPresets[(size_t) i]))
                paint->insertPoint (point.x, point.y, point.tension, point.type, true);
        }
        else
        {
            paint->insertPoint (0.0, 0.0, 0.0, Curve, true);
            paint->insertPoint (1.0, 1.0, 0.0, Curve, true);
        }

        paint->buildSegments();
    }

    sequencer = std::make_unique<Sequencer> (*this);
    pattern = patterns[0].get();
    viewPattern = patterns[0].get();

    preSamples.resize (displayBufferSize, 0.0);
    postSamples.resize (displayBufferSize, 0.0);
    audioHistory.resize (displayBufferSize, 0.0);

    smoother = std::make_unique<Smoother>();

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

bool KOLVEXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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

// Beats per cycle for each "sync" choice; "Rate Hz" takes its length from "rate" instead.
constexpr std::array<double, 18> syncBeats { 1.0, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 1.0 / 6.0, 1.0 / 3.0,
                                             2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0, 0.375, 0.75, 1.5, 3.0, 6.0 };

double frac (double v)
{
    return v - std::floor (v);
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

    for (int i = 0; i < v.numSamples; ++i)
        processSample (buffer, midi, i, v);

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
    // A tempo of 0, below or not finite gives no cycle length: keep the last valid one.
    if (! (std::isfinite (hostBpm) && hostBpm > 0.0))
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

double KOLVEXAudioProcessor::syncPosition (int sync, double phase) const
{
    return frac ((sync == syncRateHz ? ratePos : beatPos / syncQN) + phase);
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

    if (column != prevDisplayColumn)
    {
        preSamples[(size_t) column] = 0.0;
        postSamples[(size_t) column] = 0.0;
        prevDisplayColumn = column;
    }

    const double outL = (double) buffer.getSample (0, i);
    const double outR = v.outputChannels > 1 ? (double) buffer.getSample (1, i) : outL;

    auto& pre = preSamples[(size_t) column];
    auto& post = postSamples[(size_t) column];
    pre = std::max (pre, std::max (std::abs (beforeL), std::abs (beforeR)));
    post = std::max (post, std::max (std::abs (outL), std::abs (outR)));
}

int KOLVEXAudioProcessor::displayColumnAt (double phase, int width)
{
    // The width comes from the window; whatever it holds, stay inside the buffers.
    const double column = std::floor (phase * width);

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

    writeOutput (buffer, i, value, wetL, wetR, v);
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

    if (antiNoise == (int) AntiNoiseMode::Linear)
    {
        newWeight = (double) (n - c) / n;
        oldWeight = (double) c / n;
    }
    else
    {
        newWeight = (std::cos (juce::MathConstants<double>::pi * c / n) + 1.0) / 2.0;
        oldWeight = 1.0 - newWeight;
    }

    wetL = wetL * newWeight + oldL * oldWeight;
    wetR = wetR * newWeight + oldR * oldWeight;
    xfadeCountdown = c - 1;
}

template <typename T>
void KOLVEXAudioProcessor::writeOutput (juce::AudioBuffer<T>& buffer, int i, double value, double wetL, double wetR,
                                        const BlockValues& v)
{
    if (outputCV)
    {
        for (int c = 0; c < v.outputChannels; ++c)
            buffer.setSample (c, i, (T) value);

        return;
    }

    const double dry = 1.0 - v.mix;
    buffer.setSample (0, i, (T) (wetL * v.mix + (double) buffer.getSample (0, i) * dry));

    for (int c = 1; c < v.outputChannels; ++c)
        buffer.setSample (c, i, (T) (wetR * v.mix + (double) buffer.getSample (c, i) * dry));
}

void KOLVEXAudioProcessor::onPlay()
{
    std::fill (preSamples.begin(), preSamples.end(), 0.0);
    std::fill (postSamples.begin(), postSamples.end(), 0.0);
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
        postToMessageThread ([this] { sendChangeMessage(); });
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

void KOLVEXAudioProcessor::clearLatencyBuffers() {}

template <typename T>
void KOLVEXAudioProcessor::detectTransients (const juce::AudioBuffer<T>& buffer, int i, const BlockValues& v,
                                             double& delayedL, double& delayedR)
{
    delayedL = (double) buffer.getSample (0, i);
    delayedR = v.inputChannels > 1 ? (double) buffer.getSample (1, i) : delayedL;
}

void KOLVEXAudioProcessor::takeHitEffect (juce::MidiBuffer&, int, const BlockValues&) {}

template <typename T>
void KOLVEXAudioProcessor::writeMonitor (juce::AudioBuffer<T>&, int, const BlockValues&) {}

void KOLVEXAudioProcessor::advanceDetection() {}

//==============================================================================
// MIDI and pattern switching

void KOLVEXAudioProcessor::queuePattern (int number)
{
    queuedPatternCountdown = 0;
    queuedPattern = number;
}

void KOLVEXAudioProcessor::startMidiTrigger() {}

void KOLVEXAudioProcessor::processMidiBlock (juce::MidiBuffer&, const BlockValues&) {}
void KOLVEXAudioProcessor::processDueNotes (const BlockValues&) {}
void KOLVEXAudioProcessor::processDueSwitch() {}

//==============================================================================
// UI state and hand-offs to the window

void KOLVEXAudioProcessor::parameterChanged (const juce::String&, float) {}

void KOLVEXAudioProcessor::parameterValueChanged (int, float)
{
    paramChanged = true;
}

void KOLVEXAudioProcessor::setUIMode (UIMode) {}
void KOLVEXAudioProcessor::toggleShowKnobs() {}
void KOLVEXAudioProcessor::onTensionChange() {}

int KOLVEXAudioProcessor::getCurrentGrid()
{
    return GRID_SIZES[(size_t) juce::jlimit (0, (int) GRID_SIZES.size() - 1, (int) p.grid->load())];
}

void KOLVEXAudioProcessor::createUndoPointFromSnapshot (std::vector<PPoint>) {}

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

void KOLVEXAudioProcessor::loadProgram (int) {}
void KOLVEXAudioProcessor::restorePaintPatterns() {}

//==============================================================================
// Plug-in state

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void KOLVEXAudioProcessor::setStateInformation (const void*, int) {}

//==============================================================================
// Settings file

void KOLVEXAudioProcessor::loadSettings() {}
void KOLVEXAudioProcessor::saveSettings() {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KOLVEXAudioProcessor();
}
