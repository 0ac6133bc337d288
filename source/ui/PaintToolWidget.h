#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class KOLVEXAudioProcessor;

// The strip above the pattern view: the paint patterns as thumbnails, eight to a
// page, to pick the stamp, turn pages and switch to editing the selected one.
class PaintToolWidget : public juce::Component, private juce::Timer
{
public:
    explicit PaintToolWidget (KOLVEXAudioProcessor& p);
    ~PaintToolWidget() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The eight thumbnail rectangles of the page.
    std::vector<juce::Rectangle<int>> getPatRects() const;

    // Button actions
    void onPaintEditButton();
    void onPrevPageButton();
    void onNextPageButton();

    // Shown, lit and labelled by the editor's re-layout
    juce::TextButton editButton, nextButton, prevButton;
    juce::Label pageLabel;

private:
    void timerCallback() override;
    void sendPageChangeAsync();

    KOLVEXAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintToolWidget)
};
