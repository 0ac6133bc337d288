#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ViewMapping.h"

class KOLVEXAudioProcessor;
class Pattern;
struct ViewScene;

// One selected point: its pattern position and its place inside the selection area
// (0 at the left/top edge, 1 at the right/bottom edge).
struct SelPoint
{
    std::uint64_t id;
    double x;
    double y;
    double areaX;
    double areaY;
};

// The multi-point selection of the pattern view: a rubber band selects points, and
// the four-cornered area around them is moved, scaled, mirrored or skewed by its
// handles. A plain class held by the View, which calls it from its mouse handlers
// and draws it. Message thread only.
class Multiselect
{
public:
    Multiselect (KOLVEXAudioProcessor& audioProcessor, const ViewMapping& mapping);

    // What the mouse is over: -1 nothing, 0 inside the area, 1..8 the handles
    // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    int hoverHandle = -1;
    std::vector<SelPoint> selectionPoints;

    // Corners in View pixels, in the order top-left, top-right, bottom-left, bottom-right
    enum Corner
    {
        topLeft = 0,
        topRight,
        bottomLeft,
        bottomRight
    };
    using Corners = std::array<juce::Point<double>, 4>;
    static constexpr Corners defaultArea { { { 0.0, 0.0 }, { 1.0, 0.0 }, { 0.0, 1.0 }, { 1.0, 1.0 } } };

    Corners selectionArea = defaultArea;
    Corners areaRel {};                 // corners relative to downBounds, taken at mouse-down
    bool flippedX = false;              // the running drag has crossed left and right edges
    bool flippedY = false;              // ... top and bottom edges
    juce::Rectangle<double> downBounds; // bounding box of the area at mouse-down
    Corners areaAtDown = defaultArea;

    // Mouse handling, called by the View
    void mouseMove (const juce::MouseEvent& e);
    void mouseDown (const juce::MouseEvent& e);
    void mouseDrag (const juce::MouseEvent& e);
    void mouseUp (const juce::MouseEvent& e);

    // Rubber band from start to end (View pixels): replaces the selection, or with
    // Shift adds to it, with Ctrl removes from it.
    void makeSelection (const juce::MouseEvent& e, juce::Point<int> start, juce::Point<int> end);
    // Re-reads the selected points from the shown pattern (dropping ids that are gone)
    // and rebuilds the area as their bounding box.
    void recalcSelectionArea();
    // Maps the area onto the selected points and writes them into the shown pattern.
    void updatePointsToSelection();
    // Erases the selected points from the shown pattern; the caller records the undo step around it.
    void deleteSelectedPoints();

    // Selection state for the View's menus and timer
    void clearSelection();
    void selectAll();
    bool isEmpty() const { return selectionPoints.empty(); }

    // Spans and handles, as drawn and hit-tested
    bool spansX() const;
    bool spansY() const;
    bool showsHandles() const;               // two or more points that span some distance
    bool isHandleOffered (int handle) const; // handle 1..8
    juce::Point<int> getHandlePosition (int handle) const;
    // The area's corners each pushed 8 px outward, as a closed quadrilateral.
    juce::Path getOutlinePath() const;

    // Drawing: the area fill under the curve, and the points, outline and handles over it.
    void drawAreaFill (juce::Graphics& g) const;
    void drawSelection (juce::Graphics& g) const;
    // What that drawing shows, for the View's scene: the area with its points as
    // one mark, and each handle as a mark of its own, so that hovering a handle
    // repaints only the handle left and the one entered.
    void addToScene (ViewScene& scene) const;

private:
    KOLVEXAudioProcessor& audioProcessor;
    const ViewMapping& mapping;

    // The pattern and its version at mouse-down: a drag whose pattern has since been
    // replaced (switch, undo, load) stops writing.
    Pattern* dragPattern = nullptr;
    std::uint64_t dragVersion = 0;

    bool dragIsCurrent() const;
    void skewDrag (const juce::MouseEvent& e);
    void moveScaleDrag (const juce::MouseEvent& e);
    juce::Point<double> handleCorner (int handle) const;
    bool isSnapping (const juce::MouseEvent& e) const;
};
