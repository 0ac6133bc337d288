#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KOLVEXAudioProcessor;

// The window a processor opens. The window library makes the plug-in's own;
// a build without it (the headless tests, the engine benchmark) links one of
// its own instead, so the processor library itself holds no window component.
juce::AudioProcessorEditor* createPluginEditor (KOLVEXAudioProcessor& processor);
