#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's look: its colours, the embedded typeface for every text, button
// shapes chosen by the button's component ID ("button" for outlined or filled
// boxes, "leftPattern", "pattern" and "rightPattern" for the segmented pattern
// bar), the combo-box body and the popup-menu border. The buttons of JUCE's
// own windows that draw with it (the file dialog, message boxes, the
// Standalone's bars) stay readable in its green. A message box of a component in
// the plug-in's window opens inside that window.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted,
                               bool down) override;
    int getPopupMenuBorderSize() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

private:
    void drawPlainButton (juce::Graphics& g, juce::Button& button, juce::Colour colour, bool highlighted, bool down);

    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
