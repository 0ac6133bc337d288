#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class AudioDisplay : public juce::Component
{
public:
    explicit AudioDisplay (KOLVEXAudioProcessor& p);
    ~AudioDisplay() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDisplay)
};
