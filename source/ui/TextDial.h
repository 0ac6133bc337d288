#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HandOff.h"

class KOLVEXAudioProcessor;

// How a dial writes its value.
enum class TextDialMode
{
    Percent = 0,
    Frequency
};

// A control that is nothing but text: it writes a parameter's value and changes
// it when dragged over, wheeled or double-clicked.
class TextDial : public juce::SettableTooltipClient,
                 public juce::Component,
                 private juce::AudioProcessorValueTreeState::Listener
{
public:
    TextDial (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, juce::String name, TextDialMode mode,
              float fontSize, juce::Colour colour);
    ~TextDial() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The texts the two modes write for the real value v.
    static juce::String frequencyText (float v);
    static juce::String percentText (float v);

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    juce::RangedAudioParameter& parameter() const;

    juce::String paramId;
    juce::String name;
    TextDialMode mode;
    float fontSize;
    juce::Colour colour;
    KOLVEXAudioProcessor& audioProcessor;
    float dragValue = 0.0f;
    juce::Point<int> lastMousePos;

    // Repaints for the parameter listener, which runs on whichever thread changed the parameter.
    HandOff repainter { [this] { repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDial)
};
