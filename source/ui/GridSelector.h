#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class GridSelector : public juce::SettableTooltipClient, public juce::Component
{
public:
    explicit GridSelector (KOLVEXAudioProcessor& p, bool isSeqStep);
    ~GridSelector() override;

private:
    KOLVEXAudioProcessor& audioProcessor;
    bool isSeqStep;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSelector)
};
