#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ViewPicture.h"

// What the pattern view does with the mouse in one mode, and what it draws over
// its own layers there. The View chooses one tool when its mode changes and hands
// it every mouse event that gets past its guard; it keeps the layers every mode
// shares (background, grid, waveforms, curve, selection, play cursor) and the
// steps every tool that edits the shown points shares (the gesture's undo step,
// the background menu, the Delete key).
class ViewTool
{
public:
    virtual ~ViewTool() = default;

    // The tool edits the shown pattern's points: the View keeps the gesture's
    // undo step, opens its background menu on a right click the tool leaves, and
    // lets the Delete key remove the selection.
    virtual bool editsShownPoints() const { return true; }
    // The right button's release belongs to the tool (it opened a menu of its own).
    virtual bool ownsRightClick() const { return false; }
    // The wheel steps the sequencer's step size instead of the grid.
    virtual bool wheelStepsStepSize (const juce::ModifierKeys&) const { return false; }

    // Every mouse move, also while the View ignores input: nothing stays lit
    // under a pointer that has moved on.
    virtual void dropHover() {}
    virtual void mouseMove (const juce::MouseEvent&) {}
    virtual void mouseExit() {}
    virtual void mouseDown (const juce::MouseEvent&) {}
    virtual void mouseDrag (const juce::MouseEvent&) {}
    virtual void mouseUp (const juce::MouseEvent&) {}
    // After the View's own steps at the end of a gesture that edits points.
    virtual void endGesture() {}
    virtual void mouseDoubleClick (const juce::MouseEvent&) {}

    // The shown pattern was replaced or the mode changed: gestures and hover end.
    virtual void resync() {}

    // Layers: over the background, under the waveforms; over the curve; over the
    // play cursor. `mouseOver` says whether the mouse is over the View.
    virtual void drawUnderWaves (juce::Graphics&, bool /*mouseOver*/) const {}
    // The View pixels drawUnderWaves draws over; empty when it draws nothing.
    virtual juce::Rectangle<int> underWavesArea (bool /*mouseOver*/) const { return {}; }
    virtual void drawOverCurve (juce::Graphics&, bool /*mouseOver*/) {}
    virtual void drawOnTop (juce::Graphics&) const {}
    // Everything those layers are drawn from, for the View's scene.
    virtual void addToScene (ViewScene&, bool /*mouseOver*/) const {}
};
