#include "TextDial.h"

#include "PluginProcessor.h"

TextDial::TextDial (KOLVEXAudioProcessor& p, juce::String id, juce::String n, TextDialMode m, float size, juce::Colour c)
    : audioProcessor (p), paramId (std::move (id)), name (std::move (n)), mode (m), fontSize (size), colour (c)
{
}

TextDial::~TextDial() = default;
