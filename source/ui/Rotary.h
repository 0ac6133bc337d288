#pragma once

#include "ParameterDial.h"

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

// A small round knob bound to one parameter by id. It shows the value on a
// 260-degree arc and writes its name underneath, or the value while dragged.
class Rotary : public ParameterDial
{
public:
    Rotary (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, RotaryLabel label, bool isSymmetric,
            bool isAudioKnob);

    void paint (juce::Graphics& g) override;

    void draw_rotary_slider (juce::Graphics& g, float normalisedValue);
    void draw_label_value (juce::Graphics& g, float value);

    // The text a knob with this label writes for the real value v while it is dragged.
    static juce::String valueText (RotaryLabel label, float v);

private:
    // The value is written in place of the name while the knob is dragged.
    void draggingChanged() override { repaint(); }

    juce::String name;
    RotaryLabel label;
    bool isSymmetric;
    bool isAudioKnob;
    float arcAngle = 2.268928f; // half the sweep: 130 degrees

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rotary)
};
