#include "PluginProcessor.h"
#include "ParameterText.h"
#include "ProcessorInternals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

using namespace ProcessorInternals;

namespace
{
// What a host shows for a value, `scale` times the stored one with its unit, and
// the value it reads from a typed text, with or without the unit.
juce::AudioParameterFloatAttributes texts (double scale, int decimals, const juce::String& unit = {})
{
    const auto suffix = unit.isEmpty() ? juce::String() : " " + unit;

    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([=] (float v, int length)
        {
            const auto text = ParameterText::fixed (v * scale, decimals) + suffix;
            return length > 0 ? text.substring (0, length) : text;
        })
        .withValueFromStringFunction ([=] (const juce::String& text)
        {
            return (float) (ParameterText::leadingNumber (text) / scale);
        });
}

// The grid sizes by name, as the grid selector lists them, for an index into GRID_SIZES.
juce::AudioParameterIntAttributes gridSizeTexts()
{
    const auto& sizes = KOLVEXAudioProcessor::GRID_SIZES;

    return juce::AudioParameterIntAttributes()
        .withStringFromValueFunction ([&sizes] (int index, int) { return juce::String (sizes[(size_t) index]); })
        .withValueFromStringFunction ([&sizes] (const juce::String& text)
        {
            return ParameterText::nearestIndex (text, sizes.data(), (int) sizes.size());
        });
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    const auto linear = [] (float lo, float hi) { return NormalisableRange<float> (lo, hi); };
    const auto amount = texts (1.0, 3);           // the 0..1 and -1..1 amounts, to a thousandth
    const auto percent = texts (100.0, 1, "%");
    const auto cutoff = texts (1.0, 0, "Hz");     // whole hertz, the cutoffs' interval

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "pattern", 0 }, "Pattern", 1, 12, 1));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "mix", 0 }, "Mix", linear (0.0f, 1.0f), 1.0f, percent));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "patsync", 0 }, "Pattern Sync",
                                                        StringArray { "Off", "1/4 Beat", "1/2 Beat", "1 Beat", "2 Beats", "4 Beats" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "trigger", 0 }, "Trigger", StringArray { "Sync", "MIDI", "Audio" }, 0));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "sync", 0 }, "Sync",
                                                        StringArray { "Rate Hz", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "1/16t",
                                                                      "1/8t", "1/4t", "1/2t", "1/1t", "1/16.", "1/8.", "1/4.", "1/2.", "1/1." },
                                                        5));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "rate", 0 }, "Rate Hz", NormalisableRange<float> (0.1f, 5000.0f, 0.01f, 0.2f), 1.0f,
                                                       texts (1.0, 2, "Hz")));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "phase", 0 }, "Phase", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "min", 0 }, "Min", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "max", 0 }, "Max", linear (0.0f, 1.0f), 1.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "smooth", 0 }, "Smooth", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "attack", 0 }, "Attack", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "release", 0 }, "Release", linear (0.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tension", 0 }, "Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionatk", 0 }, "Attack Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "tensionrel", 0 }, "Release Tension", linear (-1.0f, 1.0f), 0.0f, amount));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "snap", 0 }, "Snap", false));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "grid", 0 }, "Grid", 0, 8, 2, gridSizeTexts()));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "anoise", 0 }, "Anti-Noise", StringArray { "Off", "Low", "Medium", "High" }, 2));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "seqstep", 0 }, "Sequencer Step", 0, 8, 2, gridSizeTexts()));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "algo", 0 }, "Audio Algorithm", StringArray { "Simple", "Drums" }, 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "threshold", 0 }, "Audio Threshold", linear (0.0f, 1.0f), 0.5f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "sense", 0 }, "Audio Sensitivity", linear (0.0f, 1.0f), 0.5f, amount));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "lowcut", 0 }, "Audio LowCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20.0f, cutoff));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "highcut", 0 }, "Audio HighCut", NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 20000.0f, cutoff));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "offset", 0 }, "Audio Offset", linear (-1.0f, 1.0f), 0.0f, amount));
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
      params (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    std::srand ((unsigned) std::time (nullptr));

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

    loadPaintPresets();   // the first paint patterns take their factory shapes

    sequencer = std::make_unique<Sequencer> (*this);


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

bool KOLVEXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}


void KOLVEXAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize = samplesPerBlock;

    handOff.dropLatency();   // a report the audio thread left is older than this one
    reportLatencyNow (latencyFor ((int) p.trigger->load(), sampleRate));
    clearLatencyBuffers();

    detector.resetFilters();
    detector.resetDetectors (sampleRate);

    engine.prepare (sampleRate);
    options.setSampleRate (sampleRate);
    onSlider();
}

//==============================================================================
// The block, as its steps

namespace
{
struct AudioBlockScope
{
    AudioBlockScope()  { inAudioBlock = true; }
    ~AudioBlockScope() { inAudioBlock = false; }
};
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

    engine.takeLongerLines (getSampleRate());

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
    midiInOut.beginBlock (midi, v.numSamples, blockOptions, engine.state().ypos);
    engine.startAtSongPosition (v);
    engine.processSamples (buffer, midi, v, blockOptions, runsInChunks());
    engine.updatePlayheadShown (v);
}

// The host's transport; a start or a stop also clears the latency rings.
void KOLVEXAudioProcessor::readTransport (BlockValues& v)
{
    const auto change = engine.readTransport (getPlayHead(), getSampleRate(), v);

    if (change == EnvelopeEngine::TransportChange::none)
        return;

    clearLatencyBuffers();

    if (change == EnvelopeEngine::TransportChange::stopped && showLatencyWarning)
    {
        showLatencyWarning = false;
        requestChangeMessage();
    }
}

// The channels of the buses that the buffer holds; false when there is no input or no output.
bool KOLVEXAudioProcessor::readChannels (BlockValues& v, int bufferChannels) const
{
    v.inputChannels = juce::jmin (getMainBusNumInputChannels(), bufferChannels);
    v.outputChannels = juce::jmin (getTotalNumOutputChannels(), bufferChannels);
    v.sidechainChannels = juce::jlimit (0, bufferChannels - v.inputChannels, getChannelCountOfBus (true, 1));
    return v.inputChannels > 0 && v.outputChannels > 0;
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
    v.displayWidth = engine.displayWidth;
    v.sampleRate = getSampleRate();

    v.endPos = v.phase == 0.0 ? 1.0 : v.phase;
    v.rateStep = v.rate / getSampleRate();
    v.range = v.max - v.min;
    v.cycleStep = engine.cycleStep (v);
}

void KOLVEXAudioProcessor::onSlider()
{
    const double sampleRate = getSampleRate();
    engine.updateSmoothing (sampleRate);
    updateTrigger (sampleRate);
    handOverTensions();
    updateSync (sampleRate);

    detector.setFilters (p.lowcut->load(), p.highcut->load(), sampleRate);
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
        options.alwaysPlaying = false;

    engine.stopRunsFor (trigger);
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
    const int sync = engine.updateSync (sampleRate);

    // The rate knob shows with "Rate Hz"; the knob row hides again unless the audio knobs hold it open.
    if (sync >= 0 && (sync == syncRateHz ? ! showKnobs : (showKnobs && ! showAudioKnobs)))
        toggleShowKnobs();
}

void KOLVEXAudioProcessor::setAntiNoise (int mode)
{
    options.setAntiNoise (mode, getSampleRate());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KOLVEXAudioProcessor();
}

//==============================================================================
// The plug-in state and the settings file

void KOLVEXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    codec.write (destData);
}

void KOLVEXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    codec.read (data, sizeInBytes);
}

void KOLVEXAudioProcessor::loadSettings()
{
    codec.loadSettings();
}

void KOLVEXAudioProcessor::saveSettings()
{
    codec.saveSettings();
}
