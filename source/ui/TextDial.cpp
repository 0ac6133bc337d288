#include "TextDial.h"

#include "PluginProcessor.h"
#include "globals.h"

#include <cmath>

namespace
{
// Pixels of drag for the whole range are 4 times these (40 times with Shift).
constexpr float frequencyDragScale = 500.0f;
constexpr float percentDragScale = 200.0f;
}

// The dial repaints only as its value changes, not when a drag begins or ends.
TextDial::TextDial (KOLVEXAudioProcessor& p, juce::String id, juce::String n, TextDialMode m, float size, juce::Colour c)
    : ParameterDial (p, std::move (id), m == TextDialMode::Frequency ? frequencyDragScale : percentDragScale),
      name (std::move (n)),
      mode (m),
      fontSize (size),
      colour (c)
{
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

    const float v = realValue();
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
