#include "TextDial.h"

#include "ParameterEdits.h"
#include "PluginProcessor.h"
#include "globals.h"

#include <cmath>

namespace
{
    // Pixels of drag for the whole range are 4 times these (40 times with Shift).
    constexpr float frequencyDragScale = 500.0f;
    constexpr float percentDragScale = 200.0f;
}

TextDial::TextDial (KOLVEXAudioProcessor& p, juce::String id, juce::String n, TextDialMode m, float size, juce::Colour c)
    : paramId (std::move (id)), name (std::move (n)), mode (m), fontSize (size), colour (c), audioProcessor (p)
{
    audioProcessor.params.addParameterListener (paramId, this);
}

TextDial::~TextDial()
{
    audioProcessor.params.removeParameterListener (paramId, this);
}

juce::RangedAudioParameter& TextDial::parameter() const
{
    return *audioProcessor.params.getParameter (paramId);
}

// Whole hertz; two decimals at most below 10 Hz; kilohertz with one decimal at
// most above 1000 Hz. juce::String writes at most six significant digits and
// no trailing zeros.
juce::String TextDial::frequencyText (float v)
{
    if (v > 1000.0f)
        return juce::String ((double) (std::round (v / 100.0f) / 10.0f)) + " kHz";
    if (v < 10.0f)
        return juce::String ((double) (std::round (100.0f * v) / 100.0f)) + " Hz";
    return juce::String ((double) std::round (v)) + " Hz";
}

// A whole percentage, truncated: 99.9 % reads 99%.
juce::String TextDial::percentText (float v)
{
    return juce::String ((int) (100.0f * v)) + "%";
}

void TextDial::paint (juce::Graphics& g)
{
    g.fillAll (globals::COLOR_BG);

    const float v = audioProcessor.params.getRawParameterValue (paramId)->load();
    g.setFont (juce::Font (fontSize));
    g.setColour (colour);

    const int w = getWidth(), h = getHeight();

    if (mode == TextDialMode::Frequency)
    {
        g.drawFittedText (frequencyText (v), getLocalBounds(), juce::Justification::centredLeft, 1);
    }
    else if (mode == TextDialMode::Percent)
    {
        g.drawFittedText (name, 0, 0, w, h / 2, juce::Justification::centred, 1);
        g.drawFittedText (percentText (v), 0, h - h / 2, w, h / 2, juce::Justification::centred, 1);
    }
}

void TextDial::mouseDown (const juce::MouseEvent& e)
{
    ParameterEdits::beginHiddenDrag (*this, e);
    dragValue = parameter().getValue();
    lastMousePos = e.getPosition();
    parameter().beginChangeGesture();
}

void TextDial::mouseDrag (const juce::MouseEvent& e)
{
    const float scale = mode == TextDialMode::Frequency ? frequencyDragScale : percentDragScale;
    const float divisor = scale * (e.mods.isShiftDown() ? 40.0f : 4.0f);
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + ParameterEdits::dragDelta (lastMousePos, e.getPosition(), divisor));
    lastMousePos = e.getPosition();
    ParameterEdits::setNotifying (parameter(), dragValue);
}

void TextDial::mouseUp (const juce::MouseEvent& e)
{
    ParameterEdits::endHiddenDrag (*this, e, localPointToGlobal (e.getMouseDownPosition()));
    parameter().endChangeGesture();
}

// A double-click arrives between the second press's mouse-down and mouse-up,
// whose gesture it joins: a gesture of its own would nest inside that one. A
// drag that follows in the same press carries on from the default.
void TextDial::mouseDoubleClick (const juce::MouseEvent&)
{
    dragValue = ParameterEdits::setToDefault (parameter());
}

void TextDial::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    ParameterEdits::wheel (parameter(), e, wheel);
}

void TextDial::parameterChanged (const juce::String&, float)
{
    repainter.request();
}
