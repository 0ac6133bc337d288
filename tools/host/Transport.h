#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// A simulated host transport: a steady tempo in 4/4, a song position kept in
// quarter notes and in samples, and an optional loop that sends the position
// back to the loop start when it reaches the loop end, as a host's cycle does.
class Transport : public juce::AudioPlayHead
{
public:
    struct Loop
    {
        double startPpq = 0.0;
        double endPpq = 4.0;
    };

    struct Settings
    {
        double sampleRate = 48000.0;
        double bpm = 120.0;
        double startPpq = 0.0;
        bool playing = true;
        std::optional<Loop> loop;
    };

    explicit Transport (const Settings& settings);

    juce::Optional<PositionInfo> getPosition() const override;

    // Moves the position on by numSamples, which must not pass the loop end.
    void advance (int numSamples);

    void stop() { settings.playing = false; }

    // How many samples may pass before the loop sends the position back;
    // a render splits its blocks there. Without a loop: no limit.
    juce::int64 samplesUntilLoopEnd() const;

    double ppqPosition() const { return anchorPpq + (double) sinceAnchor / samplesPerQuarterNote(); }
    juce::int64 samplePosition() const { return samples; }

private:
    double samplesPerQuarterNote() const { return settings.sampleRate * 60.0 / settings.bpm; }

    // The position in quarter notes is counted from an anchor in whole samples, so
    // it does not drift however many blocks pass; the anchor moves at each loop.
    Settings settings;
    double anchorPpq;
    juce::int64 sinceAnchor = 0;
    juce::int64 samples;
};
