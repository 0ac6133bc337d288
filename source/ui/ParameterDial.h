#pragma once

#include "ParameterControl.h"

// A parameter control edited like a dial: a drag right or up raises the value
// (the pointer hidden, and put back where it was pressed on release), each wheel
// event moves it by one step, a double-click gives it its default. Every edit
// goes through JUCE's parameter interface inside a change gesture, so the host
// records automation and every other view of the parameter follows.
class ParameterDial : public ParameterControl
{
public:
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

protected:
    // 4 x dragScale pixels of drag sweep the whole range, 40 x dragScale with Shift.
    ParameterDial (KOLVEXAudioProcessor& audioProcessor, juce::String paramId, float dragScale);

    bool isDragging() const { return dragging; }
    // Called when a drag begins and when it ends.
    virtual void draggingChanged() {}

private:
    float dragScale;
    float dragValue = 0.0f;        // normalised value carried through a drag
    juce::Point<int> lastMousePos; // of the drag's previous event, in the control's pixels
    juce::Point<int> mouseDownScreenPos;
    bool dragging = false;
};
