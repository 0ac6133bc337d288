#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OnScreen.h"

#include <vector>

#include "ViewPicture.h"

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

    // One frame of the strip's timer at once, for callers that keep a pace of their own.
    void tick() { timerCallback(); }

private:
    // Each tick repaints the thumbnails whose drawing changed (the paint pattern
    // shown, its points or tensions, whether it is selected or edited), and
    // nothing while the strip cannot be seen: once seen again it repaints all.
    void timerCallback() override;
    SceneKey thumbnailKey (int slot) const;
    void sendPageChangeAsync();

    KOLVEXAudioProcessor& audioProcessor;
    std::vector<SceneKey> drawnThumbnails;
    bool wholeStripStale = true;
    OnScreenWatch onScreen; // last: it starts and stops the timer from construction on
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaintToolWidget)
};
