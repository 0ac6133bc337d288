#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Audio files in and out: input in any format JUCE reads here (WAV, AIFF),
// output always as 32-bit float WAV so a render is written without loss.
class WavFile
{
public:
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    static std::optional<Audio> read (const juce::File& file, juce::String& error);
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, juce::String& error);
};
