#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class About : public juce::Component
{
public:
    About();
    ~About() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
