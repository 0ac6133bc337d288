#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OnScreen.h"

#include <vector>

class KOLVEXAudioProcessor;

// The strip above the pattern view: the paint patterns as thumbnails, eight to a
// page, to pick the stamp, turn pages and switch to editing the selected one.
// It repaints every frame while it can be seen, and runs no timer otherwise.
class PaintToolWidget : public juce::Component, private juce::Timer
{
public:
    explicit PaintToolWidget (KOLVEXAudioProcessor& p);
    ~PaintToolWidget() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // What the editor's re-layout shows: whether the shown pattern is the
    // selected paint pattern being edited, and which page of eight is open.
    void showEditing (bool editing);
    void showPage (int page);

    // The eight thumbnail rectangles of the page.
    std::vector<juce::Rectangle<int>> getPatRects() const;

    // Button actions
    void onPaintEditButton();
    void onPrevPageButton();
    void onNextPageButton();

    juce::TextButton editButton, nextButton, prevButton;
    juce::Label pageLabel;

private:
    void timerCallback() override;
    void sendPageChangeAsync();

    KOLVEXAudioProcessor& audioProcessor;
    OnScreenWatch onScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintToolWidget)
};
