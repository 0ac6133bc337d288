#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "ViewTool.h"

class KOLVEXAudioProcessor;

// The paint-mode stamp of the pattern view: the selected paint pattern scaled into
// a rectangle that follows the mouse; a click replaces the part of the shown pattern
// under the rectangle with it. A drag sizes (and, past the anchor, mirrors) the
// rectangle; a right-button drag changes the paint pattern's tensions.
// The View's tool in the Paint mode. Message thread only.
class PaintTool : public ViewTool
{
public:
    explicit PaintTool (KOLVEXAudioProcessor& audioProcessor);
    ~PaintTool();

    bool dragging = false;                 // a paint drag runs: the preview shows even outside the View
    std::unique_ptr<Pattern> stampPattern; // the stamp's points after mirroring
    int stampWidth = 100;                  // pixels, never negative
    int stampHeight = 150;
    int downWidth = 100; // signed size at mouse-down: negative when mirrored
    int downHeight = 150;
    juce::Rectangle<int> viewBounds; // the View's drawing window, set by View::resized
    bool invertX = false;            // extends to the left of the anchor
    bool invertY = false;            // extends upwards from the anchor
    bool snap = false;               // snap XOR Shift at the last mouse event
    juce::Point<int> mousePos;       // the anchor: mouse while hovering, press point while dragging
    juce::Point<int> lastPos;        // last position of a right-button tension drag

    // The stamp rectangle in View pixels.
    juce::Rectangle<double> getBounds() const;

    // Paint-mode mouse handling, called by the View after its own steps.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    // Returns the pointer to the press point; a left click applies the stamp.
    void mouseUp (const juce::MouseEvent& e) override;

    // The preview shows while the mouse is over the View or a drag runs.
    void drawOverCurve (juce::Graphics& g, bool mouseOver) override;
    void addToScene (ViewScene& scene, bool mouseOver) const override;

    // Fills stampPattern from the selected paint pattern, mirrored as the stamp is,
    // with that pattern's tensions, for the preview.
    void preparePreview();
    // Replaces the covered range of the shown pattern with the stamp.
    void applyStamp();
    // The stamp preview (curve and its end dots) into the View.
    void drawPreview (juce::Graphics& g);

    // The screen position the pointer returns to after a gesture: the press point
    // through the event component's transforms.
    static juce::Point<int> screenPositionOfPress (const juce::MouseEvent& e);

    // The selected paint pattern (the processor's paintTool, held to the list).
    Pattern& selectedPaintPattern() const;

private:
    KOLVEXAudioProcessor& audioProcessor;

    // What the gesture started on, so a pattern replaced meanwhile is not written.
    Pattern* downPattern = nullptr; // the shown pattern at mouse-down
    std::uint64_t downVersion = 0;
    Pattern* downPaintPattern = nullptr; // the paint pattern a tension drag changes
    std::uint64_t downPaintVersion = 0;

    void tensionDrag (const juce::MouseEvent& e);
    void sizingDrag (const juce::MouseEvent& e);
    void fillStamp (bool forApplication, const juce::Rectangle<double>& b);
    bool isSnapping (const juce::MouseEvent& e) const;
};
