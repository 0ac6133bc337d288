#include "AudioDisplay.h"

#include "PluginProcessor.h"

AudioDisplay::AudioDisplay (KOLVEXAudioProcessor& p) : audioProcessor (p)
{
}

AudioDisplay::~AudioDisplay() = default;
