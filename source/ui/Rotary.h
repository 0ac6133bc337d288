#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HandOff.h"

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

// A small round knob bound to one parameter by id. It shows the value on a
// 260-degree arc and writes its name underneath, or the value while dragged.
class Rotary : public juce::SettableTooltipClient,
               public juce::Component,
               private juce::AudioProcessorValueTreeState::Listener
{
public:
    Rotary (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, RotaryLabel label,
            bool isSymmetric, bool isAudioKnob);
    ~Rotary() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void draw_rotary_slider (juce::Graphics& g, float normalisedValue);
    void draw_label_value (juce::Graphics& g, float value);

    // The text a knob with this label writes for the real value v while it is dragged.
    static juce::String valueText (RotaryLabel label, float v);

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    juce::RangedAudioParameter& parameter() const;

    juce::String paramId;
    juce::String name;
    RotaryLabel label;
    KOLVEXAudioProcessor& audioProcessor;
    bool isSymmetric;
    bool isAudioKnob;
    float arcAngle = 2.268928f;   // half the sweep: 130 degrees
    float dragScale = 100.0f;     // 400 px sweep the range, 4000 with Shift
    float dragValue = 0.0f;
    juce::Point<int> lastMousePos;
    juce::Point<int> mouseDownScreenPos;
    bool isDragging = false;

    // Repaints for the parameter listener, which runs on whichever thread changed the parameter.
    HandOff repainter { [this] { repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rotary)
};
