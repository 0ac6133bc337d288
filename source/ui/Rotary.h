#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

// How a knob writes its value while it is dragged.
enum class RotaryLabel
{
    Hz = 0,
    HzHighCut,
    HzLowCut,
    GainDb,
    HzFine,
    Percent,
    PercentPlain,
    Decimal1,
    Decimal2,
    PercentFine,
    OffsetMs
};

class Rotary : public juce::SettableTooltipClient, public juce::Component
{
public:
    Rotary (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, RotaryLabel label,
            bool isSymmetric, bool isAudioKnob);
    ~Rotary() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    juce::String paramId;
    RotaryLabel label;
    bool isSymmetric;
    bool isAudioKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rotary)
};
