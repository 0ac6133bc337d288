#include "PluginProcessor.h"
#include "ParameterText.h"
#include "ProcessorInternals.h"

#include <cstdlib>
#include <ctime>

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

    // room for the longest cycle at the tempo last seen: the audio thread never grows the lines
    delayReserve.clear();
    delayL.reserve (longestDelay (sampleRate, lastBpm));
    delayR.reserve (longestDelay (sampleRate, lastBpm));
    resizeDelays (sampleRate, true);
    options.setSampleRate (sampleRate);
    reserveCrossfadeTable (sampleRate);
    onSlider();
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
