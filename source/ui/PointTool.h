#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

#include "ViewTool.h"

class View;

// The pattern view's tool in the Normal and PaintEdit modes: the shown pattern's
// points and tension handles are hovered, dragged, inserted and deleted, a
// rubber band selects points, and the selection is moved, scaled, mirrored or
// skewed by its handles (the View's Multiselect). A right click on a point opens
// its type menu. Draws the handles and the points. Part of the View, whose
// drawing window, selection, rubber band and undo step it works with.
class PointTool : public ViewTool
{
public:
    explicit PointTool (View& view);

    int selectedPoint = -1;    // the point being dragged
    int selectedMidpoint = -1; // the segment whose tension is being dragged
    int hoverPoint = -1;
    int hoverMidpoint = -1;
    int rightClickPoint = -1; // the point whose type menu was opened
    double origTension = 0.0; // at the start of a tension drag
    int origY = 0;

    // Hit tests at a View position: the first point, or the first tension
    // handle, within reach; -1 for none.
    int getHoveredPoint (int x, int y);
    int getHoveredMidpoint (int x, int y);
    void insertNewPoint (const juce::MouseEvent& e);
    // Where the pointer reappears after a tension drag that began at x = sx:
    // on the curve, in screen coordinates.
    juce::Point<int> curvePointOnScreen (int sx);

    // The point's type menu and what its choice does. The handler holds the View
    // through a safe pointer and does nothing once it is gone.
    juce::PopupMenu createPointMenu (int pointIndex);
    std::function<void (int)> pointMenuHandler (int pointIndex);
    // Changes the type of the point at pointIndex, only while that index still
    // holds the point with pointId.
    void handlePointMenuResult (int pointIndex, std::uint64_t pointId, int result);

    // ViewTool
    bool ownsRightClick() const override { return rightClickPoint != -1; }
    void dropHover() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void endGesture() override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resync() override;
    void drawOverCurve (juce::Graphics& g, bool mouseOver) override;
    void addToScene (ViewScene& scene, bool mouseOver) const override;

private:
    View& view;

    void startPointOrTensionDrag (const juce::MouseEvent& e);
    void dragPoint (const juce::MouseEvent& e);
    void dragTension (const juce::MouseEvent& e);
    void returnPointerToCurve (const juce::MouseEvent& e);
    void showPointMenu();
    void drawHandlesAndPoints (juce::Graphics& g, Pattern& pattern) const;
};
