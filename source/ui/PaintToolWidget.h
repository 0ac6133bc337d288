#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class PaintToolWidget : public juce::Component
{
public:
    explicit PaintToolWidget (KOLVEXAudioProcessor& p);
    ~PaintToolWidget() override;

    // Shown, lit and labelled by the editor's re-layout
    juce::TextButton editButton, prevButton, nextButton;
    juce::Label pageLabel;

private:
    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintToolWidget)
};
