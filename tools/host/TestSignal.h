#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Generated input signals. Every one is the same on all channels and the same
// on every run (the noise is seeded), so renders can be compared sample by sample.
class TestSignal
{
public:
    enum class Kind
    {
        Sine,   // 440 Hz at half scale
        Sweep,  // a sine at half scale gliding from 110 Hz to 1760 Hz over the whole length
        Noise,  // white noise at half scale
        Clicks, // a one-sample impulse at full scale on every beat
        Silence
    };

    static std::optional<Kind> kindFromName (const juce::String& name);

    static juce::AudioBuffer<float> generate (Kind kind, int numChannels, int numSamples, double sampleRate, double bpm,
                                              juce::int64 seed = 1);

private:
    static void fillChannel (Kind kind, float* samples, int numSamples, double sampleRate, double bpm, juce::int64 seed);
};
