#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KOLVEXAudioProcessor;

class SettingsButton : public juce::Component
{
public:
    explicit SettingsButton (KOLVEXAudioProcessor& p);
    ~SettingsButton() override;
    std::function<void()> onScaleChange, onToggleUI, onAbout;   // set by the editor

private:
    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};
