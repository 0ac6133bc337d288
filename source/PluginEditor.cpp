#include "PluginEditor.h"

#include "globals.h"

KOLVEXAudioProcessorEditor::KOLVEXAudioProcessorEditor (KOLVEXAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), audioProcessor (p)
{
    setSize (audioProcessor.width, audioProcessor.height);
    view = std::make_unique<View> (audioProcessor);
    addAndMakeVisible (*view);
    customLookAndFeel = std::make_unique<CustomLookAndFeel>();
    setLookAndFeel (customLookAndFeel.get());
    init = true;
    resized();
}

KOLVEXAudioProcessorEditor::~KOLVEXAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void KOLVEXAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (globals::COLOR_BG);
}

void KOLVEXAudioProcessorEditor::resized()
{
    if (! init)
        return;
    view->setBounds (0, 110, getWidth(), juce::jmax (0, getHeight() - 110));
}

void KOLVEXAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}
void KOLVEXAudioProcessorEditor::parameterChanged (const juce::String&, float) {}
void KOLVEXAudioProcessorEditor::toggleUIComponents() {}

// The processor's editor lives with the window code, so the processor library
// itself links no window component.
juce::AudioProcessorEditor* KOLVEXAudioProcessor::createEditor()
{
    return new KOLVEXAudioProcessorEditor (*this);
}
