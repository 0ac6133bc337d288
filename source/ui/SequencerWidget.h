#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "GridSelector.h"
#include "OnScreen.h"
#include "Sequencer.h"

#include <memory>

class KOLVEXAudioProcessor;

// The sequencer's tool bar, shown above the pattern view in the Seq mode: what
// a mouse edit does, which shape painting lays down, randomising, clearing,
// resetting and applying the cells, and the step size with its link to the grid.
// It acts on the processor's sequencer and keeps only the random range itself.
class SequencerWidget : public juce::Component, private juce::Timer
{
public:
    explicit SequencerWidget (KOLVEXAudioProcessor& p);
    ~SequencerWidget() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {} // the strip's own background does nothing

    static juce::Colour getEditModeColour (SeqEditMode mode);
    static juce::PopupMenu createRandomMenu();

    // Lights the tool of the current edit mode and colours what follows it.
    void updateButtonsState();

    void onEditModeButton (SeqEditMode mode);
    void onShapeButton (CellShape shape);
    void onRandomButton();
    void onRandomMenuButton();
    std::function<void (int)> randomMenuCallback();
    void onRandomMenuResult (int id);
    void onRandomRangeChange();
    void onClearButton();
    void onResetButton();
    void onApplySequencer();
    void onLinkButton();

    std::unique_ptr<GridSelector> stepSelector;
    juce::TextButton paintModeButton, skewModeButton, tensionModeButton, flipXModeButton;
    juce::TextButton emptyShapeButton, startPointShapeButton, endPointShapeButton, flatShapeButton, paintPatternShapeButton;
    juce::TextButton randomButton, randomMenuButton;
    juce::Slider randomRangeSlider;
    juce::TextButton clearButton, applyButton, resetButton;
    juce::TextButton linkButton;
    double randomMin = 0.0;
    double randomMax = 1.0;

private:
    KOLVEXAudioProcessor& audioProcessor;

    void addEditModeButton (juce::TextButton& button, const juce::String& text, SeqEditMode mode);
    void addShapeButton (juce::TextButton& button, CellShape shape);
    void addTransparentButton (juce::TextButton& button, std::function<void()> onClick);
    void linkGridAsync();

    void paintShapeIcons (juce::Graphics& g);
    void paintRandomIcons (juce::Graphics& g);
    void paintLinkIcon (juce::Graphics& g);

    // The link to the grid is written by the view's wheel, the state, the button:
    // while it can be seen, the icon is drawn again whenever it differs from what it shows.
    void timerCallback() override;
    int drawnLink = -1;
    OnScreenWatch onScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerWidget)
};
