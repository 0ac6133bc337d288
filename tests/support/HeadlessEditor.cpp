#include "EditorFactory.h"

#include "PluginProcessor.h"

// The headless tests link the processor without the window library: they get
// JUCE's generic editor instead of the plug-in's own.
juce::AudioProcessorEditor* createPluginEditor (KOLVEXAudioProcessor& processor)
{
    return new juce::GenericAudioProcessorEditor (processor);
}
