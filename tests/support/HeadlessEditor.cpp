#include "PluginProcessor.h"

// The headless tests link the processor without the window library: they get
// JUCE's generic editor instead of the plug-in's own.
juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
