#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel laid over the whole window with the name, the version, the credits
// and hints on the less visible gestures. Hidden until the settings menu shows
// it; a press anywhere on it hides it again.
class About : public juce::Component
{
public:
    About();
    ~About() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
