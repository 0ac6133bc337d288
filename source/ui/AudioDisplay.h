#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OnScreen.h"

class KOLVEXAudioProcessor;

// What the audio trigger has been hearing: one column per pixel of the recent
// input level, oldest on the left, hits marked, the threshold drawn across. Its
// width is the length of the processor's level ring, so one entry falls on one
// column. It repaints every frame while it can be seen, and runs no timer
// otherwise.
class AudioDisplay : public juce::Component, private juce::Timer
{
public:
    explicit AudioDisplay (KOLVEXAudioProcessor& p);
    ~AudioDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    KOLVEXAudioProcessor& audioProcessor;
    OnScreenWatch onScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDisplay)
};
