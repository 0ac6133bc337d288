#include "Rotary.h"

#include "PluginProcessor.h"

Rotary::Rotary (KOLVEXAudioProcessor& p, juce::String id, juce::String name, RotaryLabel l, bool symmetric, bool audioKnob)
    : audioProcessor (p), paramId (std::move (id)), label (l), isSymmetric (symmetric), isAudioKnob (audioKnob)
{
    setName (name);
}

Rotary::~Rotary() = default;
