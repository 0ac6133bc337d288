#pragma once

#include "ParameterDial.h"

// How a dial writes its value.
enum class TextDialMode
{
    Percent = 0,
    Frequency
};

// A control that is nothing but text: it writes a parameter's value and changes
// it when dragged over, wheeled or double-clicked.
class TextDial : public ParameterDial
{
public:
    TextDial (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, TextDialMode mode, float fontSize,
              juce::Colour colour);

    void paint (juce::Graphics& g) override;

    // The texts the two modes write for the real value v.
    static juce::String frequencyText (float v);
    static juce::String percentText (float v);

private:
    juce::String name;
    TextDialMode mode;
    float fontSize;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDial)
};
