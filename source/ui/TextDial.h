#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

// How a dial writes its value.
enum class TextDialMode
{
    Percent = 0,
    Frequency
};

class TextDial : public juce::SettableTooltipClient, public juce::Component
{
public:
    TextDial (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, TextDialMode mode,
              float fontSize, juce::Colour colour);
    ~TextDial() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    juce::String paramId;
    juce::String name;
    TextDialMode mode;
    float fontSize;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDial)
};
