#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class SequencerWidget : public juce::Component
{
public:
    explicit SequencerWidget (KOLVEXAudioProcessor& p);
    ~SequencerWidget() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerWidget)
};
