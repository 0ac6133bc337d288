#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

#include "ViewMapping.h"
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
    PaintTool (KOLVEXAudioProcessor& audioProcessor, const ViewMapping& mapping);
    ~PaintTool();

    bool dragging = false;                 // a paint drag runs: the preview shows even outside the View
    std::unique_ptr<Pattern> stampPattern; // the stamp's points after mirroring
    int stampWidth = 100;                  // pixels, never negative
    int stampHeight = 150;
    int downWidth = 100; // signed size at mouse-down: negative when mirrored
    int downHeight = 150;
    bool invertX = false;      // extends to the left of the anchor
    bool invertY = false;      // extends upwards from the anchor
    bool snap = false;         // snap XOR Shift at the last mouse event
    juce::Point<int> mousePos; // the anchor: mouse while hovering, press point while dragging
    juce::Point<int> lastPos;  // last position of a right-button tension drag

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

    // Replaces the covered range of the shown pattern with the stamp.
    void applyStamp();
    // The stamp preview (curve and its end dots) into the View.
    void drawPreview (juce::Graphics& g);
    // The View pixels the preview covers, smoothed edges included.
    juce::Rectangle<int> previewArea() const;

    // The screen position the pointer returns to after a gesture: the press point
    // through the event component's transforms.
    static juce::Point<int> screenPositionOfPress (const juce::MouseEvent& e);

    // The selected paint pattern (the processor's paintTool, held to the list).
    Pattern& selectedPaintPattern() const;

private:
    KOLVEXAudioProcessor& audioProcessor;
    const ViewMapping& mapping;

    // What the gesture started on, so a pattern replaced meanwhile is not written.
    Pattern* downPattern = nullptr; // the shown pattern at mouse-down
    std::uint64_t downVersion = 0;
    Pattern* downPaintPattern = nullptr; // the paint pattern a tension drag changes
    std::uint64_t downPaintVersion = 0;

    // The preview as drawn, built again only when what it is drawn from changes:
    // the scene asks for its area at every tick and paint.
    struct Preview
    {
        SceneKey key;
        juce::Path curve;
        std::array<juce::Point<float>, 2> dots; // at the first and the last stamp point
        juce::Rectangle<int> area;
    };
    mutable Preview preview;

    const Preview& currentPreview() const;
    SceneKey previewKey() const;

    void tensionDrag (const juce::MouseEvent& e);
    void sizingDrag (const juce::MouseEvent& e);
    // Fills stampPattern (a scratch) from the selected paint pattern, mirrored as
    // the stamp is; for the preview also with that pattern's tensions.
    void fillStamp (bool forApplication, const juce::Rectangle<double>& b) const;
    bool isSnapping (const juce::MouseEvent& e) const;
};
