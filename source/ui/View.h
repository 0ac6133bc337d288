#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class View : public juce::Component
{
public:
    explicit View (KOLVEXAudioProcessor& p);
    ~View() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (View)
};
