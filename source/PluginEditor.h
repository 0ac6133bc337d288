#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginProcessor.h"
#include "ui/CustomLookAndFeel.h"
#include "ui/View.h"

class KOLVEXAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::AudioProcessorValueTreeState::Listener,
                                   public juce::ChangeListener
{
public:
    explicit KOLVEXAudioProcessorEditor (KOLVEXAudioProcessor& audioProcessor);
    ~KOLVEXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void toggleUIComponents();

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    bool init = false;
    KOLVEXAudioProcessor& audioProcessor;
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<View> view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KOLVEXAudioProcessorEditor)
};
